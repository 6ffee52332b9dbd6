#pragma once
// The five service interfaces through which the core touches the machine. Every member
// may be called from any thread.
#include "Sortello.Kern/Plattform/DateiInfo.h"
#include "Sortello.Kern/Plattform/Laufwerk.h"
#include "Sortello.Kern/Plattform/PapierkorbErgebnis.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Sortello::Kern::Plattform {

class IDateiSystem {
public:
    virtual ~IDateiSystem() = default;
    // Names of all entries directly in the folder, hidden ones included, in file-system
    // order, never "." or "..". Raises ZugriffVerweigert, DateiFehlt or IoFehler.
    virtual std::vector<std::string> Namen(const std::string& ordner) const = 0;
    // Facts of the item itself (a final link is not followed); false and an all-zero
    // DateiInfo on failure. Never raises.
    virtual bool Info(const std::string& pfad, DateiInfo& info) const = 0;
    virtual bool IstPaket(const std::string& pfad, const std::string& name) const = 0;
    virtual bool HatAttribut(const std::string& pfad, const std::string& attribut) const = 0;

    // A folder held open by a walk: the entries below it are reached relative to it, so no
    // link on the way is followed and no path length limit applies. Every call also names
    // the full path; a view that works by path alone (the base one) uses only that.
    class Griff {
    public:
        virtual ~Griff() = default;
    };
    using GriffPtr = std::shared_ptr<const Griff>;

    // Opens a folder: the absolute pfad when eltern is null, else the entry name of the
    // opened folder eltern (pfad is its full path). A link is never opened as a folder.
    // Raises ZugriffVerweigert, DateiFehlt or IoFehler.
    virtual GriffPtr OrdnerOeffnen(const Griff* eltern, const std::string& name, const std::string& pfad) const {
        (void)eltern;
        (void)name;
        (void)pfad;
        return std::make_shared<const Griff>();
    }
    // Namen of the opened folder.
    virtual std::vector<std::string> NamenIn(const Griff& ordner, const std::string& pfad) const {
        (void)ordner;
        return Namen(pfad);
    }
    // Info of the entry name of the opened folder (pfad is its full path).
    virtual bool InfoIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                        DateiInfo& info) const {
        (void)ordner;
        (void)name;
        return Info(pfad, info);
    }
    // How an item was reached by Erreichen.
    enum class Weg { Erreicht, Fehlt, LinkUnterwegs };
    // Facts of the item and of the folder that holds it, reached from "/" one folder at a
    // time without following any link. LinkUnterwegs when a folder on the way is a link.
    virtual Weg Erreichen(const std::string& pfad, DateiInfo& info, DateiInfo& eltern) const {
        eltern = DateiInfo{};
        if (!Info(pfad, info)) return Weg::Fehlt;
        auto schnitt = pfad.find_last_of('/');
        if (schnitt != std::string::npos) Info(schnitt == 0 ? std::string("/") : pfad.substr(0, schnitt), eltern);
        return Weg::Erreicht;
    }
    // The path with every link in it resolved, or none when it cannot be resolved. A view
    // without links answers the path itself.
    virtual std::optional<std::string> EchterPfad(const std::string& pfad) const { return pfad; }

    // Whether files on the file system that holds pfad can share blocks with other files
    // (clones: reflink copies, snapshots). Only there does Klon tell anything.
    virtual bool KannTeilen(const std::string& pfad) const {
        (void)pfad;
        return false;
    }
    // Adds to the facts of a regular file, as Info gave them, whether it shares blocks with
    // another file (IstKlon) and the bytes no other file shares (Privat). False, info
    // unchanged, when that cannot be told, also when the item is no longer that file.
    virtual bool Klon(const std::string& pfad, DateiInfo& info) const {
        (void)pfad;
        (void)info;
        return false;
    }
    // Klon for the entry name of an opened folder (pfad is its full path), where a file that
    // could not be opened for want of a descriptor is told apart, to be asked again.
    virtual Klonantwort KlonIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                               DateiInfo& info) const {
        (void)ordner;
        (void)name;
        return Klon(pfad, info) ? Klonantwort::Beantwortet : Klonantwort::Unbekannt;
    }
    // Klon for the found file already open (fd; pfad is its path), with where its shared blocks
    // lie (bild), so that files holding the same blocks can be matched. False, info unchanged,
    // when that cannot be told.
    virtual bool KlonOffen(const std::string& pfad, int fd, DateiInfo& info, Teilbild& bild) const {
        (void)pfad;
        (void)fd;
        (void)info;
        (void)bild;
        return false;
    }

    // What a view offers beyond the members above; the walk and the hashing choose their way
    // by it, never by the view's type.
    struct Faehigkeiten {
        // Folders may be read ahead on other threads: OrdnerOeffnen, NamenIn and InfoIn are
        // cheap enough and safe to call from several threads for one walk.
        bool Vorauslesen = false;
        // Info answers exactly what the fstat of an opened file checks again (a regular file,
        // its size, device and inode) and no file is ever online-only, so asking Info before
        // opening a file to read it adds nothing.
        bool InfoWieOffeneDatei = false;
    };
    virtual Faehigkeiten Kann() const { return {}; }
};

class IPapierkorb {
public:
    virtual ~IPapierkorb() = default;
    // Moves the item into the Trash; a refusal is reported in the result, never raised.
    virtual PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) = 0;
    // The same, for the item as its last check saw it only. Another item swapped in at the
    // path while it is being moved (even one given the freed inode number) is left where it
    // was, with the answer "hat sich seit der Suche verändert" (or, where the file system may
    // give the item itself a new identity on the move, "lässt sich hier nicht sicher prüfen
    // (Overlay-Dateisystem)"). A Trash without files of its own ignores the expectation.
    virtual PapierkorbErgebnis InDenPapierkorbFallsGleich(const std::string& pfad, const Erwartung& erwartet) {
        (void)erwartet;
        return InDenPapierkorb(pfad);
    }
    // Moves an item the Trash holds (the Ziel of a move) back to where it came from,
    // never over an existing item; Ziel of the answer is the restored path.
    virtual PapierkorbErgebnis Zuruecklegen(const std::string& imPapierkorb) = 0;
    virtual bool Verfuegbar() const = 0;
    virtual std::optional<std::string> Hinweis() const = 0;
};

class ILaufwerke {
public:
    virtual ~ILaufwerke() = default;
    // Every visible mounted drive, the start-up volume "/" always first.
    virtual std::vector<Laufwerk> Alle() = 0;
    // Free and total bytes of the volume that holds the path, in this order.
    virtual std::pair<int64_t, int64_t> Platz(const std::string& pfad) = 0;
    // The mount point that stands for the file system holding pfad (a path with its links
    // resolved): every folder of one file system gets the same one, whichever mount shows
    // it. None when the mount table does not tell.
    virtual std::optional<std::string> DateisystemVon(const std::string& pfad) {
        (void)pfad;
        return std::nullopt;
    }
};

class IApps {
public:
    virtual ~IApps() = default;
    virtual std::vector<std::string> Pfade(const std::string& kennung) = 0;
    virtual std::optional<std::string> Name(const std::string& kennung) = 0;
    virtual bool HerstellerInstalliert(const std::string& kennung) = 0;
    // Names of system programs, services and frameworks (exact comparison).
    virtual const std::unordered_set<std::string>& SystemNamen() = 0;
};

class IZugriff {
public:
    virtual ~IZugriff() = default;
    virtual std::optional<bool> HatVollzugriff() = 0;
    virtual void EinstellungenOeffnen() = 0;
    virtual void ImOrdnerZeigen(const std::string& pfad) = 0;
    virtual void PapierkorbOeffnen() = 0;
    virtual void WebseiteOeffnen() = 0;
};

} // namespace Sortello::Kern::Plattform
