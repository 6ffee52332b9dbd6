#pragma once
// The settings file as one window uses it, beside other windows and hand edits.
#include "Sortello.Kern/Einstellungen.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace Sortello::Kern {

// Remembers what this window last read from the file or wrote to it (the base). A save
// writes only this window's own changes over what is stored now: an exclusion another window
// or a hand edit stored meanwhile is kept, and so is a removal. What is stored now is told by
// reading the file, not by its time stamps: the kernel takes those from a clock that ticks
// every few milliseconds, so a rewrite of the same size within one tick keeps them all.
//
// Once this window has seen the file holding settings, an empty or missing file says nothing
// about anyone's will: editors empty the file or move it away before they write the new one.
// Then nothing is taken from it, as from a file that cannot be used at all.
class Einstellungsdatei {
public:
    explicit Einstellungsdatei(std::string pfad);

    const std::string& Pfad() const { return pfad_; }

    // Reads the file (Einstellungen::Laden) and takes what it holds as the base.
    Einstellungen Laden(std::optional<std::string>* problem = nullptr);

    // Reads the file; when it holds something else than what was last read or written here,
    // puts this window's own changes (live against the base) on top of it: live becomes the
    // result, the file's content the base. A missing or empty file holds the defaults until
    // this window has seen settings in it, and says nothing afterwards. A file that cannot be
    // used says nothing about another window's will and changes nothing; the next save keeps
    // it aside. Answers whether live changed. Raises ZugriffVerweigert as Laden does.
    bool Auffrischen(Einstellungen& live);

    // A file that could not be used, kept aside by a save.
    struct Beiseite {
        std::string Problem;  // why, as the rest of a sentence that names the file
        std::string Name;     // where it is kept now
    };

    // Auffrischen, then writes live; both while holding the lock, so two windows saving at
    // once take turns instead of one writing over what the other just stored. Once the new
    // text is on the disk the file is read again, right before it is replaced, and replaced
    // by a swap that keeps the old file at hand: a hand edit that came meanwhile, even in
    // the last moment, is merged in the same way and written instead. Afterwards live is
    // what a load of the file gives. Answers what was kept aside (Einstellungen::Speichern).
    // Raises the Fehler family, also when no lock can be had; live then keeps its values, and
    // its changes stay pending for the next save.
    std::optional<Beiseite> Speichern(Einstellungen& live);

    // The lock file of the settings file at pfad: beside it, ".sperre" appended. A save locks
    // the folder that holds the settings and this file, each where the file system allows;
    // one of them must be had. The lock file is taken only as a regular file of this user,
    // never through a link, a FIFO or another user's file.
    static std::string Sperrdatei(const std::string& pfad) { return pfad + ".sperre"; }

    // How long a save waits for another window's save to finish before it gives up.
    std::chrono::milliseconds Wartezeit{2000};
    // How long a save gives an editor that emptied the file or moved it away to write the
    // new one (a moment later, as a rule), so its text is read rather than replaced.
    std::chrono::milliseconds EditorWartezeit{200};

    // Where a save stands when it calls Zwischenschritt (tests put hand edits there): its
    // new text is on the disk, and the file is read again next (Geschrieben), or that look
    // found it unchanged, and it is replaced next (Nachgelesen).
    enum class Schritt { Geschrieben, Nachgelesen };
    std::function<void(Schritt)> Zwischenschritt;

private:
    // Takes what stand says is stored now into live (as Auffrischen describes).
    bool Einfliessen(const Einstellungsstand& stand, Einstellungen& live);
    // Whether stand is an emptied or missing file after this window saw settings there.
    bool SagtNichts(const Einstellungsstand& stand) const;

    std::string pfad_;
    Einstellungen basis_;
    // This window has read settings from the file or written them there.
    bool gesehen_ = false;
};

} // namespace Sortello::Kern
