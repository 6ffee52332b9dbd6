#include "FlinkwerkSortello/viewmodels/Beobachtbar.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QtGlobal>

#include <functional>
#include <unordered_map>
#include <utility>

namespace Sortello::App::Modelle {

namespace {

struct Schluessel {
    const QMetaObject* Klasse;
    const char* Name;
    bool operator==(const Schluessel&) const = default;
};

struct SchluesselHash {
    size_t operator()(const Schluessel& s) const noexcept {
        return std::hash<const void*>()(s.Klasse) * 31 ^ std::hash<const void*>()(s.Name);
    }
};

// Signal index of a property's NOTIFY signal per class and name (names are literals, so
// their address is the key), or -1 when the class has no such property or it has no signal.
int SignalIndex(const QMetaObject* klasse, const char* name) {
    static QMutex sperre;
    static std::unordered_map<Schluessel, int, SchluesselHash> tabelle;
    Schluessel s{klasse, name};
    QMutexLocker halt(&sperre);
    auto it = tabelle.find(s);
    if (it != tabelle.end()) return it->second;
    int index = -1;
    int p = klasse->indexOfProperty(name);
    if (p >= 0) {
        QMetaProperty eigenschaft = klasse->property(p);
        if (eigenschaft.hasNotifySignal()) index = eigenschaft.notifySignalIndex();
    }
    tabelle.emplace(s, index);
    return index;
}

} // namespace

void Beobachtbar::Geaendert(const char* name) {
    const QMetaObject* klasse = metaObject();
    int index = SignalIndex(klasse, name);
    if (index >= 0) {
        // Bindings count as receivers; with none (most rows of a long list) the work is spared.
        QMetaMethod signal = klasse->method(index);
        if (isSignalConnected(signal)) signal.invoke(this, Qt::DirectConnection);
    } else {
        qWarning("Beobachtbar: %s hat keine Eigenschaft %s mit Signal", klasse->className(), name);
    }
    static const QMetaMethod allgemein = QMetaMethod::fromSignal(&Beobachtbar::EigenschaftGeaendert);
    if (isSignalConnected(allgemein)) emit EigenschaftGeaendert(QString::fromUtf8(name));
}

} // namespace Sortello::App::Modelle
