#include "Sortello.Kern/Suche.h"

#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FristSonde.h"
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Text.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Sortello::Kern {

using Plattform::DateiArt;
using Plattform::DateiInfo;
using Plattform::Laufwerk;
using Plattform::LaufwerkArt;

namespace {

constexpr auto kWalkTakt = std::chrono::milliseconds(120);
constexpr auto kHashTakt = std::chrono::milliseconds(150);

} // namespace


namespace {

// The home folder as the place it is: a home reached through a link is walked and judged
// at its real path.
Plattform::Umgebung MitEchtemHeim(Plattform::Umgebung u) {
    if (u.Dateien && !u.Heim.empty())
        if (auto echt = u.Dateien->EchterPfad(u.Heim); echt && Pfad::IstNormal(*echt)) u.Heim = std::move(*echt);
    return u;
}

} // namespace

Suche::Suche(Plattform::Umgebung umgebung, Einstellungen einstellungen)
    : umgebung_(MitEchtemHeim(std::move(umgebung))),
      einstellungen_(std::move(einstellungen)),
      regeln_(std::make_shared<const Schutzregeln>(umgebung_.Heim, einstellungen_.Ausgeschlossen)),
      letzteMeldung_(JetztNs()) {}

Suche::~Suche() = default;

int64_t Suche::JetztNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Uhr().time_since_epoch()).count();
}

bool Suche::IstInstallerEndung(std::string_view endung) {
    // Asked for every file the walk meets: one case-blind hash instead of a row of compares.
    static const std::unordered_set<std::string, Text::HashOhneFall, Text::GleichOhneFallVgl> kEndungen{
        ".dmg", ".pkg", ".mpkg", ".xip", ".iso", ".exe", ".msi", ".appimage", ".deb", ".rpm"};
    // Most names fail on length or first letter; only the rest is hashed.
    if (endung.size() < 4 || endung.size() > 9) return false;
    switch (endung[1] | 0x20) {
    case 'a': case 'd': case 'e': case 'i': case 'm': case 'p': case 'r': case 'x': break;
    default: return false;
    }
    return kEndungen.contains(endung);
}

bool Suche::IstOrdner(const std::string& pfad) const {
    DateiInfo info;
    return umgebung_.Dateien->Info(pfad, info) && info.Art == DateiArt::Ordner;
}

void Suche::Melden(const FortschrittsMelder& melder, std::optional<double> anteil, bool mitOrt) {
    letzteMeldung_.store(JetztNs(), std::memory_order_relaxed);
    if (melder) melder(Fortschritt{phase_, dateien_, bytes_, mitOrt ? ort_ : std::nullopt, anteil});
}

void Suche::Schritt(const FortschrittsMelder& melder) {
    if (!melder) return;
    if (JetztNs() - letzteMeldung_.load(std::memory_order_relaxed) < std::chrono::nanoseconds(kWalkTakt).count())
        return;
    Melden(melder, std::nullopt, true);
}

void Suche::HashFortschritt(const FortschrittsMelder& melder, int64_t erledigt, int64_t geplant) {
    // Called from the hashing workers too: one of them wins the slot, the others pass.
    int64_t jetzt = JetztNs();
    int64_t letzte = letzteMeldung_.load(std::memory_order_relaxed);
    if (jetzt - letzte <= std::chrono::nanoseconds(kHashTakt).count()) return;
    if (!letzteMeldung_.compare_exchange_strong(letzte, jetzt, std::memory_order_relaxed)) return;
    if (!melder) return;
    std::optional<double> anteil;
    if (geplant > 0) anteil = static_cast<double>(erledigt) / static_cast<double>(geplant);
    melder(Fortschritt{phase_, dateien_, bytes_, std::nullopt, anteil});
}

SuchergebnisPtr Suche::Laufen(const FortschrittsMelder& melder, std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    letzteMeldung_.store(JetztNs(), std::memory_order_relaxed);
    auto ergebnis = std::make_shared<Suchergebnis>();
    std::vector<FundPtr> kandidaten;
    try {
        phase_ = "Dateien anschauen";
        for (const auto& wurzel : Wurzeln(ergebnis.get())) {
            ergebnis->Wurzeln.push_back(wurzel.Pfad);
            if (std::find(laufwerke_.begin(), laufwerke_.end(), wurzel.Laufwerk) == laufwerke_.end())
                laufwerke_.push_back(wurzel.Laufwerk);
            Durchgehen(wurzel, *ergebnis, kandidaten, melder, stop);
        }
        // Only the walk asks who was seen; the sets need not outlive it.
        gesehen_ = Gesehen{};
        // The candidates stay through the duplicate phase: without the room they grew into.
        kandidaten.shrink_to_fit();
        if (einstellungen_.NurOrdner.empty()) {
            phase_ = "Caches und Reste anschauen";
            if (melder) Melden(melder, std::nullopt, true);
            CachesUndReste(*ergebnis, stop);
        }
        phase_ = "Doppelte Dateien vergleichen";
        if (melder) Melden(melder, 0.0, true);
        int32_t klonGruppen = 0;
        int64_t nichtVerglichen = 0;
        auto gruppen = Duplikate::Finden(
            kandidaten, *umgebung_.Dateien, umgebung_.Heim,
            [this, &melder](int64_t erledigt, int64_t geplant) { HashFortschritt(melder, erledigt, geplant); },
            stop, klonGruppen, {}, &nichtVerglichen);
        ergebnis->Duplikate.insert(ergebnis->Duplikate.end(), gruppen.begin(), gruppen.end());
        ergebnis->KlonGruppen = klonGruppen;
        // Fewer groups than there may be: said, never left unseen.
        if (nichtVerglichen > 0) ergebnis->Hinweise.push_back(Duplikate::NichtVerglichenText(nichtVerglichen));
    } catch (const Abgebrochen&) {
        ergebnis->Abgebrochen = true;
    }
    ergebnis->Dateien = dateien_;
    ergebnis->Bytes = bytes_;
    ergebnis->Dauer = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return ergebnis;
}

std::string Suche::LaufwerkVon(const std::vector<Laufwerk>& laufwerke, const std::string& pfad) const {
    // Mount points are exact on Linux: /media/usb and /media/USB are two drives.
    const Laufwerk* bestes = nullptr;
    for (const auto& l : laufwerke)
        if (Pfad::IstInnerhalb(pfad, l.Pfad) && (!bestes || l.Pfad.size() > bestes->Pfad.size())) bestes = &l;
    return bestes ? bestes->Pfad : std::string("/");
}

std::string Suche::EigentlicherOrt(const std::string& pfad, bool mitMounts) const {
    std::string p = pfad;
    if (auto echt = umgebung_.Dateien->EchterPfad(p); echt && Pfad::IstNormal(*echt)) p = std::move(*echt);
    if (mitMounts) p = regeln_->MountSchreibweise(p);
    DateiInfo info;
    if (umgebung_.Dateien->Info(p, info) && info.Art == DateiArt::Ordner && info.Inode != 0)
        if (auto ort = regeln_->BekannterOrt(info.Geraet, info.Inode)) return *ort;
    return p;
}

bool Suche::Antwortet(const std::string& pfad) const {
    // The first look runs on a helper thread; one that hangs in the kernel is left behind.
    auto dateien = umgebung_.Dateien;
    const std::string schluessel =
        std::to_string(reinterpret_cast<std::uintptr_t>(dateien.get())) + "|wurzel|" + pfad;
    auto auftrag = Plattform::FristSonde<bool>::Starten(schluessel, [dateien, pfad] {
        dateien->EchterPfad(pfad);
        DateiInfo info;
        dateien->Info(pfad, info);
        return true;
    });
    return auftrag.Ergebnis(std::chrono::steady_clock::now() + WurzelFrist).has_value();
}

bool Suche::HatSystemMerkmale(const std::string& wurzel) const {
    return Plattform::LinuxLaufwerke::IstSystemLaufwerk(wurzel, [this](const std::string& p) {
        DateiInfo info;
        return umgebung_.Dateien->Info(p, info);
    });
}

std::vector<Suche::Wurzel> Suche::Wurzeln(Suchergebnis* ergebnis) const {
    const auto laufwerke = umgebung_.Laufwerke->Alle();
    auto notiere = [ergebnis](std::string text) {
        if (ergebnis) ergebnis->Hinweise.push_back(std::move(text));
    };
    std::vector<Wurzel> wurzeln;

    if (!einstellungen_.NurOrdner.empty()) {
        for (const auto& eintrag : einstellungen_.NurOrdner) {
            if (eintrag.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            auto normal = Pfad::Normalisieren(eintrag);
            if (!normal) {
                // A relative path is never resolved against the working folder.
                if (auto grund = regeln_->WurzelSperre(eintrag))
                    notiere("«" + eintrag + "» wird nicht durchsucht (" + *grund + ").");
                continue;
            }
            if (!Antwortet(*normal)) {
                notiere("«" + *normal + "» antwortet nicht und wird nicht durchsucht.");
                continue;
            }
            // Judged and walked as the place it is, under its real path.
            const std::string p = EigentlicherOrt(*normal);
            const std::string laufwerk = LaufwerkVon(laufwerke, p);
            auto d = std::find_if(laufwerke.begin(), laufwerke.end(),
                                  [&](const Laufwerk& l) { return l.Pfad == laufwerk; });
            if ((d != laufwerke.end() && d->Art == LaufwerkArt::TimeMachine) ||
                Plattform::Mounts::HatTimeMachineMerkmal(p)) {
                notiere("«" + p + "» gehört zu Time Machine und wird nie durchsucht.");
            } else if (auto grund = regeln_->WurzelSperre(p)) {
                notiere("«" + p + "» wird nicht durchsucht (" + *grund + ").");
            } else if (IstOrdner(p)) {
                // The root of another system's drive: its own files and system folders stay.
                const auto& mountpunkte = regeln_->LaufwerksWurzeln();
                const bool laufwerksWurzel =
                    laufwerk == p || std::find(mountpunkte.begin(), mountpunkte.end(), p) != mountpunkte.end();
                // Its drive is the file system it lies on: copies on another one are never
                // proposed because of it, even where no drive of the list tells them apart.
                wurzeln.push_back(Wurzel{p, umgebung_.Laufwerke->DateisystemVon(p).value_or(laufwerk),
                                         std::string(Pfad::Name(p)),
                                         p != "/" && laufwerksWurzel && HatSystemMerkmale(p)});
            }
        }
    } else {
        // An excluded home (or one inside an excluded folder) is not walked either.
        if (!regeln_->ImAusgeschlossenenOrt(umgebung_.Heim))
            wurzeln.push_back(Wurzel{umgebung_.Heim, LaufwerkVon(laufwerke, umgebung_.Heim), "", false});
        if (NurHeim) return wurzeln;
        for (const auto& l : laufwerke) {
            if (l.IstSystem()) continue;
            if (l.Art == LaufwerkArt::TimeMachine) {
                notiere("«" + l.Name + "» ist ein Time-Machine-Laufwerk und wird nie durchsucht.");
                continue;
            }
            if (l.NurLesen) continue;
            if (l.Art == LaufwerkArt::Netz &&
                std::find(einstellungen_.Netzlaufwerke.begin(), einstellungen_.Netzlaufwerke.end(), l.Pfad) ==
                    einstellungen_.Netzlaufwerke.end())
                continue;
            // Every local drive besides "/" can be switched off, an internal one as well.
            if (l.Art != LaufwerkArt::Netz &&
                std::find(einstellungen_.LaufwerkeAus.begin(), einstellungen_.LaufwerkeAus.end(), l.Pfad) !=
                    einstellungen_.LaufwerkeAus.end())
                continue;
            if (regeln_->IstAusgeschlossen(l.Pfad)) continue;
            if (!Antwortet(l.Pfad)) {
                notiere("«" + l.Name + "» antwortet nicht und wird nicht durchsucht.");
                continue;
            }
            // What it is is asked only of a drive that answers.
            if (regeln_->ImAusgeschlossenenOrt(l.Pfad)) continue;
            std::string pfad = EigentlicherOrt(l.Pfad);
            // A drive that shows a folder holding the home keeps its own name: the walk meets
            // the home in it by identity, and the home stays a root of its own.
            if (!umgebung_.Heim.empty() && Pfad::IstUnterhalb(umgebung_.Heim, pfad)) pfad = EigentlicherOrt(l.Pfad, false);
            const bool system = HatSystemMerkmale(pfad);
            wurzeln.push_back(Wurzel{std::move(pfad), l.Pfad, l.Name, system});
        }
    }

    return EinmalJeOrdner(wurzeln);
}

std::vector<Suche::Wurzel> Suche::EinmalJeOrdner(const std::vector<Wurzel>& wurzeln) const {
    // One walk per folder: a root repeated, the same folder reached under another name, or
    // a root inside another one would list and count the same files twice.
    std::vector<std::pair<int64_t, int64_t>> kennungen(wurzeln.size());
    for (std::size_t i = 0; i < wurzeln.size(); ++i) {
        DateiInfo info;
        if (umgebung_.Dateien->Info(wurzeln[i].Pfad, info) && info.Inode != 0)
            kennungen[i] = {info.Geraet, info.Inode};
    }
    std::vector<Wurzel> bleiben;
    for (std::size_t i = 0; i < wurzeln.size(); ++i) {
        bool weg = false;
        for (std::size_t j = 0; j < wurzeln.size() && !weg; ++j) {
            if (i == j) continue;
            if (Pfad::IstUnterhalb(wurzeln[i].Pfad, wurzeln[j].Pfad)) weg = true;
            bool gleich = wurzeln[i].Pfad == wurzeln[j].Pfad ||
                          (kennungen[i].second != 0 && kennungen[i] == kennungen[j]);
            if (j < i && gleich) weg = true;
        }
        if (!weg) bleiben.push_back(wurzeln[i]);
    }
    return bleiben;
}

} // namespace Sortello::Kern
