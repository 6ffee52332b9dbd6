#pragma once
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>

#include <vector>

namespace Sortello::App::Modelle {

// An observable list of view-model objects for the window's lists. Roles: "objekt" (the
// row's object) and "art" (its class name without namespace: "KopfZeile", "FundZeile",
// "HinweisZeile" ..., for choosing a template per kind). A rebuilt list is reset once,
// never row by row. The list owns its objects; removed ones go with deleteLater.
class ObjektListe final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int Anzahl READ Anzahl NOTIFY AnzahlGeaendert)

public:
    enum Rolle { ObjektRolle = Qt::UserRole + 1, ArtRolle };

    explicit ObjektListe(QObject* eltern = nullptr);

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Anzahl() const { return static_cast<int>(elemente_.size()); }
    Q_INVOKABLE QObject* Element(int i) const;
    const std::vector<QObject*>& Elemente() const { return elemente_; }

    // A fresh holder for the objects of the next Ersetzen: create them with it as parent.
    QObject* NeuerBehaelter();
    // Replaces the whole list in one reset. The objects must be children of the holder
    // last handed out by NeuerBehaelter; the previous holder and its objects go later.
    void Ersetzen(std::vector<QObject*> elemente);
    // Empties the list in one reset.
    void Leeren();
    // Appends one object, which the list takes over.
    void Anhaengen(QObject* objekt);
    // Takes one object out (when it is in the list) and deletes it later.
    void Entfernen(QObject* objekt);

signals:
    void AnzahlGeaendert();

private:
    std::vector<QObject*> elemente_;
    QObject* behaelter_ = nullptr;
    QObject* naechster_ = nullptr;
};

// An observable list of texts. Roles: "text" and "display".
class TextListe final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int Anzahl READ Anzahl NOTIFY AnzahlGeaendert)

public:
    enum Rolle { TextRolle = Qt::UserRole + 1 };

    explicit TextListe(QObject* eltern = nullptr) : QAbstractListModel(eltern) {}

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Anzahl() const { return static_cast<int>(texte_.size()); }
    Q_INVOKABLE QString Element(int i) const;
    const QStringList& Texte() const { return texte_; }
    void Ersetzen(QStringList texte);

signals:
    void AnzahlGeaendert();

private:
    QStringList texte_;
};

} // namespace Sortello::App::Modelle
