/*
 * Holds what one area card shows: texts fixed at construction, an active flag, an amount and a
 * subtitle, two chip lists with their headings, and the command that picks the card. Aktiv, Betrag
 * and Unter go through Setze, so bindings hear of them only when the value really changes.
 * HatFilter1 and HatFilter2 are not stored but follow from whether the matching chip list is
 * empty.
 */
#pragma once
#include "FlinkwerkSortello/viewmodels/Befehl.h"
#include "FlinkwerkSortello/viewmodels/Beobachtbar.h"

#include <QList>
#include <QString>

namespace Sortello::App::Modelle {

// One area card: its texts, what it can free, its filter chips and the command that makes
// it the active area.
class BereichVm final : public Beobachtbar {
    Q_OBJECT
    Q_PROPERTY(QString Nummer READ Nummer CONSTANT)
    Q_PROPERTY(QString Titel READ Titel CONSTANT)
    Q_PROPERTY(QString Erklaerung READ Erklaerung CONSTANT)
    Q_PROPERTY(bool HatFilter1 READ HatFilter1 NOTIFY HatFilter1Geaendert)
    Q_PROPERTY(bool HatFilter2 READ HatFilter2 NOTIFY HatFilter2Geaendert)
    Q_PROPERTY(bool Aktiv READ Aktiv WRITE SetzeAktiv NOTIFY AktivGeaendert)
    Q_PROPERTY(QString Betrag READ Betrag WRITE SetzeBetrag NOTIFY BetragGeaendert)
    Q_PROPERTY(QString Unter READ Unter WRITE SetzeUnter NOTIFY UnterGeaendert)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* Waehlen READ Waehlen WRITE SetzeWaehlen NOTIFY WaehlenGeaendert)
    Q_PROPERTY(QList<QObject*> Filter1 READ Filter1 WRITE SetzeFilter1 NOTIFY Filter1Geaendert)
    Q_PROPERTY(QList<QObject*> Filter2 READ Filter2 WRITE SetzeFilter2 NOTIFY Filter2Geaendert)
    Q_PROPERTY(QString Filter1Titel READ Filter1Titel WRITE SetzeFilter1Titel NOTIFY Filter1TitelGeaendert)
    Q_PROPERTY(QString Filter2Titel READ Filter2Titel WRITE SetzeFilter2Titel NOTIFY Filter2TitelGeaendert)

public:
    // Number, title and explanation are taken once here and never change afterwards, matching
    // their CONSTANT properties; art is kept as given without a range check.
    BereichVm(int art, QString nummer, QString titel, QString erklaerung, QObject* eltern = nullptr)
        : Beobachtbar(eltern), art_(art), nummer_(std::move(nummer)), titel_(std::move(titel)),
          erklaerung_(std::move(erklaerung)) {}

    // The area kind, 0 to 3.
    int Art() const { return art_; }
    QString Nummer() const { return nummer_; }
    QString Titel() const { return titel_; }
    QString Erklaerung() const { return erklaerung_; }
    // Derived on each read: true as soon as the chip list holds one entry, even a null pointer.
    bool HatFilter1() const { return !filter1_.isEmpty(); }
    bool HatFilter2() const { return !filter2_.isEmpty(); }
    bool Aktiv() const { return aktiv_; }
    QString Betrag() const { return betrag_; }
    QString Unter() const { return unter_; }
    Befehl* Waehlen() const { return waehlen_; }
    QList<QObject*> Filter1() const { return filter1_; }
    QList<QObject*> Filter2() const { return filter2_; }
    QString Filter1Titel() const { return filter1Titel_; }
    QString Filter2Titel() const { return filter2Titel_; }

    // Setze compares old and new value first, so writing the same amount or subtitle twice emits
    // no second signal.
    void SetzeAktiv(bool v) { Setze(aktiv_, v, "Aktiv"); }
    void SetzeBetrag(const QString& v) { Setze(betrag_, v, "Betrag"); }
    void SetzeUnter(const QString& v) { Setze(unter_, v, "Unter"); }
    // Plain stores: no notification.
    void SetzeWaehlen(Befehl* v) { waehlen_ = v; }
    void SetzeFilter1(const QList<QObject*>& v) { filter1_ = v; }
    void SetzeFilter2(const QList<QObject*>& v) { filter2_ = v; }
    void SetzeFilter1Titel(const QString& v) { filter1Titel_ = v; }
    void SetzeFilter2Titel(const QString& v) { filter2Titel_ = v; }

signals:
    void HatFilter1Geaendert();
    void HatFilter2Geaendert();
    void AktivGeaendert();
    void BetragGeaendert();
    void UnterGeaendert();
    void WaehlenGeaendert();
    void Filter1Geaendert();
    void Filter2Geaendert();
    void Filter1TitelGeaendert();
    void Filter2TitelGeaendert();

private:
    int art_;
    QString nummer_, titel_, erklaerung_;
    bool aktiv_ = false;
    // An en dash stands for an amount not yet known; the card shows it until SetzeBetrag writes a
    // real text.
    QString betrag_ = QStringLiteral("–");
    QString unter_;
    // Null until SetzeWaehlen; the card has no destructor of its own, so it never deletes the
    // command itself.
    Befehl* waehlen_ = nullptr;
    QList<QObject*> filter1_, filter2_;
    QString filter1Titel_, filter2Titel_;
};

} // namespace Sortello::App::Modelle
