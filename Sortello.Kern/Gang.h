#pragma once
// The walk through one folder tree, apart from what is decided about each entry: the stack of
// folders still to walk, each opened relative to its open parent and listed, the facts of its
// entries read, and, where the file-system view allows it, the folders near the top of the
// stack read ahead on helper threads. Which entries count and which subfolders are walked is
// the visitor's say (Gang::Besucher); it is called on the walking thread only, in the same
// order whether folders were read ahead or not.
#include "Sortello.Kern/Geduld.h"
#include "Sortello.Kern/Plattform/Dienste.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace Sortello::Kern {

class Gang {
public:
    using DateiInfo = Plattform::DateiInfo;

    // A folder still to walk, then the folder whose turn it is. The visitor makes each one and
    // may derive from it to carry what it knows of the folder to the folder's turn.
    class Stelle {
    public:
        explicit Stelle(std::string pfad) : Pfad(std::move(pfad)) {}
        virtual ~Stelle();
        Stelle(const Stelle&) = delete;
        Stelle& operator=(const Stelle&) = delete;

        // The path the folder is judged and reported by.
        const std::string Pfad;
        // The folder held open while its turn lasts: its entries can be reached relative to it.
        const Plattform::IDateiSystem::Griff* Griff() const { return griff.get(); }

    private:
        friend class Gang;
        enum class Stand { Offen, InArbeit, Fertig };
        Plattform::IDateiSystem::GriffPtr eltern;  // none for the root
        std::string name;                          // the entry name in eltern
        // What its turn needs from the disk, got ready here or ahead.
        Stand stand = Stand::Offen;
        Plattform::IDateiSystem::GriffPtr griff;
        std::vector<std::string> namen;
        std::vector<DateiInfo> infos;  // one per name when read ahead, else none
        std::vector<char> da;          // whether the facts of that name could be read
        std::exception_ptr fehler;     // from opening or listing
        std::size_t gezaehlt = 0;      // entries counted as waiting
    };

    class Besucher {
    public:
        virtual ~Besucher() = default;
        // Whether the entries of a folder just listed will be looked at; only then are their
        // facts read ahead. Called on the helper threads, so it must only read.
        virtual bool EintraegeNoetig(const std::string& ordner, const std::vector<std::string>& namen) const = 0;
        // The turn of a folder that could not be opened or listed.
        virtual void NichtLesbar(Stelle& ordner) = 0;
        // A folder's turn, before its entries; false leaves them unseen.
        virtual bool Betreten(Stelle& ordner, const std::vector<std::string>& namen) = 0;
        // One entry whose facts could be read, in listing order (pfad is its full path). The
        // answer is the folder to walk for it later, or none.
        virtual std::unique_ptr<Stelle> Eintrag(Stelle& ordner, const std::string& name, const std::string& pfad,
                                                const DateiInfo& info) = 0;
    };

    // geduld: how long a folder waits for a descriptor that another part holds.
    explicit Gang(const Plattform::IDateiSystem& dateien, Geduld::Masse geduld = {});
    ~Gang();
    Gang(const Gang&) = delete;
    Gang& operator=(const Gang&) = delete;

    // Walks the tree below wurzel, depth first, the last listed subfolder first. A stop request
    // raises Abgebrochen before the next folder; the visitor's errors leave the walk. A folder
    // that cannot be opened for want of a descriptor is tried again with less held open, then
    // after pauses, as long as the patience lasts; if it still cannot, ZuVieleOffen leaves the
    // walk (it is never reported as unreadable).
    void Laufen(std::unique_ptr<Stelle> wurzel, Besucher& besucher, std::stop_token stop);

    // For the visitor, when it could not open an entry for want of a descriptor: gives back
    // what the walk holds open beside the folder whose turn it is (the folders read ahead, and
    // the helpers stop for the rest of the walk; then the folders kept open for the subfolders
    // on the stack, which are then opened by their path).
    void Entlasten();
    // How long the walk waits for a descriptor that another part holds.
    const Geduld::Masse& Geduldsmasse() const { return geduld_; }

private:
    void Vorbereiten(Stelle& s, const Besucher* vorausFuer);
    void Vorlesen(const Besucher& besucher);
    void VorleserStarten(const Besucher& besucher);
    void VorleserBeenden();
    std::unique_ptr<Stelle> Naechste();
    void Besuchen(Stelle& ordner, Besucher& besucher, const std::stop_token& stop);
    void Vergessen(Stelle& s);
    void Freimachen(Stelle& ordner, const std::stop_token& stop);

    const Plattform::IDateiSystem& dateien_;
    const Geduld::Masse geduld_;
    // The stack, and how far each folder on it is, are shared with the helper threads.
    std::mutex sperre_;
    std::condition_variable bereit_;
    bool ende_ = false;
    std::vector<std::unique_ptr<Stelle>> stapel_;
    std::atomic<std::size_t> wartend_{0};  // entries whose facts were read ahead and wait
    std::vector<std::jthread> vorleser_;
    // Subfolders of the folder whose turn it is, in listing order; the path of each entry.
    std::vector<std::unique_ptr<Stelle>> neu_;
    std::string pfad_;
};

} // namespace Sortello::Kern
