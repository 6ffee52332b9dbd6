/*
 * A command object for the view. Each factory wraps a sync, async or parameter action into one run
 * function that takes the parameter and a completion callback. Ausfuehren asks the predicate
 * first. It then runs the action with a completion that takes effect at most once and passes any
 * error to FehlerMelden. FehlerMelden logs the error and hands it to BeiFehler; running out of
 * memory ends the process.
 */
#include "FlinkwerkSortello/viewmodels/Befehl.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "Sortello.Kern/Fehler.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace Sortello::App::Modelle {

Befehl::Befehl(Lauf lauf, Praedikat erlaubt, QObject* eltern)
    : QObject(eltern), lauf_(std::move(lauf)), erlaubt_(std::move(erlaubt)) {}

Befehl* Befehl::Sync(Aktion aktion, Praedikat erlaubt, QObject* eltern) {
    return new Befehl(
        [aktion = std::move(aktion)](const QVariant&, Abschluss fertig) {
            aktion();
            fertig(nullptr);
        },
        std::move(erlaubt), eltern);
}

Befehl* Befehl::Async(AsyncAktion aktion, Praedikat erlaubt, QObject* eltern) {
    // Async actions receive the completion and must call it themselves, possibly later; the run
    // counts as finished only then.
    return new Befehl([aktion = std::move(aktion)](const QVariant&, Abschluss fertig) { aktion(std::move(fertig)); },
                      std::move(erlaubt), eltern);
}

Befehl* Befehl::MitParameter(ParameterAktion aktion, Praedikat erlaubt, QObject* eltern) {
    return new Befehl(
        [aktion = std::move(aktion)](const QVariant& parameter, Abschluss fertig) {
            aktion(parameter);
            fertig(nullptr);
        },
        std::move(erlaubt), eltern);
}

bool Befehl::KannAusfuehren() const {
    // No predicate means the command is always allowed; a predicate that throws is reported and
    // counts as not allowed.
    if (!erlaubt_) return true;
    try {
        return erlaubt_();
    } catch (...) {
        FehlerMelden(std::current_exception());
        return false;
    }
}

void Befehl::NeuPruefen() { emit KannAusfuehrenGeaendert(); }

void Befehl::Ausfuehren(const QVariant& parameter) {
    if (!KannAusfuehren()) return;
    // Each run ends once: a second call of its Abschluss changes nothing.
    auto beendet = std::make_shared<bool>(false);
    Abschluss fertig = [beendet](std::exception_ptr fehler) {
        if (*beendet) return;
        *beendet = true;
        if (fehler) FehlerMelden(fehler);
    };
    try {
        // A throw before the run has completed is reported through the completion; once the run
        // has completed, a later throw is swallowed by the guard.
        lauf_(parameter, fertig);
    } catch (...) {
        fertig(std::current_exception());
    }
}

void Befehl::FehlerMelden(std::exception_ptr fehler, const char* quelle) {
    if (!fehler) return;
    try {
        // Rethrowing the stored exception sorts it by type into the branches below.
        std::rethrow_exception(fehler);
    } catch (const std::bad_alloc& e) {
        // Out of memory: the error is logged if that still works, then printed to stderr, and the
        // process aborts without calling BeiFehler.
        try {
            Fehlerprotokoll::Schreibe(quelle, e);
        } catch (...) {
        }
        std::fputs("Kein Speicher mehr.\n", stderr);
        std::abort();
    } catch (const std::exception& e) {
        // Each reporting step swallows its own exceptions, so nothing ever leaves FehlerMelden.
        try {
            Fehlerprotokoll::Schreibe(quelle, e);
        } catch (...) {
        }
        if (BeiFehler) {
            try {
                BeiFehler(e);
            } catch (...) {
            }
        }
    } catch (...) {
        // A thrown value that is not a standard exception becomes a generic Kern::Fehler, so the
        // log and BeiFehler are called the same way as for the other errors.
        Kern::Fehler unbekannt("Unbekannter Fehler");
        try {
            Fehlerprotokoll::Schreibe(quelle, unbekannt);
        } catch (...) {
        }
        if (BeiFehler) {
            try {
                BeiFehler(unbekannt);
            } catch (...) {
            }
        }
    }
}

} // namespace Sortello::App::Modelle
