#include "Sortello.Kern/Gang.h"

#include "Sortello.Kern/Fehler.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace Sortello::Kern {

namespace {

// Up to this many entries a folder's facts are read ahead, and up to kVorausGesamt entries'
// facts wait at a time; a larger folder is only listed, so what waits in memory stays small.
constexpr std::size_t kVorausEintraege = 16384;
constexpr std::size_t kVorausGesamt = 32768;
// Only the folders this near the top of the stack are read ahead.
constexpr std::size_t kVorausOrdner = 8;
constexpr int kVorleser = 2;

} // namespace

Gang::Stelle::~Stelle() = default;

Gang::Gang(const Plattform::IDateiSystem& dateien, Geduld::Masse geduld) : dateien_(dateien), geduld_(geduld) {}

Gang::~Gang() { VorleserBeenden(); }

// What a folder's turn needs from the disk, the same calls in the same order whoever makes
// them; ahead of its turn (vorausFuer given) also the facts of its entries.
void Gang::Vorbereiten(Stelle& s, const Besucher* vorausFuer) {
    try {
        s.griff = dateien_.OrdnerOeffnen(s.eltern.get(), s.name, s.Pfad);
        s.namen = dateien_.NamenIn(*s.griff, s.Pfad);
    } catch (...) {
        s.fehler = std::current_exception();
        return;
    }
    const std::size_t n = s.namen.size();
    if (!vorausFuer || n > kVorausEintraege || !vorausFuer->EintraegeNoetig(s.Pfad, s.namen)) return;
    if (wartend_.fetch_add(n) + n > kVorausGesamt) {
        wartend_ -= n;
        return;
    }
    s.gezaehlt = n;
    s.infos.resize(n);
    s.da.resize(n);
    std::string p = s.Pfad;
    if (p.empty() || p.back() != '/') p.push_back('/');
    const std::size_t basis = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        p.resize(basis);
        p.append(s.namen[i]);
        s.da[i] = dateien_.InfoIn(*s.griff, s.namen[i], p, s.infos[i]);
    }
}

// A helper thread: gets the folder nearest the top of the stack ready, again and again.
void Gang::Vorlesen(const Besucher& besucher) {
    std::unique_lock lock(sperre_);
    for (;;) {
        Stelle* naechste = nullptr;
        bereit_.wait(lock, [&] {
            if (ende_) return true;
            const std::size_t tiefe = std::min(stapel_.size(), kVorausOrdner);
            for (std::size_t k = 0; k < tiefe; ++k) {
                Stelle& s = *stapel_[stapel_.size() - 1 - k];
                if (s.stand == Stelle::Stand::Offen) {
                    naechste = &s;
                    return true;
                }
            }
            return false;
        });
        if (ende_) return;
        // Off the stack only once it is done: the walk waits for it.
        naechste->stand = Stelle::Stand::InArbeit;
        lock.unlock();
        Vorbereiten(*naechste, &besucher);
        lock.lock();
        naechste->stand = Stelle::Stand::Fertig;
        bereit_.notify_all();
    }
}

void Gang::VorleserStarten(const Besucher& besucher) {
    // Only a view that may be asked from several threads at once is read ahead.
    if (!dateien_.Kann().Vorauslesen) return;
    try {
        for (int k = 0; k < kVorleser; ++k) vorleser_.emplace_back([this, &besucher] { Vorlesen(besucher); });
    } catch (const std::system_error&) {
        // Without a further thread the walk reads each folder itself.
    }
}

void Gang::VorleserBeenden() {
    {
        std::lock_guard lock(sperre_);
        ende_ = true;
    }
    bereit_.notify_all();
    vorleser_.clear();  // joins
}

std::unique_ptr<Gang::Stelle> Gang::Naechste() {
    std::unique_lock lock(sperre_);
    if (stapel_.empty()) return nullptr;
    std::unique_ptr<Stelle> s = std::move(stapel_.back());
    stapel_.pop_back();
    if (s->stand == Stelle::Stand::Offen)
        s->stand = Stelle::Stand::InArbeit;  // read here, not ahead
    else
        bereit_.wait(lock, [&] { return s->stand == Stelle::Stand::Fertig; });
    return s;
}

void Gang::Laufen(std::unique_ptr<Stelle> wurzel, Besucher& besucher, std::stop_token stop) {
    {
        std::lock_guard lock(sperre_);
        ende_ = false;
        stapel_.clear();
        stapel_.push_back(std::move(wurzel));
    }
    wartend_ = 0;
    // However the walk ends, the helpers stop and the folders still open are closed.
    struct Aufraeumen {
        Gang& gang;
        ~Aufraeumen() {
            gang.VorleserBeenden();
            gang.stapel_.clear();
            gang.neu_.clear();
        }
    } aufraeumen{*this};
    VorleserStarten(besucher);
    while (true) {
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        std::unique_ptr<Stelle> ordner = Naechste();
        if (!ordner) break;
        Besuchen(*ordner, besucher, stop);
    }
}

namespace {

bool OhneDeskriptor(const std::exception_ptr& fehler) {
    if (!fehler) return false;
    try {
        std::rethrow_exception(fehler);
    } catch (const ZuVieleOffen&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// What a folder's turn got ready, dropped, so that it is got ready again.
void Gang::Vergessen(Stelle& s) {
    wartend_ -= s.gezaehlt;
    s.gezaehlt = 0;
    s.griff.reset();
    s.namen.clear();
    s.infos.clear();
    s.da.clear();
    s.fehler = nullptr;
    s.stand = Stelle::Stand::Offen;
}

// No descriptor was left to open or list the folder, which says nothing about the folder. What
// the walk holds open besides is given back and it is tried again: first the folders read
// ahead (the helpers stop for the rest of this walk), then the folders kept open for the
// subfolders still on the stack and for this one (those are opened by their path then). Where
// another part of the process or of the system holds the descriptors, the folder is tried
// again after pauses, until none could be had for a while.
void Gang::Freimachen(Stelle& ordner, const std::stop_token& stop) {
    VorleserBeenden();
    {
        std::lock_guard lock(sperre_);
        for (auto& s : stapel_)
            if (s->stand == Stelle::Stand::Fertig) Vergessen(*s);
    }
    Vergessen(ordner);
    Vorbereiten(ordner, nullptr);
    if (!OhneDeskriptor(ordner.fehler)) return;
    {
        std::lock_guard lock(sperre_);
        for (auto& s : stapel_) s->eltern.reset();
    }
    ordner.eltern.reset();
    Geduld geduld(geduld_);
    do {
        Vergessen(ordner);
        Vorbereiten(ordner, nullptr);
    } while (OhneDeskriptor(ordner.fehler) && geduld.Warten(stop));
}

void Gang::Entlasten() {
    VorleserBeenden();
    std::lock_guard lock(sperre_);
    for (auto& s : stapel_) {
        if (s->stand == Stelle::Stand::Fertig) Vergessen(*s);
        s->eltern.reset();
    }
}

void Gang::Besuchen(Stelle& ordner, Besucher& besucher, const std::stop_token& stop) {
    wartend_ -= ordner.gezaehlt;
    ordner.gezaehlt = 0;
    if (ordner.stand != Stelle::Stand::Fertig) Vorbereiten(ordner, nullptr);
    if (OhneDeskriptor(ordner.fehler)) Freimachen(ordner, stop);
    ordner.eltern.reset();
    // Kept in the folder too while its entries are seen (Stelle::Griff).
    const Plattform::IDateiSystem::GriffPtr griff = ordner.griff;
    const std::vector<std::string> namen = std::move(ordner.namen);
    if (ordner.fehler) {
        try {
            std::rethrow_exception(ordner.fehler);
        } catch (const Abgebrochen&) {
            throw;
        } catch (const ZuVieleOffen&) {
            // Still none: an error of the walk, never a folder without access.
            throw;
        } catch (const Fehler&) {
            // Denied, unreadable or gone since it was seen: the walk goes on without it.
            besucher.NichtLesbar(ordner);
            return;
        }
    }
    const bool vorausGelesen = ordner.infos.size() == namen.size();
    if (!besucher.Betreten(ordner, namen)) return;

    pfad_.assign(ordner.Pfad);
    if (pfad_.back() != '/') pfad_.push_back('/');
    const std::size_t basis = pfad_.size();
    DateiInfo jetzt;
    for (std::size_t nr = 0; nr < namen.size(); ++nr) {
        const std::string& name = namen[nr];
        pfad_.resize(basis);
        pfad_.append(name);
        // Read here, each entry's facts are asked for as the walk comes to it.
        if (vorausGelesen ? !ordner.da[nr] : !dateien_.InfoIn(*griff, name, pfad_, jetzt)) continue;
        const DateiInfo& info = vorausGelesen ? ordner.infos[nr] : jetzt;
        if (std::unique_ptr<Stelle> unter = besucher.Eintrag(ordner, name, pfad_, info)) {
            // Opened at its turn relative to this folder, which stays open until then.
            unter->eltern = griff;
            unter->name = name;
            neu_.push_back(std::move(unter));
        }
    }
    if (neu_.empty()) return;
    {
        std::lock_guard lock(sperre_);
        for (auto& s : neu_) stapel_.push_back(std::move(s));
    }
    neu_.clear();
    bereit_.notify_all();
}

} // namespace Sortello::Kern
