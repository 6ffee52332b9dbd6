#pragma once
#include <QObject>
#include <QString>

namespace Sortello::App::Modelle {

// One line of the confirmation overlay: an area, its item count and its size.
class DialogPosten final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Bereich READ Bereich WRITE SetzeBereich NOTIFY BereichGeaendert)
    Q_PROPERTY(QString Anzahl READ Anzahl WRITE SetzeAnzahl NOTIFY AnzahlGeaendert)
    Q_PROPERTY(QString Groesse READ Groesse WRITE SetzeGroesse NOTIFY GroesseGeaendert)

public:
    DialogPosten(QString bereich, QString anzahl, QString groesse, QObject* eltern = nullptr)
        : QObject(eltern), bereich_(std::move(bereich)), anzahl_(std::move(anzahl)), groesse_(std::move(groesse)) {}

    QString Bereich() const { return bereich_; }
    QString Anzahl() const { return anzahl_; }
    QString Groesse() const { return groesse_; }
    // Initialising setters: the window only reads.
    void SetzeBereich(const QString& v) { bereich_ = v; }
    void SetzeAnzahl(const QString& v) { anzahl_ = v; }
    void SetzeGroesse(const QString& v) { groesse_ = v; }

    // Record equality over the three texts in order, and the text form.
    bool GleichWie(const DialogPosten& o) const {
        return bereich_ == o.bereich_ && anzahl_ == o.anzahl_ && groesse_ == o.groesse_;
    }
    QString Text() const {
        return QStringLiteral("DialogPosten { Bereich = %1, Anzahl = %2, Groesse = %3 }").arg(bereich_, anzahl_, groesse_);
    }

signals:
    void BereichGeaendert();
    void AnzahlGeaendert();
    void GroesseGeaendert();

private:
    QString bereich_, anzahl_, groesse_;
};

} // namespace Sortello::App::Modelle
