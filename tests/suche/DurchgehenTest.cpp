// The walk's rules, on an in-memory file system that can also report what Linux cannot
// (clones, dataless items, date added, packages, the file-provider attribute). Every case runs
// twice: with folders read ahead on helper threads, and with each folder read at its turn.
#include "suche/SucheHilfen.h"

#include "Sortello.Kern/Fehler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <stop_token>

namespace {

using namespace Sortello::Kern;
using Plattform::DateiArt;
using Plattform::DateiInfo;
using SortelloTest::Gemeinsam::FakeDateiSystem;

const std::string kHeim = "/Users/ana";

bool Enthaelt(const std::vector<FundPtr>& liste, const std::string& pfad) {
    return std::any_of(liste.begin(), liste.end(), [&](const FundPtr& f) { return f->Pfad == pfad; });
}

FundPtr Finde(const std::vector<FundPtr>& liste, const std::string& pfad) {
    for (const auto& f : liste)
        if (f->Pfad == pfad) return f;
    return nullptr;
}

class Durchgehen : public SortelloTest::MitFakeDateien, public ::testing::WithParamInterface<bool> {
protected:
    Einstellungen einstellungen;
    Suchergebnis ergebnis;
    std::vector<FundPtr> kandidaten;
    int64_t dateien = 0, bytes = 0;

    void SetUp() override {
        fs->Ordner(kHeim);
        fs->Vorauslesen(GetParam());
    }

    std::string H(const std::string& rel) const { return kHeim + "/" + rel; }

    void Laufen(const Suche::Wurzel& wurzel, std::stop_token stop = {}) {
        Suche suche(umgebung.Umgebung(kHeim), einstellungen);
        suche.Durchgehen(wurzel, ergebnis, kandidaten, {}, stop);
        dateien = suche.Dateien();
        bytes = suche.Bytes();
    }
    void Laufen() { Laufen(Suche::Wurzel{kHeim, "/", "", false}); }
};

struct Dateifall {
    const char* rel;
    int64_t groesse;
    bool gross, downloads, installer, kandidat;
    // Allocated bytes as the view reports them; none: as large as the file.
    std::optional<int64_t> belegt = std::nullopt;
};

// Makes the table's files in the fake, walks the home, and checks each file's lists.
class DurchgehenTabelle : public Durchgehen {
protected:
    void Pruefen(std::span<const Dateifall> faelle) {
        for (const auto& f : faelle) {
            auto& d = fs->Datei(H(f.rel), f.groesse);
            if (f.belegt) {
                d.Belegt = *f.belegt;
                d.BelegtBekannt = true;
            }
        }
        Laufen();
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.rel);
            EXPECT_EQ(Enthaelt(ergebnis.Gross, H(f.rel)), f.gross);
            EXPECT_EQ(Enthaelt(ergebnis.Downloads, H(f.rel)), f.downloads);
            EXPECT_EQ(Enthaelt(ergebnis.Installer, H(f.rel)), f.installer);
            EXPECT_EQ(Enthaelt(kandidaten, H(f.rel)), f.kandidat);
        }
    }
};

TEST_P(DurchgehenTabelle, DateiregelnEntscheidenUeberJedeListe) {
    const Dateifall faelle[] = {
        {"Documents/genau50.bin", 50'000'000, true, false, false, true},
        {"Documents/knapp.bin", 49'999'999, false, false, false, true},
        {"Documents/genauDuplikatAb.bin", 1'000'000, false, false, false, true},
        {"Documents/darunter.bin", 999'999, false, false, false, false},
        {"Downloads/ein Byte.txt", 1, false, true, false, false},
        {"Downloads/tief/unten/notiz.txt", 10, false, true, false, false},
        {"Documents/Setup.DMG", 2'000, false, false, true, false},
        {"Documents/werkzeug.AppImage", 2'000, false, false, true, false},
        {"Documents/kein installer.dmg.txt", 2'000, false, false, false, false},
        {"Downloads/Abbild.dmg", 60'000'000, true, true, false, true},
        {"Documents/ohne Endung", 2'000, false, false, false, false},
    };
    Pruefen(faelle);
    EXPECT_EQ(ergebnis.Gross.size() + ergebnis.Downloads.size() + ergebnis.Installer.size(), 7u);
}

TEST_P(Durchgehen, ZaehltAlleDateienAberBehaeltNurErlaubte) {
    fs->Datei(H("Documents/a.bin"), 100);
    fs->Datei(H(".versteckt"), 60'000'000);                  // counted, never kept
    fs->Datei(H("Library/Preferences/x.plist"), 70'000'000);  // locked Library: never entered
    auto& online = fs->Datei(H("Documents/nur online.pdf"), 5'000'000);
    online.NurOnline = true;
    online.Belegt = 0;
    fs->Datei(H("Downloads/verknuepft.pdf"), 3'000);
    fs->Hardlink(H("Downloads/verknuepft.pdf"), H("Documents/zweiter Name.pdf"));
    DateiInfo verknuepfung;
    verknuepfung.Art = DateiArt::Verknuepfung;
    fs->Eintrag(H("Downloads/zeiger"), verknuepfung);
    Laufen();

    EXPECT_EQ(ergebnis.NurOnline, 1);
    EXPECT_EQ(ergebnis.Hardlinks, 2);  // both names; neither is listed, even in Downloads
    EXPECT_TRUE(ergebnis.Downloads.empty());
    EXPECT_TRUE(ergebnis.Gross.empty());
    EXPECT_TRUE(kandidaten.empty());
    // Files: a.bin, .versteckt, nur online, both link names (the link and the locked
    // Library file are not counted); a dataless file adds no bytes.
    EXPECT_EQ(dateien, 5);
    EXPECT_EQ(bytes, 100 + 60'000'000 + 3'000 + 3'000);
}

TEST_P(Durchgehen, KlonMitWenigEigenemPlatzIstNurKandidat) {
    auto& klon = fs->Datei(H("Movies/klon.mov"), 100'000'000);
    klon.IstKlon = true;
    klon.Privat = 10'000;
    auto& echt = fs->Datei(H("Movies/eigen.mov"), 100'000'000);
    echt.IstKlon = true;
    echt.Privat = 65'536;
    auto& inDownloads = fs->Datei(H("Downloads/klon.dmg"), 2'000);
    inDownloads.IstKlon = true;
    inDownloads.Privat = 0;
    Laufen();

    ASSERT_TRUE(Enthaelt(kandidaten, H("Movies/klon.mov")));
    EXPECT_EQ(Finde(kandidaten, H("Movies/klon.mov"))->Frei, 10'000);
    EXPECT_TRUE(Finde(kandidaten, H("Movies/klon.mov"))->IstKlon);
    EXPECT_FALSE(Enthaelt(ergebnis.Gross, H("Movies/klon.mov")));
    EXPECT_TRUE(Enthaelt(ergebnis.Gross, H("Movies/eigen.mov")));
    EXPECT_TRUE(ergebnis.Downloads.empty());
}

// A file whose size promises more than removing it frees (a file of holes) is no large file,
// only a duplicate candidate. A download or an installer is offered for what moving it frees,
// however little; only a clone that frees next to nothing stays out of those lists.
TEST_P(DurchgehenTabelle, WasKaumPlatzFreigibtIstKeineGrosseDatei) {
    const Dateifall faelle[] = {
        {"Movies/nur Loecher.mov", 100'000'000, false, false, false, true, 0},
        {"Movies/fast leer.mov", 100'000'000, false, false, false, true, 65'535},
        {"Movies/an der Grenze.mov", 100'000'000, true, false, false, true, 65'536},
        {"Downloads/Abbild.iso", 2'000'000, false, true, false, true, 4'096},
        {"Downloads/angefangen.bin", 1 << 20, false, true, false, true, 4'096},
        {"Downloads/leer.iso", 2'000'000'000, false, true, false, true, 0},
        {"Downloads/inline.txt", 60, false, true, false, false, 0},
        {"Downloads/klein.pdf", 10'000, false, true, false, false, 12'288},
        {"Documents/Setup.dmg", 70'000, false, false, true, false, 0},
        {"Documents/Setup klein.dmg", 3'000, false, false, true, false, 0},
    };
    Pruefen(faelle);
    EXPECT_EQ(Finde(ergebnis.Downloads, H("Downloads/angefangen.bin"))->Frei, 4'096);
    // Where the view does not report what is allocated, the logical size stands.
    fs->Datei(H("Movies/ohne Angabe.mov"), 100'000'000).Belegt = 0;
    ergebnis = Suchergebnis{};
    Laufen();
    EXPECT_TRUE(Enthaelt(ergebnis.Gross, H("Movies/ohne Angabe.mov")));
}

// Whether a file shares its blocks is asked at the walk only where the file system can share
// them, and there only of the files that may land in the large, download or installer list:
// a duplicate candidate is asked once it is in a group.
TEST_P(Durchgehen, KlonWirdNurFuerListenGefragt) {
    fs->Datei(H("Movies/Film.mov"), 100'000'000);
    fs->Datei(H("Movies/Kopie.mov"), 100'000'000);
    fs->KlonFakten(H("Movies/Kopie.mov"), true, 0);
    fs->Datei(H("Documents/Bericht.pdf"), 2'000'000);
    fs->KlonFakten(H("Documents/Bericht.pdf"), true, 0);
    fs->Datei(H("Downloads/notiz.txt"), 10);
    fs->Datei(H("Documents/Setup.dmg"), 3'000);
    // Not kept: small, hidden, a second name.
    fs->Datei(H("Documents/klein.txt"), 500);
    fs->Datei(H("Movies/.versteckt.mov"), 100'000'000);
    fs->Datei(H("Movies/verknuepft.mov"), 100'000'000);
    fs->Hardlink(H("Movies/verknuepft.mov"), H("Documents/zweiter Name.mov"));
    for (bool teilbar : {false, true}) {
        SCOPED_TRACE(teilbar);
        ergebnis = Suchergebnis{};
        kandidaten.clear();
        fs->Teilbar(teilbar);
        const int64_t vorher = fs->KlonAufrufe();
        Laufen();

        EXPECT_EQ(fs->KlonAufrufe() - vorher, teilbar ? 4 : 0);
        EXPECT_TRUE(Enthaelt(ergebnis.Gross, H("Movies/Film.mov")));
        EXPECT_EQ(Enthaelt(ergebnis.Gross, H("Movies/Kopie.mov")), !teilbar);
        ASSERT_TRUE(Enthaelt(kandidaten, H("Movies/Kopie.mov")));
        EXPECT_EQ(Finde(kandidaten, H("Movies/Kopie.mov"))->IstKlon, teilbar);
        EXPECT_EQ(Finde(kandidaten, H("Movies/Kopie.mov"))->Frei, teilbar ? 0 : 100'000'000);
        // Not asked yet: the walk's facts.
        EXPECT_FALSE(Finde(kandidaten, H("Documents/Bericht.pdf"))->IstKlon);
        EXPECT_EQ(Finde(kandidaten, H("Documents/Bericht.pdf"))->Frei, 2'000'000);
    }
}

// No descriptor for the question says nothing about the file: the walk gives back what it holds
// and asks again, then after pauses; still none ends the walk with the error, never with a find
// that would count a clone as freeing its whole size.
TEST_P(Durchgehen, KlonOhneDeskriptorWirdNochmalGefragtOderIstEinFehler) {
    fs->Teilbar(true);
    fs->Datei(H("Movies/Kopie.mov"), 100'000'000);
    fs->KlonFakten(H("Movies/Kopie.mov"), true, 0);
    fs->Datei(H("Documents/Brief.pdf"), 10);

    fs->KlonOhneDeskriptor(1);
    Laufen();
    EXPECT_FALSE(Enthaelt(ergebnis.Gross, H("Movies/Kopie.mov")));
    ASSERT_TRUE(Enthaelt(kandidaten, H("Movies/Kopie.mov")));
    EXPECT_TRUE(Finde(kandidaten, H("Movies/Kopie.mov"))->IstKlon);

    // A few more tries after pauses; none for the whole patience ends the walk.
    ergebnis = Suchergebnis{};
    kandidaten.clear();
    fs->KlonOhneDeskriptor(4);
    Laufen();
    EXPECT_TRUE(Finde(kandidaten, H("Movies/Kopie.mov"))->IstKlon);
    ergebnis = Suchergebnis{};
    kandidaten.clear();
    fs->KlonOhneDeskriptor(1'000'000);
    EXPECT_THROW(Laufen(), ZuVieleOffen);
    EXPECT_FALSE(Enthaelt(ergebnis.Gross, H("Movies/Kopie.mov")));
}

TEST_P(Durchgehen, FundTraegtDieAngabenDerDatei) {
    auto& info = fs->Datei(H("Downloads/Rechnung.pdf"), 4'000, Zeit::AusSekunden(1'600'000'000));
    info.Belegt = 8'192;
    info.Hinzugefuegt = Zeit::AusSekunden(1'700'000'000);
    info.Geraet = 7;
    info.Inode = 4711;
    fs->Ordner(kHeim).Geraet = 7;
    fs->Ordner(H("Downloads")).Geraet = 7;
    Laufen();

    auto f = Finde(ergebnis.Downloads, H("Downloads/Rechnung.pdf"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Groesse, 4'000);
    EXPECT_EQ(f->Frei, 8'192);
    EXPECT_EQ(f->Geaendert, Zeit::AusSekunden(1'600'000'000));
    EXPECT_EQ(f->Hinzugefuegt, Zeit::AusSekunden(1'700'000'000));
    EXPECT_EQ(f->Zuletzt(), Zeit::AusSekunden(1'700'000'000));
    EXPECT_EQ(f->Geraet, 7);
    EXPECT_EQ(f->Inode, 4711);
    EXPECT_EQ(f->Laufwerk, "/");
    EXPECT_EQ(f->Ort, "Downloads");
    EXPECT_EQ(f->Anzahl, 1);
    EXPECT_FALSE(f->IstOrdner);
    EXPECT_FALSE(f->Cloud);
}

TEST_P(Durchgehen, BetrittGeschuetzteOrdnerNie) {
    const char* nieBetreten[] = {
        "Downloads/Foo.app",                      // package by its extension
        "Downloads/Bündel.inhalt",                // package by the file system's say
        "Documents/web/node_modules",             // protected name
        "Documents/.cache",                       // hidden
        "Library/Preferences",                    // locked Library
        "Music/Music",                            // media library
        "Documents/Anderes Laufwerk",             // another device, mount roots not told
        "Documents/Eingehaengt",                  // a mount root on the same device
        "Videos/Eingehaengt",                     // a mount root in a subvolume
        "Documents/Nur in der Cloud",             // dataless folder
    };
    for (const char* rel : nieBetreten) fs->Datei(H(std::string(rel) + "/gross.bin"), 60'000'000);
    fs->AlsPaket(H("Downloads/Bündel.inhalt"));
    fs->Ordner(H("Documents/Anderes Laufwerk")).Geraet = 9;
    fs->Ordner(H("Documents/Eingehaengt")).IstMountWurzel = true;
    for (const char* rel : {"Videos", "Videos/Eingehaengt"}) {
        auto& ordner = fs->Ordner(H(rel));
        ordner.Geraet = 9;
        ordner.MountWurzelBekannt = true;
    }
    fs->Ordner(H("Videos/Eingehaengt")).IstMountWurzel = true;
    fs->Ordner(H("Documents/Nur in der Cloud")).NurOnline = true;
    fs->Datei(H("Documents/offen/gross.bin"), 60'000'000);
    const int64_t listenVorher = fs->NamenAufrufe();
    Laufen();

    ASSERT_EQ(ergebnis.Gross.size(), 1u);
    EXPECT_EQ(ergebnis.Gross[0]->Pfad, H("Documents/offen/gross.bin"));
    EXPECT_EQ(ergebnis.NurOnline, 1);
    EXPECT_TRUE(ergebnis.OhneZugriff.empty());
    // Home, Documents, Downloads, Documents/web, Library, Music, Videos, Documents/offen: listed
    // once each.
    EXPECT_EQ(fs->NamenAufrufe() - listenVorher, 8);
}

// A folder with a device of its own that is no mount root (a btrfs subvolume) belongs to the
// folder that holds it: walked with it, under the same rules and on the same drive.
TEST_P(Durchgehen, UntervolumenGehoertZumOrdnerDarueber) {
    for (const char* rel : {"Videos", "Videos/Ferien", "Videos/.versteckt"}) {
        auto& ordner = fs->Ordner(H(rel));
        ordner.Geraet = 9;
        ordner.MountWurzelBekannt = true;
    }
    fs->Ordner(kHeim).MountWurzelBekannt = true;
    auto& gross = fs->Datei(H("Videos/Ferien/Film.mkv"), 60'000'000);
    gross.Geraet = 9;
    fs->Datei(H("Videos/.versteckt/Film.mkv"), 60'000'000).Geraet = 9;
    einstellungen.Ausgeschlossen = {H("Videos/Ferien/privat")};
    fs->Datei(H("Videos/Ferien/privat/Film.mkv"), 60'000'000).Geraet = 9;
    Laufen();

    ASSERT_EQ(ergebnis.Gross.size(), 1u);
    EXPECT_EQ(ergebnis.Gross[0]->Pfad, H("Videos/Ferien/Film.mkv"));
    EXPECT_EQ(ergebnis.Gross[0]->Laufwerk, "/");
    EXPECT_EQ(ergebnis.Gross[0]->Ort, "Videos › Ferien");
    EXPECT_TRUE(Enthaelt(kandidaten, H("Videos/Ferien/Film.mkv")));
}

TEST_P(Durchgehen, ProjektZaehltEinmalUndBleibtUnberuehrt) {
    fs->Datei(H("Documents/Code/rechner/package.json"), 100);
    fs->Datei(H("Documents/Code/rechner/gross.bin"), 60'000'000);
    fs->Datei(H("Documents/Code/rechner/unter/setup.exe"), 1'000);
    // A marker directly in a standard folder does not make it a project.
    fs->Datei(H("Documents/package.json"), 100);
    fs->Datei(H("Documents/gross.bin"), 60'000'000);
    Laufen();

    EXPECT_EQ(ergebnis.Entwicklungsordner, 1);
    ASSERT_EQ(ergebnis.Gross.size(), 1u);
    EXPECT_EQ(ergebnis.Gross[0]->Pfad, H("Documents/gross.bin"));
    EXPECT_TRUE(ergebnis.Installer.empty());
}

TEST_P(Durchgehen, FehlerEinesOrdnersHaltenDieSucheNichtAuf) {
    using Art = FakeDateiSystem::Listenfehler;
    fs->Datei(H("Documents/gesperrt/a.dmg"), 10);
    fs->Datei(H("Documents/kaputt/b.dmg"), 10);
    fs->Datei(H("Documents/weg/c.dmg"), 10);
    fs->Datei(H("Documents/ohne Info.dmg"), 10);
    fs->Datei(H("Documents/gut.dmg"), 10);
    fs->ListeScheitert(H("Documents/gesperrt"), Art::Zugriff);
    fs->ListeScheitert(H("Documents/kaputt"), Art::Io);
    fs->ListeScheitert(H("Documents/weg"), Art::Fehlt);
    fs->InfoScheitert(H("Documents/ohne Info.dmg"));
    Laufen();

    std::vector<std::string> ohne = ergebnis.OhneZugriff;
    std::sort(ohne.begin(), ohne.end());
    EXPECT_EQ(ohne, (std::vector<std::string>{H("Documents/gesperrt"), H("Documents/kaputt"), H("Documents/weg")}));
    ASSERT_EQ(ergebnis.Installer.size(), 1u);
    EXPECT_EQ(ergebnis.Installer[0]->Pfad, H("Documents/gut.dmg"));
}

TEST_P(Durchgehen, WurzelDieKeinOrdnerIstBringtNichts) {
    fs->Datei(H("datei.dmg"), 10);
    Laufen(Suche::Wurzel{H("datei.dmg"), "/", "", false});
    Laufen(Suche::Wurzel{H("fehlt"), "/", "", false});
    EXPECT_TRUE(ergebnis.Installer.empty());
    EXPECT_TRUE(ergebnis.OhneZugriff.empty());
}

TEST_P(Durchgehen, FragtJedenEintragGenauEinmal) {
    for (int i = 0; i < 20; ++i) fs->Datei(H("Documents/ordner" + std::to_string(i % 4) + "/d" + std::to_string(i)), 10);
    fs->Datei(H("Downloads/x.txt"), 10);
    const int64_t vorher = fs->InfoAufrufe();
    Laufen();
    // The root, 2 + 4 folders and 21 files.
    EXPECT_EQ(fs->InfoAufrufe() - vorher, 1 + 6 + 21);
}

TEST_P(Durchgehen, DieselbeDateiZweimalErreichtWirdEinmalBehalten) {
    // One file reachable under two names without being a hard link (a bind mount).
    auto& a = fs->Datei(H("Documents/a/gross.bin"), 60'000'000);
    DateiInfo gleiche = a;
    fs->Eintrag(H("Documents/b/gross.bin"), gleiche);
    Suche suche(umgebung.Umgebung(kHeim), einstellungen);
    suche.Durchgehen(Suche::Wurzel{H("Documents/a"), "/", "a", false}, ergebnis, kandidaten, {}, {});
    suche.Durchgehen(Suche::Wurzel{H("Documents/b"), "/", "b", false}, ergebnis, kandidaten, {}, {});
    EXPECT_EQ(ergebnis.Gross.size(), 1u);
    EXPECT_EQ(kandidaten.size(), 1u);
    EXPECT_EQ(suche.Dateien(), 2);
}

TEST_P(Durchgehen, CloudAnbieterJeOrdner) {
    fs->Datei(H("Library/CloudStorage/OneDrive-Firma/Berichte/q1.dmg"), 10);
    fs->Datei(H("Library/Mobile Documents/com~apple~CloudDocs/Fotos/a.dmg"), 10);
    fs->Datei(H("Dropbox/x/b.dmg"), 10);
    fs->Datei(H("Sync/Ablage/c.dmg"), 10);
    fs->Attribut(H("Sync"), Suche::DateiAnbieterAttribut);
    fs->Datei(H("Documents/d.dmg"), 10);
    Laufen();

    auto cloud = [&](const std::string& rel) {
        auto f = Finde(ergebnis.Installer, H(rel));
        EXPECT_TRUE(f) << rel;
        return f ? std::optional<std::string>(f->Cloud) : std::optional<std::string>("fehlt");
    };
    EXPECT_EQ(cloud("Library/CloudStorage/OneDrive-Firma/Berichte/q1.dmg"), "OneDrive");
    EXPECT_EQ(cloud("Library/Mobile Documents/com~apple~CloudDocs/Fotos/a.dmg"), "iCloud Drive");
    EXPECT_EQ(cloud("Dropbox/x/b.dmg"), "Dropbox");
    EXPECT_EQ(cloud("Sync/Ablage/c.dmg"), "Sync");
    EXPECT_EQ(cloud("Documents/d.dmg"), std::nullopt);
    EXPECT_EQ(Finde(ergebnis.Installer, H("Library/CloudStorage/OneDrive-Firma/Berichte/q1.dmg"))->Ort,
              "OneDrive › Berichte");
}

TEST_P(Durchgehen, WurzelInDerCloudGibtIhrenAnbieterWeiter) {
    fs->Datei(H("Desktop/Projekt/a.dmg"), 10);
    fs->Attribut(H("Desktop"), Suche::DateiAnbieterAttribut);
    Laufen(Suche::Wurzel{H("Desktop/Projekt"), "/", "Projekt", false});
    ASSERT_EQ(ergebnis.Installer.size(), 1u);
    EXPECT_EQ(ergebnis.Installer[0]->Cloud, "iCloud Drive");
    EXPECT_EQ(ergebnis.Installer[0]->Ort, "Projekt");
}

TEST_P(Durchgehen, SystemordnerNurAnDerWurzelEinesSystemlaufwerks) {
    fs->Datei("/Volumes/Alt/System/a.dmg", 10);
    fs->Datei("/Volumes/Alt/Daten/System/b.dmg", 10);
    Laufen(Suche::Wurzel{"/Volumes/Alt", "/Volumes/Alt", "Alt", true});
    ASSERT_EQ(ergebnis.Installer.size(), 1u);
    EXPECT_EQ(ergebnis.Installer[0]->Pfad, "/Volumes/Alt/Daten/System/b.dmg");
    EXPECT_EQ(ergebnis.Installer[0]->Laufwerk, "/Volumes/Alt");
    EXPECT_EQ(ergebnis.Installer[0]->Ort, "Alt › Daten › System");
}

TEST_P(Durchgehen, LetzterUnterordnerZuerst) {
    fs->Datei(H("A/a.dmg"), 10);
    fs->Datei(H("B/b.dmg"), 10);
    fs->Datei(H("c.dmg"), 10);
    Laufen();
    ASSERT_EQ(ergebnis.Installer.size(), 3u);
    EXPECT_EQ(ergebnis.Installer[0]->Pfad, H("c.dmg"));
    EXPECT_EQ(ergebnis.Installer[1]->Pfad, H("B/b.dmg"));
    EXPECT_EQ(ergebnis.Installer[2]->Pfad, H("A/a.dmg"));
}

TEST_P(Durchgehen, AbbruchVorDemNaechstenOrdner) {
    fs->Datei(H("a.dmg"), 10);
    std::stop_source quelle;
    quelle.request_stop();
    EXPECT_THROW(Laufen(Suche::Wurzel{kHeim, "/", "", false}, quelle.get_token()), Abgebrochen);
    EXPECT_TRUE(ergebnis.Installer.empty());
}

INSTANTIATE_TEST_SUITE_P(Lesen, Durchgehen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Voraus" : "Einzeln"; });
INSTANTIATE_TEST_SUITE_P(Lesen, DurchgehenTabelle, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Voraus" : "Einzeln"; });

} // namespace
