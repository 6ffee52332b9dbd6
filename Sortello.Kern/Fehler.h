#pragma once
// The one exception family of the program. Messages are German user texts.
#include <stdexcept>
#include <string>

namespace Sortello::Kern {

class Fehler : public std::runtime_error {
public:
    explicit Fehler(const std::string& nachricht) : std::runtime_error(nachricht) {}
    // Fixed short type name, shown in logs and reports ("IoFehler" ...).
    virtual const char* TypName() const noexcept { return "Fehler"; }
};

#define SORTELLO_FEHLERART(NAME)                                              \
    class NAME : public Fehler {                                              \
    public:                                                                   \
        using Fehler::Fehler;                                                 \
        const char* TypName() const noexcept override { return #NAME; }       \
    };

SORTELLO_FEHLERART(IoFehler)
SORTELLO_FEHLERART(ZugriffVerweigert)
SORTELLO_FEHLERART(DateiFehlt)
SORTELLO_FEHLERART(UngueltigeOperation)
SORTELLO_FEHLERART(ArgumentFehler)
SORTELLO_FEHLERART(Abgebrochen)

#undef SORTELLO_FEHLERART

// The process (EMFILE) or the system (ENFILE) has no file descriptor left: nothing is wrong
// with the item, and it can be tried again once something is closed. Its message says so to
// people and what they can do; it shows as an input/output error by its type name.
class ZuVieleOffen : public IoFehler {
public:
    // wo: what could not be opened; fehlernummer: EMFILE or ENFILE.
    ZuVieleOffen(int fehlernummer, const std::string& wo);
    const char* TypName() const noexcept override { return "IoFehler"; }
};

// Whether an errno says that no descriptor was left (EMFILE, ENFILE).
bool KeinDeskriptorFrei(int fehlernummer);

// German text for an errno value ("Zugriff verweigert" ...).
std::string ErrnoText(int fehlernummer);

// Throws the member of the family that fits errno: EACCES/EPERM -> ZugriffVerweigert,
// ENOENT/ENOTDIR -> DateiFehlt, EMFILE/ENFILE -> ZuVieleOffen, everything else -> IoFehler.
// The message is "<wo>: <errno text>", but for ZuVieleOffen its own.
[[noreturn]] void WirfErrno(int fehlernummer, const std::string& wo);

// Short type name of any exception: the family's own, else "Fehler".
std::string TypNameVon(const std::exception& e);

// Text of the exception currently being handled (inside a catch block),
// as "Typ: Nachricht"; never throws.
std::string AktuellerFehlerText();

} // namespace Sortello::Kern
