#include "FlinkwerkSortello/viewmodels/Beobachtbar.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QtGlobal>

#include <utility>

namespace Sortello::App::Modelle {

namespace {

struct Schluessel {
    const QMetaObject* Klasse;
    QByteArray Name;
    bool operator==(const Schluessel&) const = default;
};

size_t qHash(const Schluessel& s, size_t seed = 0) {
    return ::qHash(std::pair<quintptr, QByteArray>(reinterpret_cast<quintptr>(s.Klasse), s.Name), seed);
}

// Signal index of a property's NOTIFY signal per class, or -1 when the class has no such
// property or it has no signal.
int SignalIndex(const QMetaObject* klasse, const char* name) {
    static QMutex sperre;
    static QHash<Schluessel, int> tabelle;
    Schluessel s{klasse, QByteArray(name)};
    QMutexLocker halt(&sperre);
    auto it = tabelle.constFind(s);
    if (it != tabelle.constEnd()) return *it;
    int index = -1;
    int p = klasse->indexOfProperty(name);
    if (p >= 0) {
        QMetaProperty eigenschaft = klasse->property(p);
        if (eigenschaft.hasNotifySignal()) index = eigenschaft.notifySignalIndex();
    }
    tabelle.insert(s, index);
    return index;
}

} // namespace

void Beobachtbar::Geaendert(const char* name) {
    const QMetaObject* klasse = metaObject();
    int index = SignalIndex(klasse, name);
    if (index >= 0) {
        QMetaMethod signal = klasse->method(index);
        signal.invoke(this, Qt::DirectConnection);
    } else {
        qWarning("Beobachtbar: %s hat keine Eigenschaft %s mit Signal", klasse->className(), name);
    }
    emit EigenschaftGeaendert(QString::fromUtf8(name));
}

} // namespace Sortello::App::Modelle
