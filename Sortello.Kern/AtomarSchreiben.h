#pragma once
#include "Sortello.Kern/Deskriptor.h"

#include <string>
#include <string_view>

namespace Sortello::Kern {

// Where one file of ours goes, checked and (for a device or FIFO) opened before the work
// that produces its text, so a target that cannot be written fails at once:
// - missing or a regular file: written to a new temporary file in the same folder, flushed
//   to disk and renamed over it; readers see the old file or the whole new one;
// - a link: with folgen set (a place the user named), the same for what it leads to (the
//   link stays a link; a link to nothing is refused); else refused, so a link planted in
//   a folder of ours never redirects a write;
// - a FIFO or a character device (/dev/null, /dev/stdout, a terminal): written in place; a
//   FIFO that nobody reads is refused;
// - anything else (a folder, a block device, a socket) is refused.
// Nothing at the target is ever replaced by a file of another kind. Raises a member of the
// Fehler family with a German message, and leaves no temporary file behind.
class Schreibziel {
public:
    explicit Schreibziel(const std::string& pfad, bool folgen = false);
    ~Schreibziel();
    Schreibziel(const Schreibziel&) = delete;
    Schreibziel& operator=(const Schreibziel&) = delete;

    void Schreiben(std::string_view inhalt);
    // The same in pieces, for a text too large to hold whole: Anhaengen as often as needed,
    // then Abschliessen. Until then nothing at the target is replaced; a Schreibziel left
    // unfinished removes its temporary file.
    void Anhaengen(std::string_view teil);
    void Abschliessen();
    // Where the text lands: the path given, or a link's target.
    const std::string& Pfad() const { return ziel_; }

private:
    [[noreturn]] void Scheitern(int fehler);

    std::string pfad_;
    std::string ziel_;
    Deskriptor vorOrt_;
    std::string vorlage_;  // the temporary file, once made
    Deskriptor neu_;
};

// Schreibziel(pfad).Schreiben(inhalt): a link at pfad is refused.
void AtomarSchreiben(const std::string& pfad, std::string_view inhalt);

} // namespace Sortello::Kern
