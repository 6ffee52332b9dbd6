#include "Sortello.Kern/Schutzregeln.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"
#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Plattform/Ordnergedaechtnis.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Pakete.h"
#include "Sortello.Kern/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace Sortello::Kern {

namespace {

using Menge = std::unordered_set<std::string, Text::HashOhneFall, Text::GleichOhneFallVgl>;
using Grund = std::optional<std::string>;

template <size_t N>
Menge MengeAus(const std::array<std::string_view, N>& tabelle) {
    Menge m;
    for (auto e : tabelle) m.emplace(e);
    return m;
}

const Menge& Geschuetzte() {
    static const Menge m = MengeAus(Schutzregeln::GeschuetzteNamen);
    return m;
}

const Menge& Merkmale() {
    static const Menge m = MengeAus(Schutzregeln::ProjektMerkmale);
    return m;
}

const Menge& Endungen() {
    static const Menge m = MengeAus(Schutzregeln::ProjektEndungen);
    return m;
}

const Menge& TimeMachineNamen() {
    static const Menge m = MengeAus(Plattform::Mounts::TimeMachineMarker);
    return m;
}

bool Gleich(std::string_view a, std::string_view b) { return Text::GleichOhneFall(a, b); }

template <typename Tabelle>
bool InTabelle(const Tabelle& tabelle, std::string_view name) {
    for (auto eintrag : tabelle)
        if (Gleich(eintrag, name)) return true;
    return false;
}

// Characters, not bytes: "/äb" is as short as "/ab". Each byte that does not continue a
// UTF-8 sequence starts one.
size_t Zeichen(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool Versteckt(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The rel is a media library or lies in one.
bool InMediathek(std::string_view rel) {
    for (auto eintrag : Schutzregeln::Mediatheken)
        if (Schutzregeln::IstUnter(rel, eintrag)) return true;
    return false;
}

// Existence tests never follow a final link: a link is neither file nor folder here.
bool IstArt(const std::string& pfad, mode_t art) {
    struct stat st {};
    return ::lstat(pfad.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == art;
}

// Every entry name of a folder; none when it cannot be listed.
std::optional<std::vector<std::string>> Auflisten(const std::string& ordner) {
    try {
        return Plattform::Ordner::Namen(ordner, true);
    } catch (const Fehler&) {
        return std::nullopt;
    }
}

// Each project ending is a "." and a name without dots: only the part of a name from its
// last "." can match one (folding neither makes nor removes a ".").
static_assert(std::all_of(Schutzregeln::ProjektEndungen.begin(), Schutzregeln::ProjektEndungen.end(),
                          [](std::string_view e) { return e.size() > 1 && e.rfind('.') == 0; }));

} // namespace

Schutzregeln::Schutzregeln(std::string heim, std::vector<std::string> ausgeschlossen,
                           std::optional<std::vector<std::string>> laufwerksWurzeln,
                           std::optional<std::string> mountTabelle)
    : mounts_(Plattform::Mounts::Lesen(mountTabelle ? *mountTabelle : Plattform::Mounts::TabellenText())) {
    // Only an absolute home counts; an empty one would otherwise hold every path.
    if (!heim.empty() && heim.front() == '/') heim_ = Pfad::Normalisieren(heim).value_or("");
    // A home reached through a link is the folder it leads to.
    if (!heim_.empty())
        if (auto echt = Plattform::Nativ::EchterPfad(heim_); echt && Pfad::IstNormal(*echt)) heim_ = std::move(*echt);
    // Excluded folders in normal form, so "/a//b/" excludes what "/a/b" does. Blank and
    // relative entries could never match an absolute path and are dropped.
    for (auto& a : ausgeschlossen) {
        if (a.empty() || a.front() != '/') continue;
        if (auto n = Pfad::Normalisieren(a)) ausgeschlossen_.push_back(std::move(*n));
    }
    if (!laufwerksWurzeln) {
        laufwerksWurzeln.emplace();
        for (const auto& m : mounts_) laufwerksWurzeln->push_back(m.Pfad);
    }
    for (auto& w : *laufwerksWurzeln) {
        if (w.empty() || w.front() != '/') continue;
        auto n = Pfad::Normalisieren(w);
        if (!n) continue;
        wurzelSchluessel_.insert(Text::Falten(*n));
        wurzeln_.push_back(std::move(*n));
    }
    heimTiefe_ = Pfad::Segmente(heim_).size();
    heimIstLaufwerk_ = heim_ == "/" || (!heim_.empty() && wurzelSchluessel_.count(Text::Falten(heim_)) > 0);

    // The protected places by identity; the first spelling of one place wins.
    if (!heim_.empty()) {
        OrteMerken(heim_);
        for (auto name : StandardOrdner) OrteMerken(Pfad::Verbinden(heim_, name));
        for (auto rel : Mediatheken) OrteMerken(Pfad::Verbinden(heim_, rel));
        for (const char* ordner : {"Library", "Library/Mobile Documents"}) {
            const std::string lib = Pfad::Verbinden(heim_, ordner);
            try {
                for (const auto& e : Plattform::Ordner::Eintraege(lib))
                    if (e.IstOrdner) OrteMerken(Pfad::Verbinden(lib, e.Name));
            } catch (const Fehler&) {
                // No such folder, or not readable: nothing in it to know.
            }
        }
    }
    OrteMerken("/");
    for (auto name : SystemOrdner)
        if (std::string p = "/" + std::string(name); IstSystemPfad(p)) OrteMerken(p);

    // An excluded folder is the folder its spelling leads to, a link in it followed: known
    // by identity, and by the paths it has as a protected place and as its real path. So
    // the walk and the roots, which judge a protected place met under another spelling by
    // its known path, find it excluded, and a note names it by that path (never by a link's
    // spelling, which may lie in a system folder).
    auto dazu = [this](std::string s) {
        if (std::find(ausgeschlossen_.begin(), ausgeschlossen_.end(), s) == ausgeschlossen_.end() &&
            std::find(ausgeschlossenEcht_.begin(), ausgeschlossenEcht_.end(), s) == ausgeschlossenEcht_.end())
            ausgeschlossenEcht_.push_back(std::move(s));
    };
    for (const auto& a : ausgeschlossen_) {
        struct stat st {};
        if (::stat(a.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::pair<int64_t, int64_t> kennung{static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino)};
        ausgeschlosseneOrte_.insert(kennung);
        auto echt = Plattform::Nativ::EchterPfad(a);
        if (!echt || !Pfad::IstNormal(*echt)) continue;
        dazu(*echt);
        dazu(MountSchreibweise(*echt));
        OrteMerken(*echt);
        if (auto ort = BekannterOrt(kennung.first, kennung.second)) dazu(*ort);
    }
}

void Schutzregeln::OrteMerken(const std::string& pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    orte_.emplace(std::make_pair(static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino)), pfad);
}

std::optional<std::string> Schutzregeln::BekannterOrt(int64_t geraet, int64_t inode) const {
    auto it = orte_.find({geraet, inode});
    if (it == orte_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Schutzregeln::EigentlicherPfad(std::string_view pfad) const {
    return EigentlicherPfad(pfad, false);
}

std::optional<std::string> Schutzregeln::EigentlicherPfad(std::string_view pfad, bool elternOhneLink) const {
    if (!Pfad::IstNormal(pfad) || pfad == "/") return std::nullopt;
    auto eltern = Pfad::Eltern(pfad);
    if (!eltern) return std::nullopt;
    // A normal path without a link on the way resolves to itself.
    auto echt = elternOhneLink ? std::optional<std::string>(*eltern) : Plattform::Nativ::EchterPfad(std::string(*eltern));
    if (!echt) return std::nullopt;
    std::string r = MountSchreibweise(Pfad::Verbinden(*echt, Pfad::Name(pfad)));
    // The deepest folder on the way that is a protected place gives the spelling.
    for (std::optional<std::string> a = r; a; a = Pfad::Eltern(*a)) {
        struct stat st {};
        if (::lstat(a->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        auto ort = BekannterOrt(static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino));
        if (!ort) continue;
        std::string_view rest = std::string_view(r).substr(a->size());
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        return rest.empty() ? *ort : Pfad::Verbinden(*ort, rest);
    }
    return r;
}

std::string Schutzregeln::MountSchreibweise(std::string_view echt) const {
    if (auto anders = Plattform::Mounts::AndereSchreibweise(mounts_, echt)) return std::move(*anders);
    return std::string(echt);
}

bool Schutzregeln::IstSystemLaufwerk(std::string_view ordner) const {
    if (ordner == "/") return true;
    std::string w(ordner);
    {
        std::lock_guard lock(systemCache_->sperre);
        if (auto it = systemCache_->laufwerke.find(w); it != systemCache_->laufwerke.end()) return it->second;
    }
    bool ist = Plattform::LinuxLaufwerke::IstSystemLaufwerk(w);
    std::lock_guard lock(systemCache_->sperre);
    systemCache_->laufwerke[w] = ist;
    return ist;
}

bool Schutzregeln::AufSystemLaufwerkGesperrt(std::string_view p, bool direktInWurzel) const {
    // A drive other than "/" (whose system folders have their own rule): the deepest
    // mount point p lies below, not the home itself.
    const std::string* laufwerk = nullptr;
    for (const auto& w : wurzeln_)
        if (w != "/" && w != heim_ && Pfad::IstUnterhalb(p, w) && (!laufwerk || w.size() > laufwerk->size()))
            laufwerk = &w;
    if (!laufwerk) return false;
    std::string_view rest = p.substr(laufwerk->size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    const bool direkt = rest.find('/') == std::string_view::npos;
    if (!(direkt && direktInWurzel) && !IstSystemPfad("/" + std::string(rest))) return false;
    return IstSystemLaufwerk(*laufwerk);
}

bool Schutzregeln::IstUnter(std::string_view pfad, std::string_view basis) {
    auto pruefe = [](std::string_view p, std::string_view b) {
        if (p.size() < b.size() || p.compare(0, b.size(), b) != 0) return false;
        if (p.size() == b.size()) return true;
        return p[b.size()] == '/' || (!b.empty() && b.back() == '/');
    };
    if (Text::NurAscii(pfad) && Text::NurAscii(basis)) {
        if (pfad.size() < basis.size()) return false;
        if (!Text::GleichOhneFall(pfad.substr(0, basis.size()), basis)) return false;
        if (pfad.size() == basis.size()) return true;
        return pfad[basis.size()] == '/' || (!basis.empty() && basis.back() == '/');
    }
    // Folding never makes or removes a "/", so the test holds on the folded texts.
    return pruefe(Text::Falten(pfad), Text::Falten(basis));
}

std::optional<std::string> Schutzregeln::ImHeim(std::string_view pfad) const {
    if (heim_.empty() || !Pfad::IstNormal(pfad) || !IstUnter(pfad, heim_)) return std::nullopt;
    // Skip as many segments of pfad as the home folder has (byte lengths may differ after
    // case folding, segment counts do not).
    size_t i = 0;
    for (size_t k = 0; k < heimTiefe_; ++k) {
        i = pfad.find('/', i + 1);
        if (i == std::string_view::npos) return std::string();
    }
    if (i + 1 >= pfad.size()) return std::string();
    return std::string(pfad.substr(i + 1));
}

bool Schutzregeln::IstAusgeschlossen(std::string_view pfad) const {
    if (!Pfad::IstNormal(pfad)) return true;
    for (const auto* liste : {&ausgeschlossen_, &ausgeschlossenEcht_})
        for (const auto& a : *liste)
            if (IstUnter(pfad, a)) return true;
    return false;
}

bool Schutzregeln::IstAusgeschlossenerOrt(int64_t geraet, int64_t inode) const {
    return ausgeschlosseneOrte_.contains({geraet, inode});
}

bool Schutzregeln::HaeltAusgeschlossenes(std::string_view ordner) const {
    for (const auto* liste : {&ausgeschlossen_, &ausgeschlossenEcht_})
        for (const auto& a : *liste)
            if (IstUnter(a, ordner)) return true;
    return false;
}

bool Schutzregeln::ImAusgeschlossenenOrt(std::string_view pfad, bool elternOhneLink) const {
    if (IstAusgeschlossen(pfad)) return true;
    if (ausgeschlosseneOrte_.empty() || pfad == "/") return false;
    // The item itself is not followed (a link is only a link); the folders above it are
    // resolved, then each is asked what it is.
    auto eltern = Pfad::Eltern(pfad);
    auto echt = !eltern ? std::nullopt : elternOhneLink ? eltern : Plattform::Nativ::EchterPfad(*eltern);
    if (!echt) return false;
    for (std::optional<std::string> a = Pfad::Verbinden(*echt, Pfad::Name(pfad)); a; a = Pfad::Eltern(*a)) {
        struct stat st {};
        if (::lstat(a->c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            IstAusgeschlossenerOrt(static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino)))
            return true;
    }
    return false;
}

bool Schutzregeln::IstSystemPfad(std::string_view pfad) {
    if (pfad.empty() || pfad.front() != '/') return false;
    for (auto eltern : LaufwerksEltern)
        if (IstUnter(pfad, eltern)) return false;
    size_t j = pfad.find('/', 1);
    std::string_view erstes = pfad.substr(1, j == std::string_view::npos ? std::string_view::npos : j - 1);
    if (erstes.empty()) return false;
    for (auto name : SystemOrdner) {
        if (name == "Volumes" || name == "home" || name == "net") continue;
        if (Gleich(name, erstes)) return true;
    }
    return false;
}

bool Schutzregeln::IstLaufwerk(std::string_view pfad) const {
    if (InTabelle(LaufwerksEltern, pfad)) return true;
    return wurzelSchluessel_.count(Text::Falten(pfad)) > 0;
}

bool Schutzregeln::SystemGesperrt(std::string_view pfad, bool imHeim) const {
    // A home of "/" or of a drive root holds the system folders: being in it exempts nothing.
    return IstSystemPfad(pfad) && (!imHeim || heimIstLaufwerk_);
}

bool Schutzregeln::LibraryGesperrt(std::string_view rel) {
    if (!IstUnter(rel, "Library")) return false;
    auto t = Pfad::Teile(rel);
    if (t.size() == 1) return false;
    if (Gleich(t[1], "CloudStorage")) return false;
    if (!Gleich(t[1], "Mobile Documents")) return true;
    if (t.size() <= 3) return false;
    if (Gleich(t[2], "com~apple~CloudDocs")) return false;
    return !Gleich(t[3], "Documents");
}

bool Schutzregeln::DateienErlaubt(std::string_view ordner) const {
    if (!Pfad::IstNormal(ordner)) return false;
    auto rel = ImHeim(ordner);
    // The root of the system holds no files of the user (unless it is the home itself).
    if (!rel) return ordner != "/" && !IstSystemPfad(ordner);
    if (SystemGesperrt(ordner, true)) return false;
    if (Gleich(*rel, "Library") || Gleich(*rel, "Library/CloudStorage") || Gleich(*rel, "Library/Mobile Documents"))
        return false;
    auto t = Pfad::Teile(*rel);
    if (t.size() == 3 && IstUnter(*rel, "Library/Mobile Documents") && !Gleich(t[2], "com~apple~CloudDocs"))
        return false;
    return !LibraryGesperrt(*rel);
}

std::optional<std::string> Schutzregeln::WurzelSperre(std::string_view pfad) const {
    if (!Pfad::IstNormal(pfad)) return Grund("kein gültiger Pfad");
    auto rel = ImHeim(pfad);
    if (SystemGesperrt(pfad, rel.has_value())) return Grund("Systemordner");
    if (!rel && AufSystemLaufwerkGesperrt(pfad, false)) return Grund("Systemordner");
    if (ImAusgeschlossenenOrt(pfad)) return Grund("ausgeschlossen");
    if (rel && !rel->empty() && LibraryGesperrt(*rel)) return Grund("Library");
    if (ProjektOrdner(pfad) || ImProjekt(pfad)) return Grund("Entwicklungsprojekt");
    // A chosen folder inside a place the walk never enters is refused like that place.
    auto segmente = Pfad::Segmente(pfad);
    if (rel) {
        if (!rel->empty())
            for (auto teil : Pfad::Teile(*rel))
                if (Versteckt(teil)) return Grund("versteckt");
    } else {
        for (auto s : segmente)
            if (Versteckt(s)) return Grund("versteckt");
    }
    for (auto s : segmente)
        if (Geschuetzte().count(s) > 0) return Grund("geschützt");
    for (auto s : segmente)
        if (Plattform::Pakete::IstPaketEndung(s)) return Grund("Paket");
    if (rel && !rel->empty() && InMediathek(*rel)) return Grund("Mediathek");
    return std::nullopt;
}

std::optional<std::string> Schutzregeln::OrdnerSperre(std::string_view pfad, std::string_view name, bool istPaket,
                                                      bool elternIstSystemWurzel) const {
    if (!Pfad::IstNormal(pfad)) return Grund("kein gültiger Pfad");
    if (Versteckt(name)) return Grund("versteckt");
    if (Geschuetzte().count(name) > 0) return Grund("geschützt");
    if (istPaket || Plattform::Pakete::IstPaketEndung(name)) return Grund("Paket");
    if (elternIstSystemWurzel && InTabelle(SystemOrdner, name)) return Grund("System");
    auto rel = ImHeim(pfad);
    if (SystemGesperrt(pfad, rel.has_value())) return Grund("System");
    if (IstAusgeschlossen(pfad)) return Grund("ausgeschlossen");
    if (!rel) return std::nullopt;
    if (InMediathek(*rel)) return Grund("Mediathek");
    if (LibraryGesperrt(*rel)) return Grund("Library");
    return std::nullopt;
}

std::optional<std::string> Schutzregeln::Verbot(std::string_view p, bool cacheBereich) const {
    return Verbot(p, cacheBereich, Zugabe{});
}

std::optional<std::string> Schutzregeln::Verbot(std::string_view p, bool cacheBereich, const Zugabe& zugabe) const {
    const bool ausgeschlossen = Pfad::IstNormal(p) && ImAusgeschlossenenOrt(p, zugabe.ElternOhneLink);
    if (auto grund = VerbotNachText(p, cacheBereich, ausgeschlossen, zugabe.Ordner)) return grund;
    // The same item under the spelling of the place it is.
    auto eigentlich = EigentlicherPfad(p, zugabe.ElternOhneLink);
    if (eigentlich && *eigentlich != p)
        if (auto grund = VerbotNachText(*eigentlich, cacheBereich, ausgeschlossen, zugabe.Ordner)) return grund;
    // A folder holding an excluded folder would take it along.
    if (HaeltAusgeschlossenes(p) || (eigentlich && HaeltAusgeschlossenes(*eigentlich))) return Grund("ausgeschlossen");
    return std::nullopt;
}

std::optional<std::string> Schutzregeln::VerbotNachText(std::string_view p, bool cacheBereich,
                                                        bool ausgeschlossenerOrt,
                                                        Plattform::Ordnergedaechtnis* ordner) const {
    // Only the normal form is judged: "//", "." and ".." could spell a path round every rule.
    if (!Pfad::IstNormal(p)) return Grund("kein gültiger Pfad");
    if (p == "/" || Zeichen(p) < 4 || IstLaufwerk(p)) return Grund("Laufwerk");
    auto rel = ImHeim(p);
    if (SystemGesperrt(p, rel.has_value())) return Grund("Systemordner");
    if (!rel && AufSystemLaufwerkGesperrt(p, true)) return Grund("Systemordner");
    if (ausgeschlossenerOrt || IstAusgeschlossen(p)) return Grund("ausgeschlossen");

    auto segmente = Pfad::Segmente(p);
    for (size_t i = 0; i < segmente.size(); ++i) {
        auto s = segmente[i];
        if (Plattform::Pakete::IstPaketEndung(s)) {
            if (i + 1 < segmente.size()) return Grund("Programm oder Paket");
            bool frei = IstFlacherInstaller(p) || (cacheBereich && IstKennungsOrdner(p, s));
            if (!frei) return Grund("Programm oder Paket");
        }
        if (Geschuetzte().count(s) > 0) return Grund("geschützt");
        if (TimeMachineNamen().count(s) > 0) return Grund("Time Machine");
    }

    if (!rel) {
        for (auto s : segmente)
            if (Versteckt(s)) return Grund("versteckt");
        if (ImProjekt(p, ordner)) return Grund("Entwicklungsprojekt");
        return std::nullopt;
    }
    if (rel->empty()) return Grund("Heimordner");
    for (auto eintrag : Mediatheken)
        if (IstUnter(*rel, eintrag) || IstUnter(eintrag, *rel)) return Grund("Mediathek");
    auto teile = Pfad::Teile(*rel);
    for (auto t : teile)
        if (Versteckt(t)) return Grund("versteckt");
    if (ImProjekt(p, ordner)) return Grund("Entwicklungsprojekt");
    if (IstUnter(*rel, "Library")) {
        if (cacheBereich) {
            if (IstErlaubterCacheOrt(*rel) || IstWebCacheOrt(*rel, p)) return std::nullopt;
            return Grund("Library");
        }
        if (!LibraryGesperrt(*rel) && teile.size() > 3) return std::nullopt;
        return Grund("Library");
    }
    if (teile.size() > 1) return std::nullopt;
    if (InTabelle(StandardOrdner, *rel)) return Grund("Standardordner");
    return std::nullopt;
}

std::optional<std::string> Schutzregeln::ProjektMerkmal(const std::vector<std::string>& namen) {
    for (const auto& n : namen)
        if (IstProjektMerkmal(n)) return n;
    return std::nullopt;
}

bool Schutzregeln::IstProjektMerkmal(std::string_view n) {
    if (Merkmale().count(n) > 0) return true;
    // The ending must be preceded by something.
    size_t punkt = n.rfind('.');
    return punkt != std::string_view::npos && punkt > 0 && Endungen().count(n.substr(punkt)) > 0;
}

bool Schutzregeln::MerkmalZaehlt(std::string_view ordner) const {
    std::string_view p = ordner;
    if (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    if (Zeichen(p) < 4 || p.find_first_not_of('/') == std::string_view::npos) return false;
    // The top folders of drives: the drive parents, the folders directly in them, and
    // every drive mounted below them (exactly, as the mount table spells them).
    for (auto eltern : LaufwerksEltern) {
        if (p == eltern) return false;
        auto oben = Pfad::Eltern(p);
        if (oben && *oben == eltern) return false;
        if (Pfad::IstUnterhalb(p, eltern) && wurzelSchluessel_.count(Text::Falten(p)) > 0) return false;
    }
    auto rel = ImHeim(p);
    if (!rel) return true;
    if (rel->empty()) return false;
    auto t = Pfad::Teile(*rel);
    if (t.size() == 1) {
        auto n = t[0];
        if (InTabelle(StandardOrdner, n) || n == "Dropbox" || n == "Google Drive" || n == "Box" ||
            Text::BeginntOhneFall(n, "OneDrive"))
            return false;
        return true;
    }
    if (Gleich(t[0], "Library")) {
        if (t.size() > 4) return true;
        if (t.size() == 3 && (Gleich(t[1], "CloudStorage") || Gleich(t[1], "Mobile Documents"))) return false;
        if (t.size() == 4 && Gleich(t[1], "Mobile Documents") && Gleich(t[3], "Documents")) return false;
        return true;
    }
    return true;
}

bool Schutzregeln::ProjektOrdner(std::string_view ordner, const std::vector<std::string>& namen) const {
    return MerkmalZaehlt(ordner) && ProjektMerkmal(namen).has_value();
}

bool Schutzregeln::ProjektOrdner(std::string_view ordner) const {
    if (!MerkmalZaehlt(ordner)) return false;
    auto namen = Auflisten(std::string(ordner));
    return namen && ProjektMerkmal(*namen).has_value();
}

bool Schutzregeln::ImProjekt(std::string_view pfad) const { return ImProjekt(pfad, nullptr); }

bool Schutzregeln::ImProjekt(std::string_view pfad, Plattform::Ordnergedaechtnis* ordner) const {
    std::string p(pfad);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    for (auto eltern = Pfad::Eltern(p); eltern; eltern = Pfad::Eltern(*eltern)) {
        if (!heim_.empty() && Gleich(*eltern, heim_)) return false;
        if (!ordner) {
            if (ProjektOrdner(*eltern)) return true;
        } else if (MerkmalZaehlt(*eltern) && ordner->Haelt(*eltern).value_or(false)) {
            return true;
        }
    }
    return false;
}

bool Schutzregeln::IstErlaubterCacheOrt(std::string_view rel) {
    if (InTabelle(EntwicklerCaches, rel)) return true;
    size_t k = rel.rfind('/');
    std::string_view letztes = k == std::string_view::npos ? rel : rel.substr(k + 1);
    std::string_view eltern = k == std::string_view::npos ? std::string_view() : rel.substr(0, k);
    if (Text::BeginntOhneFall(letztes, "com.apple.") || Versteckt(letztes)) return false;
    if (Gleich(eltern, "Library/Application Support/MobileSync/Backup")) return true;
    if (Gleich(eltern, "Library/Application Support")) return SiehtAusWieKennung(letztes);
    for (auto ort : CacheOrte) {
        if (!Gleich(eltern, ort)) continue;
        if (ort == "Library/Caches" || ort == "Library/Logs") return true;
        return SiehtAusWieKennung(letztes);
    }
    return false;
}

bool Schutzregeln::IstWebCacheOrt(std::string_view rel, std::string_view pfad) {
    auto t = Pfad::Teile(rel);
    if (t.size() != 4 || !Gleich(t[0], "Library") || !Gleich(t[1], "Application Support")) return false;
    if (Text::BeginntOhneFall(t[2], "com.apple.") || Versteckt(t[2])) return false;
    bool name = false;
    for (auto w : WebCacheNamen)
        if (t[3] == w) name = true;
    return name && IstWebCache(pfad);
}

bool Schutzregeln::IstWebCache(std::string_view pfad) {
    std::string p(pfad);
    std::string_view name = Pfad::Name(pfad);
    if (name == "Cache") return IstArt(Pfad::Verbinden(p, "Cache_Data"), S_IFDIR);
    if (name == "Code Cache")
        return IstArt(Pfad::Verbinden(p, "js"), S_IFDIR) || IstArt(Pfad::Verbinden(p, "wasm"), S_IFDIR);
    if (name == "GPUCache" || name == "DawnGraphiteCache" || name == "DawnWebGPUCache" || name == "GraphiteDawnCache")
        return IstArt(Pfad::Verbinden(p, "index"), S_IFREG);
    return false;
}

bool Schutzregeln::SiehtAusWieKennung(std::string_view name) {
    size_t teile = 0;
    size_t i = 0;
    for (;;) {
        size_t j = name.find('.', i);
        std::string_view teil = name.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (teil.empty()) return false;
        for (char c : teil) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
            if (!ok) return false;
        }
        ++teile;
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return teile >= 3;
}

bool Schutzregeln::IstKennungsOrdner(std::string_view pfad, std::string_view name) {
    if (!SiehtAusWieKennung(name)) return false;
    // Anything at Contents/Info.plist, or an answer other than "not there", counts as a
    // real bundle: in doubt the folder stays protected.
    std::string info = Pfad::Verbinden(Pfad::Verbinden(std::string(pfad), "Contents"), "Info.plist");
    struct stat st {};
    if (::lstat(info.c_str(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

bool Schutzregeln::IstFlacherInstaller(std::string_view pfad) {
    if (!Text::EndetOhneFall(pfad, ".pkg") && !Text::EndetOhneFall(pfad, ".mpkg")) return false;
    return IstArt(std::string(pfad), S_IFREG);
}

} // namespace Sortello::Kern
