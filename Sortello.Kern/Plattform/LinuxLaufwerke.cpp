/*
 * Lists the mounted drives from the mount table, with each drive's kind and free and total bytes.
 * The sources can be replaced for tests and are held behind a shared pointer that background
 * probes copy, so they stay alive even after this object is gone. Alle starts the home-space probe
 * first, walks the table, probes mounts that may hang through FristSonde, and collects every
 * answer against one deadline. The root drive always comes first, and is made up when the table
 * lacks it.
 */
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FristSonde.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Plattform/Nativ.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <limits>

namespace Sortello::Kern::Plattform {

namespace {

struct Messung {
    bool Merkmal = false;
    // Free bytes, then total bytes.
    LinuxLaufwerke::Platzpaar Platz{0, 0};
};

int64_t Produkt(uint64_t a, uint64_t b) {
    uint64_t p;
    // Saturates: 2^40 blocks of 2^30 bytes overflows and gives INT64_MAX, as does any product
    // above INT64_MAX.
    if (__builtin_mul_overflow(a, b, &p) || p > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(p);
}

std::string Schluessel(const void* quellen, const char* art, const std::string& pfad) {
    // The sources' address and the kind tag keep keys apart for the same path between objects and
    // between the space and "alle" probes.
    return std::to_string(reinterpret_cast<uintptr_t>(quellen)) + art + pfad;
}

} // namespace

LinuxLaufwerke::LinuxLaufwerke(std::string heim) : LinuxLaufwerke(std::move(heim), Quellen{}) {}

LinuxLaufwerke::LinuxLaufwerke(std::string heim, Quellen quellen) : heim_(std::move(heim)) {
    // Any source left empty gets this machine's default.
    if (!quellen.MountTabelle) quellen.MountTabelle = [] { return Mounts::TabellenText(); };
    if (!quellen.PlatzVon) quellen.PlatzVon = [](const std::string& p) { return LinuxLaufwerke::PlatzVon(p); };
    if (!quellen.TimeMachineMerkmal)
        quellen.TimeMachineMerkmal = [](const std::string& p) { return Mounts::HatTimeMachineMerkmal(p); };
    quellen_ = std::make_shared<const Quellen>(std::move(quellen));
}

LinuxLaufwerke::Platzpaar LinuxLaufwerke::PlatzAus(uint64_t freieBloecke, uint64_t alleBloecke, uint64_t blockgroesse) {
    return {Produkt(freieBloecke, blockgroesse), Produkt(alleBloecke, blockgroesse)};
}

LinuxLaufwerke::Platzpaar LinuxLaufwerke::PlatzVon(const std::string& pfad) {
    struct statvfs s;
    // An empty path gives (0, 0) without calling statvfs.
    if (pfad.empty() || ::statvfs(pfad.c_str(), &s) != 0) return {0, 0};
    // f_bsize stands in when f_frsize is 0; e.g. 1000 available and 4000 total blocks of 4096
    // bytes give (4096000, 16384000).
    uint64_t groesse = s.f_frsize ? s.f_frsize : s.f_bsize;
    return PlatzAus(s.f_bavail, s.f_blocks, groesse);
}

FristSonde<LinuxLaufwerke::Platzpaar>::Auftrag LinuxLaufwerke::PlatzStarten(const std::string& pfad) const {
    auto q = quellen_;
    // The lambda holds its own copy of the shared sources, keeping them alive while the probe
    // runs.
    return FristSonde<Platzpaar>::Starten(Schluessel(q.get(), "|platz|", pfad), [q, pfad] { return q->PlatzVon(pfad); });
}

LinuxLaufwerke::Platzpaar LinuxLaufwerke::PlatzBis(const FristSonde<Platzpaar>::Auftrag& auftrag, const std::string& pfad,
                                                   std::chrono::steady_clock::time_point bis) {
    // No answer by bis gives (0, 0).
    auto platz = auftrag.Ergebnis(bis).value_or(Platzpaar{0, 0});
    // Linux reports no extra figure for important use; a positive one would replace free.
    if (int64_t wichtig = Nativ::FreierPlatz(pfad); wichtig > 0) platz.first = wichtig;
    return platz;
}

LinuxLaufwerke::Platzpaar LinuxLaufwerke::Platz(const std::string& pfad) {
    // The deadline is now plus Frist, 2000 ms unless the sources set another.
    return PlatzBis(PlatzStarten(pfad), pfad, std::chrono::steady_clock::now() + quellen_->Frist);
}

std::optional<std::string> LinuxLaufwerke::DateisystemVon(const std::string& pfad) {
    const auto mounts = Mounts::Lesen(quellen_->MountTabelle());
    if (const Mounts::Mount* m = Mounts::Vertreter(mounts, pfad)) return m->Pfad;
    return std::nullopt;
}

bool LinuxLaufwerke::IstSystemLaufwerk(const std::string& wurzel,
                                       const std::function<bool(const std::string&)>& gibt) {
    auto unter = [&](const char* rel) { return gibt(Pfad::Verbinden(wurzel, rel)); };
    // Any one marker is enough; otherwise bin, usr and etc must all be there.
    if (unter("System/Library/CoreServices") || unter("etc/os-release") || unter("usr/lib/os-release")) return true;
    return unter("bin") && unter("usr") && unter("etc");
}

bool LinuxLaufwerke::IstSystemLaufwerk(const std::string& wurzel) {
    return IstSystemLaufwerk(wurzel, [](const std::string& p) {
        struct stat st;
        // lstat, so a link counts even when its target is missing.
        return ::lstat(p.c_str(), &st) == 0;
    });
}

std::vector<Laufwerk> LinuxLaufwerke::Alle() {
    auto q = quellen_;
    // One absolute deadline for every probe of this call, so each later wait gets only the time
    // that remains.
    const auto frist = std::chrono::steady_clock::now() + q->Frist;
    // Started before the table is read, so it runs during the walk.
    auto heimPlatz = PlatzStarten(heim_);

    std::optional<Laufwerk> system;
    std::vector<Laufwerk> andere;
    std::vector<std::pair<size_t, FristSonde<Messung>::Auftrag>> offen;
    for (const auto& m : Mounts::Lesen(q->MountTabelle())) {
        if (!m.Sichtbar()) continue;
        Laufwerk l;
        l.Pfad = m.Pfad;
        l.Dateisystem = m.Dateisystem;
        // The root takes its fixed name and kind and keeps NurLesen false; a second "/" row
        // replaces the first.
        if (m.Pfad == "/") {
            l.Name = "Dieser Mac";
            l.Art = LaufwerkArt::Intern;
            system = std::move(l);
            continue;
        }
        l.Name = std::string(Pfad::Name(m.Pfad));
        l.NurLesen = m.NurLesen();
        // Mounts that may hang are measured in the background; kind and figures are provisional
        // until then.
        if (m.KannHaengen()) {
            // Until the probe answers: a network drive, or a local one, without figures.
            l.Art = m.IstNetz() ? LaufwerkArt::Netz : LaufwerkArt::Extern;
            std::string p = m.Pfad;
            offen.emplace_back(andere.size(), FristSonde<Messung>::Starten(Schluessel(q.get(), "|alle|", p), [q, p] {
                                   Messung mess;
                                   mess.Merkmal = q->TimeMachineMerkmal(p);
                                   mess.Platz = q->PlatzVon(p);
                                   return mess;
                               }));
        } else {
            // Other mounts are measured at once, with no deadline.
            l.Art = q->TimeMachineMerkmal(m.Pfad) ? LaufwerkArt::TimeMachine : LaufwerkArt::Extern;
            std::tie(l.Frei, l.Gesamt) = q->PlatzVon(m.Pfad);
        }
        andere.push_back(std::move(l));
    }
    for (auto& [index, auftrag] : offen) {
        // Not answered in time: the drive stays without figures.
        if (auto mess = auftrag.Ergebnis(frist)) {
            if (mess->Merkmal) andere[index].Art = LaufwerkArt::TimeMachine;
            std::tie(andere[index].Frei, andere[index].Gesamt) = mess->Platz;
        }
    }
    // Root not in the table or not visible: an entry with an empty file system stands in.
    if (!system) {
        // Not in the table: still listed; its file system is not known.
        system = Laufwerk{"/", "Dieser Mac", LaufwerkArt::Intern, false, "", 0, 0};
    }
    // The root's figures come from the home path, not from "/".
    std::tie(system->Frei, system->Gesamt) = PlatzBis(heimPlatz, heim_, frist);

    std::vector<Laufwerk> liste;
    liste.reserve(andere.size() + 1);
    liste.push_back(std::move(*system));
    for (auto& l : andere) liste.push_back(std::move(l));
    return liste;
}

} // namespace Sortello::Kern::Plattform
