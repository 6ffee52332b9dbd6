#pragma once
#include <QObject>
#include <QVariant>

#include <exception>
#include <functional>

namespace Sortello::App::Modelle {

// The program's only command type. Every button and menu entry binds to one. No failure of
// its action ever reaches the Qt event loop: each is logged with the source "Knopf" and
// handed to BeiFehler.
class Befehl final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool KannAusfuehren READ KannAusfuehren NOTIFY KannAusfuehrenGeaendert)

public:
    // Ends an asynchronous action: null for success, else its failure. Call it once, on the
    // UI thread.
    using Abschluss = std::function<void(std::exception_ptr)>;
    using Aktion = std::function<void()>;
    using AsyncAktion = std::function<void(Abschluss fertig)>;
    using ParameterAktion = std::function<void(const QVariant&)>;
    using Praedikat = std::function<bool()>;

    // The three forms: without argument, asynchronous, with the command parameter.
    static Befehl* Sync(Aktion aktion, Praedikat erlaubt = {}, QObject* eltern = nullptr);
    static Befehl* Async(AsyncAktion aktion, Praedikat erlaubt = {}, QObject* eltern = nullptr);
    static Befehl* MitParameter(ParameterAktion aktion, Praedikat erlaubt = {}, QObject* eltern = nullptr);

    // Whether the command may run now: the predicate asked anew each time (true without one).
    bool KannAusfuehren() const;
    // Runs the action when the predicate allows it (buttons and shortcuts do not ask first).
    // Returns at once; an asynchronous action ends later.
    Q_INVOKABLE void Ausfuehren(const QVariant& parameter = QVariant());
    // Tells the bindings to ask KannAusfuehren again.
    void NeuPruefen();

    // Program-wide callback for failed commands, set once at start-up; may be empty.
    static inline std::function<void(const std::exception&)> BeiFehler;

    // Logs the failure with the source and hands it to BeiFehler; running out of memory is
    // logged if possible and then ends the process on purpose. Never throws.
    static void FehlerMelden(std::exception_ptr fehler, const char* quelle = "Knopf");

signals:
    void KannAusfuehrenGeaendert();

private:
    using Lauf = std::function<void(const QVariant&, Abschluss)>;
    Befehl(Lauf lauf, Praedikat erlaubt, QObject* eltern);

    Lauf lauf_;
    Praedikat erlaubt_;
};

} // namespace Sortello::App::Modelle
