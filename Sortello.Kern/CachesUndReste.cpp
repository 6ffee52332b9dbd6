// The second phase of a search: caches, logs, developer caches, leftovers of removed apps
// and old iPhone backups in the user's Library, and the bytes already in the Trash.
#include "Sortello.Kern/Suche.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Geduld.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace Sortello::Kern {

using Plattform::DateiArt;
using Plattform::DateiInfo;

namespace {

constexpr int64_t kCacheMindestens = 1'000'000;
constexpr int64_t kProtokollMindestens = 500'000;
constexpr int64_t kRestMindestens = 250'000;
constexpr int64_t kResteProKennung = 1'000'000;
constexpr int64_t kRestUnberuehrtTage = 30;

constexpr const char* kAppCaches = "App-Caches";
constexpr const char* kEntwicklerCaches = "Entwickler-Caches";
constexpr const char* kProtokolle = "Protokolle";
constexpr const char* kReste = "Reste entfernter Programme";
constexpr const char* kBackups = "Alte iPhone-Backups";

// Cache and log folders of the system or of this program, never offered.
constexpr std::array<std::string_view, 19> kAppleNamen{
    "CloudKit",   "FamilyCircle",      "GeoServices", "Metadata",        "PassKit",
    "com.apple.bird", "Sortello",      "FlinkwerkSortello", "AMSDataMigratorTool", "Animoji",
    "askpermissiond", "familycircled", "GameKit",     "icloudmailagent", "JetPackCache",
    "mbuseragent", "SiriTTS",          "ssu",         "TemporaryItems"};

void Pruefen(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
}

} // namespace

bool Suche::VonApple(const std::string& name) const {
    if (!name.empty() && name.front() == '.') return true;
    if (Text::BeginntOhneFall(name, "com.apple.")) return true;
    for (auto n : kAppleNamen)
        if (Text::GleichOhneFall(name, n)) return true;
    return umgebung_.Apps->SystemNamen().count(name) > 0;
}

std::vector<std::string> Suche::NamenOderLeer(const std::string& ordner, Suchergebnis& ergebnis) const {
    if (!IstOrdner(ordner)) return {};
    try {
        return umgebung_.Dateien->Namen(ordner);
    } catch (const Abgebrochen&) {
        throw;
    } catch (const ZuVieleOffen&) {
        throw;  // no descriptor left says nothing about access: the search ends with the error, as the walk does
    } catch (const Fehler&) {
        ergebnis.OhneZugriff.push_back(ordner);
        return {};
    }
}

bool Suche::Installiert(const std::string& kennung) const {
    auto& apps = *umgebung_.Apps;
    if (apps.HerstellerInstalliert(kennung)) return true;
    // com.foo.app.agent counts as installed when an app is registered for com.foo.app: the
    // identifier and each shorter start of at least three parts are asked.
    for (std::string_view anfang = kennung; std::count(anfang.begin(), anfang.end(), '.') >= 2;
         anfang = anfang.substr(0, anfang.rfind('.')))
        if (!apps.Pfade(std::string(anfang)).empty()) return true;
    return false;
}

std::string Suche::AppName(const std::string& name) const {
    if (!Schutzregeln::SiehtAusWieKennung(name)) return name;
    return umgebung_.Apps->Name(name).value_or(name);
}

FundPtr Suche::Ordnerfund(const std::string& pfad, const std::string& kategorie, const std::string& name,
                          const std::optional<std::string>& grund, const Messung& messung) const {
    auto fund = std::make_shared<Fund>();
    fund->Pfad = pfad;
    fund->Frei = messung.Frei;
    fund->Groesse = messung.Groesse;
    fund->Anzahl = static_cast<int32_t>(std::min<int64_t>(messung.Anzahl, std::numeric_limits<int32_t>::max()));
    fund->IstOrdner = messung.IstOrdner;
    fund->Geaendert = messung.Zuletzt;
    fund->GeaendertGenau = messung.GeaendertGenau;
    fund->StatusGeaendert = messung.StatusGeaendert;
    fund->Laufwerk = "/";
    fund->Kategorie = kategorie;
    fund->Name = name;
    fund->Grund = grund;
    auto eltern = Pfad::Eltern(pfad);
    fund->Ort = eltern ? regeln_->ImHeim(*eltern).value_or("") : "";
    // Its identity and its folder's, so the clean-up can tell a swapped folder on the way.
    DateiInfo info, elternInfo;
    if (umgebung_.Dateien->Erreichen(pfad, info, elternInfo) == Plattform::IDateiSystem::Weg::Erreicht) {
        fund->Geraet = info.Geraet;
        fund->Inode = info.Inode;
        fund->ElternGeraet = elternInfo.Geraet;
        fund->ElternInode = elternInfo.Inode;
    }
    return fund;
}

Messung Suche::Messen(const std::string& pfad, std::stop_token stop) const {
    std::set<std::pair<int64_t, int64_t>> verlinkt;
    return Messen(pfad, stop, verlinkt);
}

Messung Suche::Messen(const std::string& pfad, std::stop_token stop,
                      std::set<std::pair<int64_t, int64_t>>& verlinkt) const {
    const auto& fs = *umgebung_.Dateien;
    DateiInfo info;
    if (!fs.Info(pfad, info)) return {};
    // A mount point or an excluded folder may be measured, never offered.
    auto gesperrt = [this](const DateiInfo& i) {
        return i.IstMountWurzel || (i.Inode != 0 && regeln_->IstAusgeschlossenerOrt(i.Geraet, i.Inode));
    };
    if (info.Art == DateiArt::Datei) {
        Messung m{true, info.Frei(), info.Groesse, 1, false, info.Geaendert, info.GeaendertGenau,
                  info.StatusGeaendert};
        m.EnthaeltGeschuetztes = info.IstMountWurzel;
        return m;
    }
    if (info.Art != DateiArt::Ordner) return {};

    const int64_t geraet = info.Geraet;
    Messung m{true, 0, 0, 0, true, info.Geaendert};
    m.EnthaeltGeschuetztes = gesperrt(info);
    std::optional<Zeitpunkt> neueste;
    std::vector<std::string> stapel{pfad};
    std::string p;  // reused for every entry
    DateiInfo e;
    while (!stapel.empty()) {
        Pruefen(stop);
        std::string ordner = std::move(stapel.back());
        stapel.pop_back();
        std::vector<std::string> namen;
        try {
            // Descriptors held elsewhere for a moment are waited for.
            namen = MitGeduld([&] { return fs.Namen(ordner); }, stop);
        } catch (const Abgebrochen&) {
            throw;
        } catch (const ZuVieleOffen&) {
            throw;  // a total without this folder would be too small, unsaid
        } catch (const Fehler&) {
            if (ordner == pfad) return {};
            continue;  // an unreadable subfolder is left out of the totals
        }
        p.assign(ordner);
        if (p.back() != '/') p.push_back('/');
        const std::size_t basis = p.size();
        for (const auto& name : namen) {
            p.resize(basis);
            p.append(name);
            if (!fs.Info(p, e)) continue;
            if (e.Art == DateiArt::Ordner) {
                // Another drive's files are not counted, an excluded folder's are not looked at.
                if ((geraet != 0 && e.Geraet != geraet) || gesperrt(e))
                    m.EnthaeltGeschuetztes = true;
                else
                    stapel.push_back(p);
            } else if (e.Art == DateiArt::Datei) {
                if (e.IstMountWurzel) {
                    m.EnthaeltGeschuetztes = true;  // a file mounted over one of the folder's
                    continue;
                }
                if (e.NurOnline) continue;
                if (e.Links >= 2 && !verlinkt.emplace(e.Geraet, e.Inode).second) continue;
                m.Frei += e.Frei();
                m.Groesse += e.Groesse;
                m.Anzahl += 1;
                if (!neueste || e.Geaendert > *neueste) neueste = e.Geaendert;
            }
        }
    }
    if (neueste) m.Zuletzt = *neueste;
    return m;
}

class Suche::CachesLauf {
public:
    CachesLauf(const Suche& suche, const std::string& lib, Suchergebnis& ergebnis, std::stop_token stop)
        : s_(suche), lib_(lib), programmdaten_(Pfad::Verbinden(lib, "Application Support")), ergebnis_(ergebnis),
          liste_(ergebnis.CachesUndReste), anfang_(liste_.size()), stop_(std::move(stop)) {}

    void AppCaches();
    void WebCaches();
    void EntwicklerCaches();
    void Protokolle();
    void Reste();
    void WenigeResteWeg();
    void Backups();
    void InnereWeg();

private:
    // A candidate in an excluded folder, or holding one, is not even measured.
    Messung Messen(const std::string& p) const {
        if (s_.regeln_->ImAusgeschlossenenOrt(p) || s_.regeln_->HaeltAusgeschlossenes(p)) return Messung{};
        return s_.Messen(p, stop_);
    }
    void Anbieten(const std::string& p, const char* kategorie, const std::string& name,
                  const std::optional<std::string>& grund, const Messung& m) {
        // A drive mounted at or inside it would go along into the Trash, and is not counted;
        // an excluded folder inside it would go along too.
        if (m.EnthaeltGeschuetztes) return;
        for (const auto& w : s_.regeln_->LaufwerksWurzeln())
            if (Pfad::IstInnerhalb(w, p)) return;
        liste_.push_back(s_.Ordnerfund(p, kategorie, name, grund, m));
    }
    // Descriptors held elsewhere for a moment are waited for.
    std::vector<std::string> Namen(const std::string& ordner) const {
        return MitGeduld([&] { return s_.NamenOderLeer(ordner, ergebnis_); }, stop_);
    }

    const Suche& s_;
    const std::string& lib_;
    const std::string programmdaten_;
    Suchergebnis& ergebnis_;
    std::vector<FundPtr>& liste_;
    const std::size_t anfang_;
    std::stop_token stop_;
};

void Suche::CachesLauf::AppCaches() {
    const std::string caches = Pfad::Verbinden(lib_, "Caches");
    for (const auto& n : Namen(caches)) {
        Pruefen(stop_);
        if (s_.VonApple(n)) continue;
        const std::string p = Pfad::Verbinden(caches, n);
        Messung m = Messen(p);
        if (!m.Ok || m.Frei < kCacheMindestens) continue;
        const bool verwaist = Schutzregeln::SiehtAusWieKennung(n) && !s_.Installiert(n);
        Anbieten(p, kAppCaches, s_.AppName(n),
                 verwaist ? std::optional<std::string>("Programm nicht mehr installiert") : std::nullopt, m);
    }
}

// Browser-engine caches inside apps' data.
void Suche::CachesLauf::WebCaches() {
    for (const auto& a : Namen(programmdaten_)) {
        Pruefen(stop_);
        if (s_.VonApple(a)) continue;
        for (const auto& w : Schutzregeln::WebCacheNamen) {
            const std::string p = Pfad::Verbinden(Pfad::Verbinden(programmdaten_, a), w);
            if (!Schutzregeln::IstWebCache(p)) continue;
            Messung m = Messen(p);
            if (m.Ok && m.Frei >= kCacheMindestens)
                Anbieten(p, kAppCaches, s_.AppName(a) + " · " + std::string(w), std::nullopt, m);
        }
    }
}

void Suche::CachesLauf::EntwicklerCaches() {
    for (const auto& e : Schutzregeln::EntwicklerCaches) {
        const std::string p = Pfad::Verbinden(s_.umgebung_.Heim, e);
        if (!s_.IstOrdner(p)) continue;
        Messung m = Messen(p);
        if (!m.Ok || m.Frei < kCacheMindestens) continue;
        const std::string letzter(Pfad::Name(p));
        std::string name = letzter == "DerivedData" ? "Xcode: Zwischendateien (DerivedData)"
                           : letzter == "Caches"    ? "Simulator: Caches"
                                                    : "Xcode: " + letzter;
        Anbieten(p, kEntwicklerCaches, name, std::string("wird bei Bedarf neu erstellt"), m);
    }
}

// Logs and crash reports.
void Suche::CachesLauf::Protokolle() {
    const std::string logs = Pfad::Verbinden(lib_, "Logs");
    for (const auto& n : Namen(logs)) {
        const bool absturz = n == "DiagnosticReports";
        if (!absturz && s_.VonApple(n)) continue;
        const std::string p = Pfad::Verbinden(logs, n);
        Messung m = Messen(p);
        if (!m.Ok || m.Frei < kProtokollMindestens) continue;
        Anbieten(p, kProtokolle, absturz ? std::string("Absturzberichte") : s_.AppName(n), std::nullopt, m);
    }
}

// Leftovers of removed apps, untouched for a while.
void Suche::CachesLauf::Reste() {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kRestOrte{{
        {"Containers", "Container"},
        {"Application Support", "Programmdaten"},
        {"HTTPStorages", "Web-Speicher"},
        {"WebKit", "Web-Speicher"},
    }};
    const Zeitpunkt grenze = Zeit::MinusTage(Zeit::Jetzt(), kRestUnberuehrtTage);
    for (const auto& [ort, grund] : kRestOrte) {
        const std::string ordner = Pfad::Verbinden(lib_, ort);
        for (const auto& n : Namen(ordner)) {
            Pruefen(stop_);
            if (!Schutzregeln::SiehtAusWieKennung(n)) continue;
            if (Text::BeginntOhneFall(n, "com.apple.")) continue;
            if (s_.Installiert(n)) continue;
            const std::string p = Pfad::Verbinden(ordner, n);
            Messung m = Messen(p);
            if (!m.Ok || m.Frei < kRestMindestens) continue;
            if (m.Zuletzt > grenze) continue;
            Anbieten(p, kReste, n, std::string(grund), m);
        }
    }
}

// Leftovers of one app that add up to little are not worth offering.
void Suche::CachesLauf::WenigeResteWeg() {
    std::map<std::string, int64_t> proKennung;
    for (std::size_t i = anfang_; i < liste_.size(); ++i)
        if (liste_[i]->Kategorie == kReste) proKennung[*liste_[i]->Name] += liste_[i]->Frei;
    std::erase_if(liste_, [&](const FundPtr& f) {
        return f->Kategorie == kReste && proKennung[*f->Name] < kResteProKennung;
    });
}

// Old iPhone and iPad backups.
void Suche::CachesLauf::Backups() {
    const std::string backups = Pfad::Verbinden(programmdaten_, "MobileSync/Backup");
    // A huge age setting saturates: then no backup is old enough.
    const Zeitpunkt grenze = Zeit::MinusTage(Zeit::Jetzt(), s_.einstellungen_.IphoneBackupAlterTage);
    for (const auto& n : Namen(backups)) {
        if (n.front() == '.') continue;
        const std::string p = Pfad::Verbinden(backups, n);
        if (!s_.IstOrdner(p) || s_.regeln_->ImAusgeschlossenenOrt(p)) continue;
        BackupAngaben angaben = BackupInfo(p);
        Messung m = Messen(p);
        if (!m.Ok) continue;
        const Zeitpunkt zuletzt = angaben.Datum.value_or(m.Zuletzt);
        if (zuletzt > grenze) {
            ++ergebnis_.NeuereBackups;
            continue;
        }
        Anbieten(p, kBackups, angaben.Geraet.value_or("iPhone oder iPad"), "letzte Sicherung " + Format::Datum(zuletzt),
                 m);
    }
}

// A find inside another offered find (an app's cache inside a leftover folder) would count
// and move the same bytes twice: the outer one stands for both.
void Suche::CachesLauf::InnereWeg() {
    std::vector<FundPtr> bleiben(liste_.begin(), liste_.begin() + static_cast<std::ptrdiff_t>(anfang_));
    for (std::size_t i = anfang_; i < liste_.size(); ++i) {
        bool innen = false;
        for (std::size_t j = anfang_; j < liste_.size() && !innen; ++j)
            innen = (i != j && Pfad::IstUnterhalb(liste_[i]->Pfad, liste_[j]->Pfad)) ||
                    (j < i && liste_[i]->Pfad == liste_[j]->Pfad);
        if (!innen) bleiben.push_back(liste_[i]);
    }
    liste_ = std::move(bleiben);
}

void Suche::CachesUndReste(Suchergebnis& ergebnis, std::stop_token stop) const {
    const std::string lib = Pfad::Verbinden(umgebung_.Heim, "Library");
    if (IstOrdner(lib)) {
        CachesLauf lauf(*this, lib, ergebnis, stop);
        lauf.AppCaches();
        lauf.WebCaches();
        lauf.EntwicklerCaches();
        lauf.Protokolle();
        lauf.Reste();
        lauf.WenigeResteWeg();
        lauf.Backups();
        lauf.InnereWeg();
    }
    // What the Trash already holds, also in a home without a Library.
    ergebnis.PapierkorbBytes = PapierkorbBytes(stop);
}

std::string Suche::PapierkorbDateien() {
    return Pfad::Verbinden(Plattform::FreedesktopPapierkorb::HeimPapierkorbAusUmgebung(), "files");
}

std::vector<std::string> Suche::PapierkorbOrdner(const std::vector<std::string>& laufwerke) {
    std::vector<std::string> ordner{PapierkorbDateien()};
    const uid_t uid = ::getuid();
    const std::string uidText = std::to_string(uid);
    // Only what the Trash itself would use: a real folder, never reached through a link.
    auto echterOrdner = [](const std::string& p, struct stat& st) {
        return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    for (const auto& top : laufwerke) {
        if (top.empty() || top == "/") continue;
        struct stat st {};
        const std::string gemeinsam = Pfad::Verbinden(top, ".Trash");
        const std::string darin = Pfad::Verbinden(gemeinsam, uidText);
        if (echterOrdner(gemeinsam, st) && (st.st_mode & S_ISVTX) && echterOrdner(darin, st) && st.st_uid == uid)
            ordner.push_back(Pfad::Verbinden(darin, "files"));
        const std::string eigener = Pfad::Verbinden(top, ".Trash-" + uidText);
        if (echterOrdner(eigener, st) && st.st_uid == uid) ordner.push_back(Pfad::Verbinden(eigener, "files"));
    }
    return ordner;
}

int64_t Suche::PapierkorbBytes(std::stop_token stop) const {
    int64_t bytes = 0;
    std::set<std::pair<int64_t, int64_t>> ordner, verlinkt;
    for (const auto& p : PapierkorbOrdner(laufwerke_)) {
        DateiInfo info;
        if (!umgebung_.Dateien->Info(p, info) || info.Art != DateiArt::Ordner) continue;
        if (info.Inode != 0 && !ordner.emplace(info.Geraet, info.Inode).second) continue;
        Messung m = Messen(p, stop, verlinkt);
        if (m.Ok) bytes += m.Frei;
    }
    return bytes;
}

} // namespace Sortello::Kern
