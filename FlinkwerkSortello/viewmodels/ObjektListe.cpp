/*
 * List models for views: ObjektListe exposes QObject rows with the object and its class name
 * without namespace as roles, TextListe plain strings. ObjektListe owns its rows through a holder
 * object. Callers take a fresh holder from NeuerBehaelter, parent new rows to it, then pass them
 * to Ersetzen, which swaps holders and deletes the old one later.
 */
#include "FlinkwerkSortello/viewmodels/ObjektListe.h"

#include <algorithm>
#include <cstring>

namespace Sortello::App::Modelle {

ObjektListe::ObjektListe(QObject* eltern) : QAbstractListModel(eltern), behaelter_(new QObject(this)) {}

int ObjektListe::rowCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : static_cast<int>(elemente_.size());
}

QVariant ObjektListe::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Anzahl()) return {};
    QObject* objekt = elemente_[static_cast<size_t>(index.row())];
    if (rolle == ObjektRolle || rolle == Qt::DisplayRole) return QVariant::fromValue(objekt);
    if (rolle == ArtRolle) {
        const char* name = objekt->metaObject()->className();
        // Keeps the text after the last colon, so Sortello::App::Modelle::KopfZeile gives
        // KopfZeile.
        const char* kurz = std::strrchr(name, ':');
        return QString::fromLatin1(kurz ? kurz + 1 : name);
    }
    return {};
}

QHash<int, QByteArray> ObjektListe::roleNames() const {
    return {{ObjektRolle, "objekt"}, {ArtRolle, "art"}, {Qt::DisplayRole, "display"}};
}

QObject* ObjektListe::Element(int i) const {
    return (i >= 0 && i < Anzahl()) ? elemente_[static_cast<size_t>(i)] : nullptr;
}

QObject* ObjektListe::NeuerBehaelter() {
    // A second call before Ersetzen deletes the first holder together with any rows already made
    // under it.
    if (naechster_) delete naechster_;
    naechster_ = new QObject(this);
    return naechster_;
}

void ObjektListe::Ersetzen(std::vector<QObject*> elemente) {
    // The count comparison is taken before the move, so AnzahlGeaendert fires only when the length
    // changes.
    bool anders = elemente.size() != elemente_.size();
    beginResetModel();
    elemente_ = std::move(elemente);
    QObject* alt = behaelter_;
    // Without a prepared holder a new empty one takes over.
    behaelter_ = naechster_ ? naechster_ : new QObject(this);
    naechster_ = nullptr;
    // Rows made elsewhere are reparented so they are deleted with this holder.
    for (QObject* o : elemente_)
        if (o->parent() != behaelter_) o->setParent(behaelter_);
    endResetModel();
    // The old objects may still be referenced by a view until the reset is through.
    alt->deleteLater();
    if (anders) emit AnzahlGeaendert();
}

void ObjektListe::Leeren() {
    // An empty holder is prepared so Ersetzen drops every current row.
    NeuerBehaelter();
    Ersetzen({});
}

void ObjektListe::Anhaengen(QObject* objekt) {
    int n = Anzahl();
    beginInsertRows(QModelIndex(), n, n);
    // Appended objects become owned by the current holder.
    objekt->setParent(behaelter_);
    elemente_.push_back(objekt);
    endInsertRows();
    emit AnzahlGeaendert();
}

void ObjektListe::Entfernen(QObject* objekt) {
    auto it = std::find(elemente_.begin(), elemente_.end(), objekt);
    if (it == elemente_.end()) return;
    int i = static_cast<int>(it - elemente_.begin());
    beginRemoveRows(QModelIndex(), i, i);
    elemente_.erase(it);
    endRemoveRows();
    // Deletion waits until the view has processed the removal.
    objekt->deleteLater();
    emit AnzahlGeaendert();
}

int TextListe::rowCount(const QModelIndex& eltern) const { return eltern.isValid() ? 0 : static_cast<int>(texte_.size()); }

QVariant TextListe::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Anzahl()) return {};
    if (rolle == TextRolle || rolle == Qt::DisplayRole) return texte_[index.row()];
    return {};
}

QHash<int, QByteArray> TextListe::roleNames() const { return {{TextRolle, "text"}, {Qt::DisplayRole, "display"}}; }

QString TextListe::Element(int i) const { return (i >= 0 && i < Anzahl()) ? texte_[i] : QString(); }

void TextListe::Ersetzen(QStringList texte) {
    bool anders = texte.size() != texte_.size();
    beginResetModel();
    texte_ = std::move(texte);
    endResetModel();
    if (anders) emit AnzahlGeaendert();
}

} // namespace Sortello::App::Modelle
