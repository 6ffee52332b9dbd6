/*
 * Turns errno values into German user texts and into the matching member of the Fehler family, and
 * renders the exception being handled as "Typ: Nachricht". WirfErrno builds its message from
 * ErrnoText, except when no descriptor is left, where ZuVieleOffen writes its own advice from the
 * errno and the name.
 */
#include "Sortello.Kern/Fehler.h"

#include <cerrno>
#include <cstring>
#include <exception>

namespace Sortello::Kern {

std::string ErrnoText(int n) {
    switch (n) {
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case ENOTDIR: return "Kein Ordner";
    case EISDIR: return "Ist ein Ordner";
    case EEXIST: return "Existiert bereits";
    case ENOSPC: return "Kein Platz mehr auf dem Laufwerk";
    case EROFS: return "Laufwerk ist schreibgeschützt";
    case EXDEV: return "Anderes Laufwerk";
    case ELOOP: return "Verknüpfung wird nicht gefolgt";
    case ENAMETOOLONG: return "Pfad zu lang";
    case EBUSY: return "Wird gerade verwendet";
    case ENOTEMPTY: return "Ordner ist nicht leer";
    case EIO: return "Ein-/Ausgabefehler";
    case EINVAL: return "Ungültiges Argument";
    case EMFILE: return "Zu viele offene Dateien";
    case ENFILE: return "Zu viele offene Dateien im System";
    default: {
        char puffer[256];
        // GNU strerror_r returns the text it chose.
        const char* t = strerror_r(n, puffer, sizeof puffer);
        return std::string("Systemfehler ") + std::to_string(n) + " (" + t + ")";
    }
    }
}

void WirfErrno(int n, const std::string& wo) {
    // Example: WirfErrno(ENOENT, "/a") throws DateiFehlt with "/a: Datei oder Ordner nicht
    // gefunden"; an empty wo leaves only the errno text.
    std::string nachricht = wo.empty() ? ErrnoText(n) : wo + ": " + ErrnoText(n);
    switch (n) {
    case EACCES:
    case EPERM: throw ZugriffVerweigert(nachricht);
    case ENOENT:
    case ENOTDIR: throw DateiFehlt(nachricht);
    case EMFILE:
    // Gets the raw wo, not nachricht, so its message carries no errno text.
    case ENFILE: throw ZuVieleOffen(n, wo);
    default: throw IoFehler(nachricht);
    }
}

namespace {

std::string ZuVieleOffenText(int n, const std::string& wo) {
    // Only ENFILE gets the system-wide wording; any other n gets the per-process one.
    std::string text = n == ENFILE ? "Auf diesem Computer sind zu viele Dateien gleichzeitig offen"
                                   : "Sortello hat so viele Dateien offen, wie es darf";
    text += wo.empty() ? "; eine weitere liess sich nicht öffnen."
                       : ", und «" + wo + "» liess sich nicht mehr öffnen.";
    text += " Schliess andere Programme und versuch es dann noch einmal.";
    return text;
}

} // namespace

ZuVieleOffen::ZuVieleOffen(int fehlernummer, const std::string& wo) : IoFehler(ZuVieleOffenText(fehlernummer, wo)) {}

bool KeinDeskriptorFrei(int n) { return n == EMFILE || n == ENFILE; }

std::string TypNameVon(const std::exception& e) {
    // The virtual TypName is used, so a ZuVieleOffen reports "IoFehler".
    if (auto* f = dynamic_cast<const Fehler*>(&e)) return f->TypName();
    return "Fehler";
}

std::string AktuellerFehlerText() {
    try {
        // Rethrows the exception being handled to sort it, so this works only inside a catch
        // block.
        throw;
    } catch (const std::exception& e) {
        // Building the text can itself throw, for example when memory runs out; the fallback keeps
        // the function from throwing.
        try {
            return TypNameVon(e) + ": " + e.what();
        } catch (...) {
            return "Fehler";
        }
    } catch (...) {
        return "Fehler: unbekannter Fehler";
    }
}

} // namespace Sortello::Kern
