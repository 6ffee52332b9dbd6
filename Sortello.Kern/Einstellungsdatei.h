#pragma once
// The settings file as one window uses it, beside other windows and hand edits.
#include "Sortello.Kern/Einstellungen.h"

#include <chrono>
#include <optional>
#include <string>

namespace Sortello::Kern {

// Remembers what this window last read from the file or wrote to it (the base). A save
// writes only this window's own changes over what is stored now: an exclusion another window
// or a hand edit stored meanwhile is kept, and so is a removal. What is stored now is told by
// reading the file, not by its time stamps: the kernel takes those from a clock that ticks
// every few milliseconds, so a rewrite of the same size within one tick keeps them all.
class Einstellungsdatei {
public:
    explicit Einstellungsdatei(std::string pfad);

    const std::string& Pfad() const { return pfad_; }

    // Reads the file (Einstellungen::Laden) and takes what it holds as the base.
    Einstellungen Laden(std::optional<std::string>* problem = nullptr);

    // Reads the file; when it holds something else than what was last read or written here,
    // puts this window's own changes (live against the base) on top of it: live becomes the
    // result, the file's content the base. A missing file holds the defaults, as for Laden.
    // A file that cannot be used says nothing about another window's will and changes
    // nothing; the next save keeps it aside. Answers whether live changed. Raises
    // ZugriffVerweigert as Laden does.
    bool Auffrischen(Einstellungen& live);

    // Auffrischen, then writes live; both while holding the lock file Sperrdatei, so two
    // windows saving at once take turns instead of one writing over what the other just
    // stored. Afterwards live is what a load of the file gives. Raises the Fehler family;
    // live then keeps its values, and its changes stay pending for the next save.
    void Speichern(Einstellungen& live);

    // The lock file of the settings file at pfad: beside it, ".sperre" appended.
    static std::string Sperrdatei(const std::string& pfad) { return pfad + ".sperre"; }

    // How long a save waits for another window's save to finish before it gives up.
    std::chrono::milliseconds Wartezeit{2000};

private:
    std::string pfad_;
    Einstellungen basis_;
};

} // namespace Sortello::Kern
