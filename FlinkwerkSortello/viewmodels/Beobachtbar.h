#pragma once
#include <QObject>
#include <QString>

#include <cmath>
#include <type_traits>

namespace Sortello::App::Modelle {

// Base of the view models whose properties change. Every property has its own NOTIFY
// signal; Geaendert(name) emits that one and the generic EigenschaftGeaendert.
class Beobachtbar : public QObject {
    Q_OBJECT

public:
    explicit Beobachtbar(QObject* eltern = nullptr) : QObject(eltern) {}

    // Emits the NOTIFY signal of the named property (looked up once per class) and then
    // EigenschaftGeaendert(name). A name that is no property only warns and emits the
    // generic signal. Synchronous, on the calling thread.
    void Geaendert(const char* name);

    // Stores wert and notifies name when it differs from feld; returns whether it did.
    template <class T, class U>
    bool Setze(T& feld, U&& wert, const char* name) {
        if (Gleich(feld, static_cast<const T&>(wert))) return false;
        feld = std::forward<U>(wert);
        Geaendert(name);
        return true;
    }

    // NaN equals NaN; 0.0 equals -0.0.
    static bool Gleich(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    // Everything else by the type's own equality: texts by content, optional flags by
    // presence and value, objects by identity.
    template <class T>
    static bool Gleich(const T& a, const T& b) {
        return a == b;
    }

signals:
    void EigenschaftGeaendert(const QString& name);
};

} // namespace Sortello::App::Modelle
