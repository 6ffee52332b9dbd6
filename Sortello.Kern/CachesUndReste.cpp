// The second phase of a search: caches, logs, developer caches, leftovers of removed apps
// and old iPhone backups in the user's Library, and the bytes already in the Trash.
#include "Sortello.Kern/Suche.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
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
            namen = fs.Namen(ordner);
        } catch (const Abgebrochen&) {
            throw;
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

void Suche::CachesUndReste(Suchergebnis& ergebnis, std::stop_token stop) const {
    const std::string& heim = umgebung_.Heim;
    const std::string lib = Pfad::Verbinden(heim, "Library");
    if (IstOrdner(lib)) CachesUndResteIn(lib, ergebnis, stop);
    // 8. What the Trash already holds, also in a home without a Library.
    ergebnis.PapierkorbBytes = PapierkorbBytes(stop);
}

void Suche::CachesUndResteIn(const std::string& lib, Suchergebnis& ergebnis, std::stop_token stop) const {
    const std::string& heim = umgebung_.Heim;
    auto& liste = ergebnis.CachesUndReste;
    const std::size_t anfang = liste.size();
    // A candidate in an excluded folder, or holding one, is not even measured.
    auto messen = [&](const std::string& p) {
        if (regeln_->ImAusgeschlossenenOrt(p) || regeln_->HaeltAusgeschlossenes(p)) return Messung{};
        return Messen(p, stop);
    };
    auto anbieten = [&](const std::string& p, const char* kategorie, const std::string& name,
                        const std::optional<std::string>& grund, const Messung& m) {
        // A drive mounted at or inside it would go along into the Trash, and is not counted;
        // an excluded folder inside it would go along too.
        if (m.EnthaeltGeschuetztes) return;
        for (const auto& w : regeln_->LaufwerksWurzeln())
            if (Pfad::IstInnerhalb(w, p)) return;
        liste.push_back(Ordnerfund(p, kategorie, name, grund, m));
    };

    // 1. App caches.
    const std::string caches = Pfad::Verbinden(lib, "Caches");
    for (const auto& n : NamenOderLeer(caches, ergebnis)) {
        Pruefen(stop);
        if (VonApple(n)) continue;
        const std::string p = Pfad::Verbinden(caches, n);
        Messung m = messen(p);
        if (!m.Ok || m.Frei < kCacheMindestens) continue;
        const bool verwaist = Schutzregeln::SiehtAusWieKennung(n) && !Installiert(n);
        anbieten(p, kAppCaches, AppName(n), verwaist ? std::optional<std::string>("Programm nicht mehr installiert")
                                                     : std::nullopt, m);
    }

    // 2. Browser-engine caches inside apps' data.
    const std::string programmdaten = Pfad::Verbinden(lib, "Application Support");
    for (const auto& a : NamenOderLeer(programmdaten, ergebnis)) {
        Pruefen(stop);
        if (VonApple(a)) continue;
        for (const auto& w : Schutzregeln::WebCacheNamen) {
            const std::string p = Pfad::Verbinden(Pfad::Verbinden(programmdaten, a), w);
            if (!Schutzregeln::IstWebCache(p)) continue;
            Messung m = messen(p);
            if (m.Ok && m.Frei >= kCacheMindestens)
                anbieten(p, kAppCaches, AppName(a) + " · " + std::string(w), std::nullopt, m);
        }
    }

    // 3. Developer caches.
    for (const auto& e : Schutzregeln::EntwicklerCaches) {
        const std::string p = Pfad::Verbinden(heim, e);
        if (!IstOrdner(p)) continue;
        Messung m = messen(p);
        if (!m.Ok || m.Frei < kCacheMindestens) continue;
        const std::string letzter(Pfad::Name(p));
        std::string name = letzter == "DerivedData" ? "Xcode: Zwischendateien (DerivedData)"
                           : letzter == "Caches"    ? "Simulator: Caches"
                                                    : "Xcode: " + letzter;
        anbieten(p, kEntwicklerCaches, name, std::string("wird bei Bedarf neu erstellt"), m);
    }

    // 4. Logs and crash reports.
    const std::string logs = Pfad::Verbinden(lib, "Logs");
    for (const auto& n : NamenOderLeer(logs, ergebnis)) {
        const bool absturz = n == "DiagnosticReports";
        if (!absturz && VonApple(n)) continue;
        const std::string p = Pfad::Verbinden(logs, n);
        Messung m = messen(p);
        if (!m.Ok || m.Frei < kProtokollMindestens) continue;
        anbieten(p, kProtokolle, absturz ? std::string("Absturzberichte") : AppName(n), std::nullopt, m);
    }

    // 5. Leftovers of removed apps, untouched for a while.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kRestOrte{{
        {"Containers", "Container"},
        {"Application Support", "Programmdaten"},
        {"HTTPStorages", "Web-Speicher"},
        {"WebKit", "Web-Speicher"},
    }};
    const Zeitpunkt restGrenze = Zeit::MinusTage(Zeit::Jetzt(), kRestUnberuehrtTage);
    for (const auto& [ort, grund] : kRestOrte) {
        const std::string ordner = Pfad::Verbinden(lib, ort);
        for (const auto& n : NamenOderLeer(ordner, ergebnis)) {
            Pruefen(stop);
            if (!Schutzregeln::SiehtAusWieKennung(n)) continue;
            if (Text::BeginntOhneFall(n, "com.apple.")) continue;
            if (Installiert(n)) continue;
            const std::string p = Pfad::Verbinden(ordner, n);
            Messung m = messen(p);
            if (!m.Ok || m.Frei < kRestMindestens) continue;
            if (m.Zuletzt > restGrenze) continue;
            anbieten(p, kReste, n, std::string(grund), m);
        }
    }

    // 6. Leftovers of one app that add up to little are not worth offering.
    std::map<std::string, int64_t> proKennung;
    for (std::size_t i = anfang; i < liste.size(); ++i)
        if (liste[i]->Kategorie == kReste) proKennung[*liste[i]->Name] += liste[i]->Frei;
    std::erase_if(liste, [&](const FundPtr& f) {
        return f->Kategorie == kReste && proKennung[*f->Name] < kResteProKennung;
    });

    // 7. Old iPhone and iPad backups.
    const std::string backups = Pfad::Verbinden(programmdaten, "MobileSync/Backup");
    // A huge age setting saturates: then no backup is old enough.
    const Zeitpunkt backupGrenze = Zeit::MinusTage(Zeit::Jetzt(), einstellungen_.IphoneBackupAlterTage);
    for (const auto& n : NamenOderLeer(backups, ergebnis)) {
        if (n.front() == '.') continue;
        const std::string p = Pfad::Verbinden(backups, n);
        if (!IstOrdner(p) || regeln_->ImAusgeschlossenenOrt(p)) continue;
        BackupAngaben angaben = BackupInfo(p);
        Messung m = messen(p);
        if (!m.Ok) continue;
        const Zeitpunkt zuletzt = angaben.Datum.value_or(m.Zuletzt);
        if (zuletzt > backupGrenze) {
            ++ergebnis.NeuereBackups;
            continue;
        }
        anbieten(p, kBackups, angaben.Geraet.value_or("iPhone oder iPad"), "letzte Sicherung " + Format::Datum(zuletzt),
                 m);
    }

    // A find inside another offered find (an app's cache inside a leftover folder) would
    // count and move the same bytes twice: the outer one stands for both.
    std::vector<FundPtr> bleiben(liste.begin(), liste.begin() + static_cast<std::ptrdiff_t>(anfang));
    for (std::size_t i = anfang; i < liste.size(); ++i) {
        bool innen = false;
        for (std::size_t j = anfang; j < liste.size() && !innen; ++j)
            innen = (i != j && Pfad::IstUnterhalb(liste[i]->Pfad, liste[j]->Pfad)) ||
                    (j < i && liste[i]->Pfad == liste[j]->Pfad);
        if (!innen) bleiben.push_back(liste[i]);
    }
    liste = std::move(bleiben);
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
