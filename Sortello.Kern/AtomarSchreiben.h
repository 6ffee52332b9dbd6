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
    // Always through a temporary file beside pfad, whatever lies there now (only a folder is
    // refused at once): for a target that is settled only right before the rename, such as
    // a file set aside in between. Abschliessen replaces nothing but a regular file.
    struct Daneben {};
    Schreibziel(const std::string& pfad, Daneben);
    ~Schreibziel();
    Schreibziel(const Schreibziel&) = delete;
    Schreibziel& operator=(const Schreibziel&) = delete;

    void Schreiben(std::string_view inhalt);
    // The same in pieces, for a text too large to hold whole: Anhaengen as often as needed,
    // then Abschliessen. Until then nothing at the target is replaced; a Schreibziel left
    // unfinished removes its temporary file.
    void Anhaengen(std::string_view teil);
    void Abschliessen();
    // The first half of Abschliessen: the text is on the disk in the temporary file, nothing
    // at the target is replaced yet. Abschliessen does the rest, or Tauschen.
    void Bereitstellen();
    // Instead of Abschliessen, after Bereitstellen: puts the text in place in one step that
    // loses nothing found there. A regular file at the target changes places with the text
    // (Getauscht: the old file now lies at Vorlage() and goes with this object); where nothing
    // lies, the text goes there unless something came meanwhile (Neu; Belegt: nothing
    // changed, and the text stays ready). Where the file system can do neither (network file
    // systems), nothing changed: Nie. Anything else at the target is refused as by
    // Abschliessen.
    enum class Tausch { Getauscht, Neu, Belegt, Nie };
    Tausch Tauschen();
    // The temporary file's name.
    const std::string& Vorlage() const { return vorlage_; }
    // Where the text lands: the path given, or a link's target.
    const std::string& Pfad() const { return ziel_; }

private:
    [[noreturn]] void Scheitern(int fehler);

    std::string pfad_;
    std::string ziel_;
    Deskriptor vorOrt_;
    std::string vorlage_;  // the temporary file, once made
    Deskriptor neu_;
    bool bereit_ = false;
    bool getauscht_ = false;  // Vorlage holds the file that lay at the target
};

// Schreibziel(pfad).Schreiben(inhalt): a link at pfad is refused.
void AtomarSchreiben(const std::string& pfad, std::string_view inhalt);

} // namespace Sortello::Kern
