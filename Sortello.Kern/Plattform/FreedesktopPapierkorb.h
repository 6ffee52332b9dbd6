#pragma once
// The Trash as freedesktop.org describes it (Trash specification 1.0), so file managers list
// and restore what we put there.
#include "Sortello.Kern/Plattform/Dienste.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Sortello::Kern::Plattform {

// Items on the home folder's file system go to the home Trash of the real user; items on
// another file system go to that mount's "$top/.Trash/$uid" (only below a real, sticky
// folder "$top/.Trash") or "$top/.Trash-$uid". The name is reserved by creating the info
// file exclusively, then the item is renamed without replacing anything; a taken name gets
// "NAME.2.ext", "NAME.3.ext" … Nothing is ever copied, deleted or overwritten, and no
// member raises: a failure removes our info file and answers Ok false with a reason.
class FreedesktopPapierkorb final : public IPapierkorb {
public:
    // Device of the file system that holds a path (links followed); none when unknown.
    using GeraetSuche = std::function<std::optional<uint64_t>(const std::string& pfad)>;

    struct Optionen {
        // The home Trash folder; none: from the environment when the object is made.
        std::optional<std::string> HeimPapierkorb;
        // Default: stat.
        GeraetSuche Geraet;
    };

    // Reads $XDG_DATA_HOME (else $HOME/.local/share) once, here: the home Trash is
    // "$XDG_DATA_HOME/Trash" for the object's whole life.
    FreedesktopPapierkorb();
    explicit FreedesktopPapierkorb(Optionen optionen);

    PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override;
    PapierkorbErgebnis Zuruecklegen(const std::string& imPapierkorb) override;
    // Whether the home Trash is a writable folder or can be made as one; asked anew each time.
    bool Verfuegbar() const override;
    std::optional<std::string> Hinweis() const override;

    const std::string& HeimPapierkorb() const { return heim_; }
    // "$XDG_DATA_HOME/Trash" when that variable holds an absolute path, else
    // "<real home>/.local/share/Trash".
    static std::string HeimPapierkorbAusUmgebung();

    // The Path= value of an info file: every byte outside A-Z a-z 0-9 - . _ ~ / as %XX.
    static std::string PfadKodieren(std::string_view pfad);
    // The reverse; none for a broken escape.
    static std::optional<std::string> PfadDekodieren(std::string_view wert);
    // The n-th name tried for an item (n = 1: the name itself), short enough that the info
    // file's name stays within 255 bytes.
    static std::string Kandidat(std::string_view name, int n);

private:
    struct Ergebnis;
    Ergebnis Versuchen(int papierkorbFd, const std::string& papierkorb, const std::string& pfad,
                       const std::string& pfadWert) const;
    std::optional<uint64_t> GeraetVonNaechstem(std::string pfad) const;
    std::string Mountwurzel(const std::string& ordner, uint64_t geraet) const;

    std::string heim_;
    GeraetSuche geraet_;
};

} // namespace Sortello::Kern::Plattform
