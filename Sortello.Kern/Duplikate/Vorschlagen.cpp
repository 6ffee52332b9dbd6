// Which copies of a set of identical files can go, and why; shared by the duplicate phase's
// last stage and the window, which proposes again for the copies a clean-up left.
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Sortello::Kern::Duplikate {

namespace {

struct CodeFrei {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct TrefferFrei {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

const pcre2_code* KopieMusterCode() {
    static const std::unique_ptr<pcre2_code, CodeFrei> code = [] {
        int fehler = 0;
        PCRE2_SIZE stelle = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(KopieMusterText.data()), KopieMusterText.size(),
                                      PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &fehler, &stelle, nullptr);
        if (!c) throw std::logic_error("Kopie-Muster ungültig");
        return std::unique_ptr<pcre2_code, CodeFrei>(c);
    }();
    return code.get();
}

Zeitpunkt Datum(const Fund& f) { return f.Hinzugefuegt ? *f.Hinzugefuegt : f.Geaendert; }

// Length in characters (code points) of UTF-8 text; a broken byte counts as one.
std::size_t Zeichen(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// What decides which copy stays: the copy first in this order stays, per drive.
struct Merkmale {
    bool downloads;
    bool kopie;
    bool ohneCloud;
    Zeitpunkt datum;
    std::size_t laenge;
};

Merkmale MerkmaleVon(const Fund& f, const std::string& downloads) {
    return {Schutzregeln::IstUnter(f.Pfad, downloads), HatKopieNamen(f.Pfad), !f.Cloud, Datum(f), Zeichen(f.Pfad)};
}

bool Vor(const Merkmale& a, const Fund& fa, const Merkmale& b, const Fund& fb) {
    if (a.downloads != b.downloads) return !a.downloads;
    if (a.kopie != b.kopie) return !a.kopie;
    if (a.ohneCloud != b.ohneCloud) return !a.ohneCloud;
    if (a.datum != b.datum) return a.datum < b.datum;
    if (a.laenge != b.laenge) return a.laenge < b.laenge;
    return fa.Pfad < fb.Pfad;
}

// Each drive's copy that stays: the first of the smallest in list order, as a stable sort
// would put it in front, found in one pass.
struct Bleibt {
    uint32_t datei;
    uint32_t anzahl;
    Merkmale m;
};

enum Art { Downloads, KopieName, Cloud, Neuer, GleichWie, Arten };

// The reasons of one group: each text made once, most copies of a drive share one.
class Gruende {
public:
    Gruende(const std::vector<FundPtr>& dateien) : dateien_(dateien) {}
    uint32_t Nummer(const Bleibt& bleibt, std::string_view laufwerk, int art) {
        auto [it, neu] = nummern_.try_emplace(laufwerk);
        if (neu) it->second.fill(UINT32_MAX);
        uint32_t& nummer = it->second[static_cast<std::size_t>(art)];
        if (nummer != UINT32_MAX) return nummer;
        const Fund& b = *dateien_[bleibt.datei];
        std::string t;
        switch (art) {
        case Downloads: t = GrundDownloads; break;
        case KopieName: t = GrundKopieName; break;
        case Cloud: t = std::string(GrundCloud) + *b.Cloud; break;
        case Neuer: t = GrundNeuer; break;
        default: t = std::string(GrundGleichWie) + (b.Ort.empty() ? "Heimordner" : b.Ort) + "»";
        }
        auto gleich = std::find(texte.begin(), texte.end(), t);
        nummer = static_cast<uint32_t>(gleich - texte.begin());
        if (gleich == texte.end()) texte.push_back(std::move(t));
        return nummer;
    }
    std::vector<std::string> texte;

private:
    const std::vector<FundPtr>& dateien_;
    std::map<std::string_view, std::array<uint32_t, Arten>> nummern_;  // per drive: kind -> text
};

// The first reason that applies to a copy, compared with the copy that stays.
int ArtVon(const Fund& f, uint8_t marken, const Merkmale& bleibt) {
    if ((marken & 1) && !bleibt.downloads) return Downloads;
    if ((marken & 2) && !bleibt.kopie) return KopieName;
    if (!bleibt.ohneCloud && !f.Cloud) return Cloud;
    if (Datum(f) > bleibt.datum) return Neuer;
    return GleichWie;
}

// (copy, reason) in path order, one entry per path. The same path given twice (only a
// caller's list can hold that) keeps the reason of the copy judged last: drives in text order,
// within a drive in the order of the judgement, then in list order.
Vorschlaege InPfadfolge(const std::vector<FundPtr>& dateien, const std::string& downloads,
                        std::vector<std::pair<uint32_t, uint32_t>> gruende, std::vector<std::string> texte) {
    auto spaeter = [&](uint32_t a, uint32_t b) {
        const Fund& fa = *dateien[a];
        const Fund& fb = *dateien[b];
        if (fa.Laufwerk != fb.Laufwerk) return fa.Laufwerk.Text() > fb.Laufwerk.Text();
        const Merkmale ma = MerkmaleVon(fa, downloads), mb = MerkmaleVon(fb, downloads);
        if (Vor(mb, fb, ma, fa)) return true;
        if (Vor(ma, fa, mb, fb)) return false;
        return a > b;
    };
    std::sort(gruende.begin(), gruende.end(), [&](const auto& a, const auto& b) {
        if (int v = dateien[a.first]->Pfad.compare(dateien[b.first]->Pfad); v != 0) return v < 0;
        return a.first != b.first && spaeter(a.first, b.first);
    });
    // Now the first of each path is the one that counts.
    auto gleicherPfad = [&](std::size_t i) { return i > 0 && dateien[gruende[i - 1].first]->Pfad == dateien[gruende[i].first]->Pfad; };
    std::size_t eindeutig = 0;
    for (std::size_t i = 0; i < gruende.size(); ++i) eindeutig += !gleicherPfad(i);
    std::vector<Vorschlaege::Eintrag> eintraege;
    eintraege.reserve(eindeutig);
    for (std::size_t i = 0; i < gruende.size(); ++i) {
        if (gleicherPfad(i)) continue;
        const FundPtr& f = dateien[gruende[i].first];
        eintraege.push_back({std::shared_ptr<const std::string>(f, &f->Pfad), gruende[i].second});
    }
    return Vorschlaege(std::move(eintraege), std::move(texte));
}

} // namespace

bool KopieMuster(std::string_view text) {
    std::string gueltig;
    if (!Text::IstGueltigesUtf8(text)) {
        gueltig = Text::GueltigesUtf8(text);
        text = gueltig;
    }
    const pcre2_code* code = KopieMusterCode();
    // Asked once per file of every group: one match block per thread, not one per call.
    thread_local const std::unique_ptr<pcre2_match_data, TrefferFrei> treffer(
        pcre2_match_data_create_from_pattern(code, nullptr));
    if (!treffer) throw std::bad_alloc();
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, treffer.get(), nullptr);
    return rc >= 0;
}

bool HatKopieNamen(std::string_view pfad) {
    std::string_view name = Pfad::Name(pfad);
    std::size_t punkt = name.rfind('.');
    if (punkt != std::string_view::npos && punkt > 0) name = name.substr(0, punkt);
    return KopieMuster(name);
}

bool NurAnzeigen(std::string_view grund) { return grund == GrundNeuer || grund.starts_with(GrundGleichWie); }

bool InDownloads(std::string_view pfad, std::string_view heim) {
    return Schutzregeln::IstUnter(pfad, Pfad::Verbinden(heim, "Downloads"));
}

Vorschlaege Vorschlagen(const std::vector<FundPtr>& dateien, const std::string& heim) {
    const std::string downloads = Pfad::Verbinden(heim, "Downloads");
    std::map<std::string_view, Bleibt> jeLaufwerk;
    std::vector<uint8_t> marken(dateien.size(), 0);  // downloads, copy name: needed again for the reason
    for (std::size_t i = 0; i < dateien.size(); ++i) {
        const Fund* f = dateien[i].get();
        if (!f) continue;
        const Merkmale m = MerkmaleVon(*f, downloads);
        marken[i] = static_cast<uint8_t>((m.downloads ? 1 : 0) | (m.kopie ? 2 : 0));
        auto [it, neu] = jeLaufwerk.try_emplace(f->Laufwerk, Bleibt{static_cast<uint32_t>(i), 0, m});
        ++it->second.anzahl;
        if (!neu && Vor(m, *f, it->second.m, *dateien[it->second.datei])) {
            it->second.datei = static_cast<uint32_t>(i);
            it->second.m = m;
        }
    }
    // (file, reason) of every other copy.
    std::size_t zahl = 0;
    for (const auto& [laufwerk, b] : jeLaufwerk)
        if (b.anzahl >= 2) zahl += b.anzahl - 1;
    std::vector<std::pair<uint32_t, uint32_t>> gruende;
    gruende.reserve(zahl);
    Gruende texte(dateien);
    for (std::size_t i = 0; i < dateien.size(); ++i) {
        const Fund* f = dateien[i].get();
        if (!f) continue;
        const Bleibt& bleibt = jeLaufwerk.find(f->Laufwerk)->second;
        if (bleibt.anzahl < 2 || bleibt.datei == i) continue;
        gruende.emplace_back(static_cast<uint32_t>(i), texte.Nummer(bleibt, f->Laufwerk, ArtVon(*f, marken[i], bleibt.m)));
    }
    std::vector<uint8_t>().swap(marken);
    return InPfadfolge(dateien, downloads, std::move(gruende), std::move(texte.texte));
}

} // namespace Sortello::Kern::Duplikate
