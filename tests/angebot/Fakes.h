#pragma once
// Small stand-ins for the services the clean-up uses, and builders for finds.
#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "gemeinsam/FakeDateiSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace SortelloTest {

using namespace Sortello::Kern;
using Plattform::DateiArt;
using Plattform::DateiInfo;

// A file found with this size (all of it freeable) and modification time.
inline FundPtr Datei(std::string pfad, int64_t groesse = 1000, int64_t sekunden = 1'600'000'000) {
    DateiInfo info;
    info.Groesse = groesse;
    info.Belegt = groesse;
    info.Geaendert = Zeit::AusSekunden(sekunden);
    return Fund::Aus(std::move(pfad), info);
}

inline FundPtr Ordner(std::string pfad, int64_t frei = 5000) {
    auto f = std::make_shared<Fund>();
    f->Pfad = std::move(pfad);
    f->IstOrdner = true;
    f->Frei = frei;
    f->Groesse = frei;
    f->Anzahl = 3;
    return f;
}

inline FundPtr Mit(FundPtr f, const std::function<void(Fund&)>& aendern) {
    auto kopie = std::make_shared<Fund>(*f);
    aendern(*kopie);
    return kopie;
}

inline DuplikatGruppePtr Gruppe(std::vector<FundPtr> dateien, std::map<std::string, std::string> vorschlag = {}) {
    auto g = std::make_shared<DuplikatGruppe>();
    g->Dateien = std::move(dateien);
    g->Hash = "AB";
    g->Vorschlag = std::move(vorschlag);
    return g;
}

// Records in the group that the files share the blocks at this place of one file system.
inline void TeilenPlatz(DuplikatGruppe& g, const std::vector<FundPtr>& dateien, uint64_t ort, uint64_t laenge) {
    Plattform::Teilbild b;
    b.Dateisystem = 1;
    b.Geteilt = {{ort, laenge}};
    for (const auto& f : dateien) g.Teilung[f->Pfad] = std::make_shared<const Plattform::Teilbild>(b);
}

// A clone that frees nothing by itself.
inline FundPtr Klon(std::string pfad, int64_t groesse = 1000) {
    return Mit(Datei(std::move(pfad), groesse), [](Fund& f) {
        f.Frei = 0;
        f.IstKlon = true;
    });
}

// A plain original and two clones of it that share their blocks only with each other (a
// download and its reflinked copy), as one group.
struct Teilende {
    FundPtr original = Datei("/h/Music/lied.bin", 8000);
    FundPtr download = Klon("/h/Downloads/lied.bin", 8000);
    FundPtr kopie = Klon("/h/Downloads/lied (1).bin", 8000);
    DuplikatGruppePtr gruppe = Gruppe({kopie, download, original});
    Teilende() { TeilenPlatz(*gruppe, {download, kopie}, 500, 8000); }
};

using Gemeinsam::FakeDateiSystem;

// Puts the item into the file system as the search found it.
inline void Wie(FakeDateiSystem& dateien, const Fund& f) {
    DateiInfo i;
    i.Art = f.IstOrdner ? DateiArt::Ordner : DateiArt::Datei;
    i.Groesse = f.Groesse;
    i.Geaendert = f.Geaendert;
    i.GeaendertGenau = f.GeaendertGenau;
    i.StatusGeaendert = f.StatusGeaendert;
    i.Geraet = f.Geraet;
    i.Inode = f.Inode;
    dateien.Eintrag(f.Pfad, i);
}

// A Trash that records every move and can refuse or raise per path.
class FakePapierkorb : public Plattform::IPapierkorb {
public:
    explicit FakePapierkorb(FakeDateiSystem* dateien = nullptr) : dateien_(dateien) {}
    Plattform::PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override {
        std::lock_guard lock(sperre_);
        versucht.push_back(pfad);
        if (auto it = wirft.find(pfad); it != wirft.end()) throw std::runtime_error(it->second);
        if (auto it = antwort.find(pfad); it != antwort.end()) return it->second;
        if (dateien_) dateien_->Entfernen(pfad);
        return Plattform::PapierkorbErgebnis::Erfolg("/papierkorb" + pfad);
    }
    Plattform::PapierkorbErgebnis Zuruecklegen(const std::string&) override {
        return Plattform::PapierkorbErgebnis::Misserfolg("nicht unterstützt");
    }
    bool Verfuegbar() const override { return true; }
    std::optional<std::string> Hinweis() const override { return std::nullopt; }

    std::vector<std::string> versucht;
    std::map<std::string, Plattform::PapierkorbErgebnis> antwort;
    std::map<std::string, std::string> wirft;

private:
    FakeDateiSystem* dateien_;
    std::mutex sperre_;
};

} // namespace SortelloTest
