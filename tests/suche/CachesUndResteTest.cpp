// Caches, logs, leftovers, iPhone backups and the Trash. Sizes and dates come from the
// in-memory file system; the web-cache markers and the backups' Info.plist are real files
// at the same paths, in a temporary folder.
#include "suche/SucheHilfen.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Sortello::Kern;
using SortelloTest::Gemeinsam::FakeDateiSystem;
using SortelloTest::TempOrdner;

// One found item flattened for comparison. Kategorie and Name become "-" when absent, while grund
// stays optional so that "no reason" can be told apart from a reason.
struct Angebot {
    std::string rel;  // home-relative path
    std::string kategorie;
    std::string name;
    std::optional<std::string> grund;
    bool operator==(const Angebot&) const = default;
};

// Lets gtest print each item when a vector comparison fails.
std::ostream& operator<<(std::ostream& o, const Angebot& a) {
    return o << "{" << a.rel << ", " << a.kategorie << ", " << a.name << ", " << a.grund.value_or("-") << "}";
}

// %DATUM% is a placeholder that the IphoneBackups test replaces with a real UTC date before
// writing the file.
const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>Device Name</key><string>iPhone von Muster</string>"
    "<key>Last Backup Date</key><date>%DATUM%</date><key>Product Name</key><string>iPhone 12</string>"
    "</dict></plist>\n";

// Members are initialised in declaration order, so temp exists before heim and XDG_DATA_HOME are
// derived from it. The Trash therefore resolves to temp/daten/Trash/files.
class CachesUndReste : public SortelloTest::MitFakeDateien {
protected:
    TempOrdner temp;
    std::string heim = temp / "heim";
    SortelloTest::UmgebungsVariable datenHeim{"XDG_DATA_HOME", temp / "daten"};
    Einstellungen einstellungen;
    Suchergebnis ergebnis;
    // Taken once, so every age built through VorTagen in setup and in expectations refers to the
    // same instant.
    const Zeitpunkt jetzt = Zeit::Jetzt();

    void SetUp() override {
        // Library exists in the fake file system for every test; OhneLibraryNurDerPapierkorb
        // removes it again.
        fs->Ordner(heim + "/Library");
    }
    std::string H(const std::string& rel) const { return heim + "/" + rel; }
    Zeitpunkt VorTagen(int tage) const { return Zeit::MinusTage(jetzt, tage); }
    // A file of exactly this many freeable bytes.
    void Datei(const std::string& rel, int64_t groesse, int alterTage = 60) {
        fs->Datei(H(rel), groesse, VorTagen(alterTage));
    }
    // Builds a fresh Suche on each call from the current einstellungen, so changes made between
    // runs take effect. Results land in ergebnis, which tests reset with ergebnis = {} before
    // running again.
    void Laufen(std::stop_token stop = {}) {
        Suche suche(umgebung.Umgebung(heim), einstellungen);
        suche.CachesUndReste(ergebnis, stop);
    }
    std::vector<Angebot> Angebote() const {
        std::vector<Angebot> aus;
        // substr drops heim and the following slash, which assumes every found path lies under
        // heim.
        for (const auto& f : ergebnis.CachesUndReste)
            aus.push_back({f->Pfad.substr(heim.size() + 1), f->Kategorie.value_or("-"), f->Name.value_or("-"), f->Grund});
        return aus;
    }
};

TEST_F(CachesUndReste, AppCacheVerwaistOderInstalliert) {
    struct Fall {
        const char* wie;
        std::optional<std::string> programm, hersteller;
        Angebot erwartet;
    };
    // With nothing installed, the folder name is used and the orphan reason is given. An installed
    // app with that identifier supplies the name Editor. A known vendor prefix com.foo alone is
    // enough for no reason to be given.
    const Fall faelle[] = {
        {"nichts installiert", {}, {},
         {"Library/Caches/com.foo.editor", "App-Caches", "com.foo.editor", "Programm nicht mehr installiert"}},
        {"das Programm", "/Applications/Editor.app", {},
         {"Library/Caches/com.foo.editor", "App-Caches", "Editor", std::nullopt}},
        {"ein anderes Programm des Herstellers", {}, "com.foo",
         {"Library/Caches/com.foo.editor", "App-Caches", "com.foo.editor", std::nullopt}},
    };
    Datei("Library/Caches/com.foo.editor/Cache.db", 2'000'000);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        // Both app tables are cleared on each case so that one case's installs do not carry into
        // the next.
        umgebung.apps->pfade.clear();
        umgebung.apps->hersteller.clear();
        if (f.programm) umgebung.apps->pfade["com.foo.editor"] = {*f.programm};
        if (f.hersteller) umgebung.apps->hersteller.insert(*f.hersteller);
        ergebnis = {};
        Laufen();
        EXPECT_EQ(Angebote(), std::vector<Angebot>{f.erwartet});
    }
}

TEST_F(CachesUndReste, ProgrammFuerEinenTeilDerKennungZaehltAlsInstalliert) {
    // The cache identifier com.foo.app.agent extends the installed com.foo.app by one segment, and
    // that shorter match is enough to count as installed.
    Datei("Library/Caches/com.foo.app.agent/x", 2'000'000);
    umgebung.apps->pfade["com.foo.app"] = {"/Applications/App.app"};
    Laufen();
    ASSERT_EQ(ergebnis.CachesUndReste.size(), 1u);
    EXPECT_FALSE(ergebnis.CachesUndReste[0]->Grund);
}

TEST_F(CachesUndReste, NieAngebotenOderZuKlein) {
    // Each of these 5 MB caches is expected to be missing from the result. mdworker is excluded
    // only because it is registered as a system name just below.
    for (const char* n : {"com.apple.Safari", ".versteckt", "Sortello", "FlinkwerkSortello", "askpermissiond",
                          "CLOUDKIT", "mdworker"})
        Datei(std::string("Library/Caches/") + n + "/Cache.db", 5'000'000);
    umgebung.apps->systemNamen.insert("mdworker");
    // 999,999 bytes is not offered but 1,000,000 is, so a cache is offered only from one million
    // bytes upwards.
    Datei("Library/Caches/Knapp/Cache.db", 999'999);
    Datei("Library/Caches/Genug/Cache.db", 1'000'000);
    Laufen();
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{{"Library/Caches/Genug", "App-Caches", "Genug", std::nullopt}}));
}

TEST_F(CachesUndReste, WebCacheEinesProgramms) {
    Datei("Library/Application Support/Slack/Cache/Cache_Data/data_1", 3'000'000);
    // The fake file system holds sizes, but the web-cache markers are checked on disk, so the
    // Cache_Data folder is also created for real. Fotobuch/Cache has no such marker folder and is
    // not offered despite its 3 MB.
    SortelloTest::MachOrdner(H("Library/Application Support/Slack/Cache/Cache_Data"));
    // Named Cache, but holding no browser-engine cache.
    Datei("Library/Application Support/Fotobuch/Cache/Seite 1.jpg", 3'000'000);
    SortelloTest::MachOrdner(H("Library/Application Support/Fotobuch/Cache"));
    Datei("Library/Application Support/Chat/Code Cache/js/x", 1'500'000);
    SortelloTest::MachOrdner(H("Library/Application Support/Chat/Code Cache/js"));
    Laufen();
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{
                              {"Library/Application Support/Slack/Cache", "App-Caches", "Slack · Cache", {}},
                              {"Library/Application Support/Chat/Code Cache", "App-Caches", "Chat · Code Cache", {}}}));
}

TEST_F(CachesUndReste, EntwicklerCaches) {
    // The macOS DeviceSupport entry at 999,999 bytes is dropped, while Simulator Caches at exactly
    // 1,000,000 is kept. The expected order differs from the order of creation.
    Datei("Library/Developer/Xcode/iOS DeviceSupport/17.0/x", 5'000'000);
    Datei("Library/Developer/Xcode/DerivedData/App-abc/x", 2'000'000);
    Datei("Library/Developer/CoreSimulator/Caches/x", 1'000'000);
    Datei("Library/Developer/Xcode/macOS DeviceSupport/x", 999'999);
    Laufen();
    const std::string grund = "wird bei Bedarf neu erstellt";
    EXPECT_EQ(Angebote(),
              (std::vector<Angebot>{
                  {"Library/Developer/Xcode/DerivedData", "Entwickler-Caches", "Xcode: Zwischendateien (DerivedData)", grund},
                  {"Library/Developer/Xcode/iOS DeviceSupport", "Entwickler-Caches", "Xcode: iOS DeviceSupport", grund},
                  {"Library/Developer/CoreSimulator/Caches", "Entwickler-Caches", "Simulator: Caches", grund}}));
}

TEST_F(CachesUndReste, Protokolle) {
    // Logs are offered from 500,000 bytes: Klein at 499,999 is dropped and com.foo.tool at 500,000
    // is kept. com.apple.xpc is not offered despite 600 KB, and com.foo.tool takes its name from
    // the installed Werkzeug.app.
    Datei("Library/Logs/DiagnosticReports/a.ips", 600'000);
    Datei("Library/Logs/com.apple.xpc/a.log", 600'000);
    Datei("Library/Logs/Klein/a.log", 499'999);
    Datei("Library/Logs/com.foo.tool/a.log", 500'000);
    umgebung.apps->pfade["com.foo.tool"] = {"/Applications/Werkzeug.app"};
    Laufen();
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{
                              {"Library/Logs/DiagnosticReports", "Protokolle", "Absturzberichte", {}},
                              {"Library/Logs/com.foo.tool", "Protokolle", "Werkzeug", {}}}));
}

TEST_F(CachesUndReste, ResteEntfernterProgramme) {
    // All of these are 40 days old, except com.baz.frisch at 10 days, which is not offered.
    // com.bar.allein has the same container size and age as com.foo.gone but no second leftover,
    // and it is not offered either. Foo Data, com.apple.sharing and the installed com.da.noch are
    // also dropped.
    Datei("Library/Containers/com.foo.gone/Data/x", 600'000, 40);
    Datei("Library/HTTPStorages/com.foo.gone/y", 500'000, 40);
    Datei("Library/Containers/com.bar.allein/Data/x", 600'000, 40);
    Datei("Library/Containers/com.baz.frisch/Data/x", 2'000'000, 10);
    Datei("Library/Application Support/Foo Data/x", 2'000'000, 40);
    Datei("Library/Application Support/com.apple.sharing/x", 2'000'000, 40);
    Datei("Library/WebKit/com.da.noch/x", 2'000'000, 40);
    umgebung.apps->pfade["com.da.noch"] = {"/Applications/Noch.app"};
    // Keys and values are paired in order. The second Device Name replaces the first, and &amp; is
    // decoded. The unparsable date leaves the first one, 2023-01-01 00:00 at +02:00, which is
    // 2022-12-31 22:00 UTC. A string reading Last Backup Date is no key, so the 2020 date after it
    // is ignored. The comment is skipped, and the final key without a value changes nothing.
    Laufen();
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{
                              {"Library/Containers/com.foo.gone", "Reste entfernter Programme", "com.foo.gone", "Container"},
                              {"Library/HTTPStorages/com.foo.gone", "Reste entfernter Programme", "com.foo.gone",
                               "Web-Speicher"}}));
}

TEST_F(CachesUndReste, CacheInEinemAngebotenenRestWirdNichtDoppeltGezaehlt) {
    // The web cache inside the orphaned folder is not listed on its own; only the enclosing folder
    // appears, with the reason Programmdaten.
    Datei("Library/Application Support/com.foo.gone/Cache/Cache_Data/d", 3'000'000, 40);
    SortelloTest::MachOrdner(H("Library/Application Support/com.foo.gone/Cache/Cache_Data"));
    Laufen();
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{{"Library/Application Support/com.foo.gone",
                                                 "Reste entfernter Programme", "com.foo.gone", "Programmdaten"}}));
}

TEST_F(CachesUndReste, IphoneBackups) {
    const std::string backups = "Library/Application Support/MobileSync/Backup/";
    // Writes Manifest.db with file age dateiAlter and, if sicherungVorTagen is set, an Info.plist
    // whose backup date lies that many days back.
    auto backup = [&](const std::string& n, std::optional<int> sicherungVorTagen, int dateiAlter) {
        Datei(backups + n + "/Manifest.db", 4'000'000, dateiAlter);
        if (sicherungVorTagen) {
            std::string plist = kInfoPlist;
            // Written in UTC, as a property list does.
            auto utc = Zeit::Utc(VorTagen(*sicherungVorTagen));
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &*utc);
            // Seven is the length of "%DATUM%", so exactly the placeholder is replaced.
            plist.replace(plist.find("%DATUM%"), 7, text);
            SortelloTest::SchreibeDatei(H(backups + n + "/Info.plist"), plist);
        }
    };
    // neu has a recent backup date but an old file, and alt the reverse. Only alt is offered, so
    // the date in Info.plist outweighs the file age. ohne has no list, so the file age of 250 days
    // and the generic name are used. The hidden folder is neither offered nor counted.
    backup("neu", 100, 300);
    backup("alt", 200, 1);
    backup("ohne", std::nullopt, 250);
    Datei(backups + ".versteckt/x", 4'000'000, 900);
    Laufen();

    EXPECT_EQ(ergebnis.NeuereBackups, 1);
    EXPECT_EQ(Angebote(),
              (std::vector<Angebot>{{backups + "alt", "Alte iPhone-Backups", "iPhone von Muster",
                                     "letzte Sicherung " + Format::Datum(VorTagen(200))},
                                    {backups + "ohne", "Alte iPhone-Backups", "iPhone oder iPad",
                                     "letzte Sicherung " + Format::Datum(VorTagen(250))}}));

    // An age of two billion days cannot overflow: then no backup is old enough.
    einstellungen.IphoneBackupAlterTage = 2'000'000'000;
    ergebnis = {};
    Laufen();
    EXPECT_TRUE(ergebnis.CachesUndReste.empty());
    // All three visible backups are now counted as newer, including the one without an Info.plist.
    EXPECT_EQ(ergebnis.NeuereBackups, 3);
}

TEST_F(CachesUndReste, OrdnerfundTraegtDieMessung) {
    // The two files are summed to 1,300,000 bytes with a count of 2, and the newest of them, 3
    // days old, gives Geaendert.
    Datei("Library/Caches/Zwischen/a", 600'000, 5);
    Datei("Library/Caches/Zwischen/b/c", 700'000, 3);
    Laufen();
    ASSERT_EQ(ergebnis.CachesUndReste.size(), 1u);
    const Fund& f = *ergebnis.CachesUndReste[0];
    EXPECT_EQ(f.Pfad, H("Library/Caches/Zwischen"));
    EXPECT_EQ(f.Ort, "Library/Caches");
    EXPECT_EQ(f.Laufwerk, "/");
    EXPECT_EQ(f.Frei, 1'300'000);
    EXPECT_EQ(f.Groesse, 1'300'000);
    EXPECT_EQ(f.Anzahl, 2);
    EXPECT_TRUE(f.IstOrdner);
    EXPECT_EQ(f.Geaendert, VorTagen(3));
    EXPECT_FALSE(f.Cloud);
    EXPECT_FALSE(f.Hinzugefuegt);
    // The folder's identity and its parent's, for the check before the move.
    EXPECT_EQ(f.Inode, fs->Fakten(H("Library/Caches/Zwischen")).Inode);
    EXPECT_NE(f.Inode, 0);
    EXPECT_EQ(f.ElternInode, fs->Fakten(H("Library/Caches")).Inode);
}

TEST_F(CachesUndReste, PapierkorbDesEchtenBenutzers) {
    // With XDG_DATA_HOME set, the Trash is $XDG_DATA_HOME/Trash/files. Both a missing folder and
    // an empty one measure 0, and files in subfolders are summed.
    EXPECT_EQ(Suche::PapierkorbDateien(), temp / "daten/Trash/files");
    Laufen();
    EXPECT_EQ(ergebnis.PapierkorbBytes, 0);  // missing
    fs->Ordner(temp / "daten/Trash/files");
    Laufen();
    EXPECT_EQ(ergebnis.PapierkorbBytes, 0);  // empty
    fs->Datei(temp / "daten/Trash/files/a", 1'000);
    fs->Datei(temp / "daten/Trash/files/b/c", 2'000);
    Laufen();
    EXPECT_EQ(ergebnis.PapierkorbBytes, 3'000);

    // These two settings are made only after the runs, so they affect just the last path lookup:
    // without XDG_DATA_HOME it falls back to $HOME/.local/share/Trash/files.
    SortelloTest::UmgebungsVariable ohne{"XDG_DATA_HOME", std::nullopt};
    SortelloTest::UmgebungsVariable home{"HOME", temp / "echt"};
    EXPECT_EQ(Suche::PapierkorbDateien(), temp / "echt/.local/share/Trash/files");
}

TEST_F(CachesUndReste, OhneLibraryNurDerPapierkorb) {
    fs->Entfernen(H("Library"));
    fs->Datei(temp / "daten/Trash/files/a", 1'000);
    // Without Library no place is searched, but the Trash is still measured.
    Laufen();
    EXPECT_TRUE(ergebnis.CachesUndReste.empty());
    EXPECT_EQ(ergebnis.PapierkorbBytes, 1'000);
}

// Nothing in, at or holding an excluded folder is offered (or measured): moving it would
// move what the user wants kept.
TEST_F(CachesUndReste, AusgeschlossenesWirdNieAngeboten) {
    Datei("Library/Caches/com.foo.editor/Cache.db", 2'000'000);
    Datei("Library/Caches/Gross/behalten/x", 2'000'000);
    Datei("Library/Caches/Frei/x", 2'000'000);
    Datei("Library/Application Support/Slack/Cache/Cache_Data/d", 3'000'000);
    SortelloTest::MachOrdner(H("Library/Application Support/Slack/Cache/Cache_Data"));
    Datei("Library/Developer/Xcode/DerivedData/Projekt/x", 2'000'000);
    Datei("Library/Logs/App/a.log", 600'000);
    Datei("Library/Containers/com.weg.app/x", 2'000'000, 40);
    Datei("Library/Application Support/MobileSync/Backup/abc/x", 1'000, 400);
    const std::vector<std::string> alle{
        "Library/Caches/com.foo.editor", "Library/Caches/Gross", "Library/Caches/Frei",
        "Library/Application Support/Slack/Cache", "Library/Developer/Xcode/DerivedData", "Library/Logs/App",
        "Library/Containers/com.weg.app", "Library/Application Support/MobileSync/Backup/abc"};
    // Returns alle minus the given paths, keeping the order of alle, which is also the order the
    // results are expected in.
    auto ohne = [&](std::initializer_list<const char*> weg) {
        std::vector<std::string> rest;
        for (const auto& a : alle)
            if (std::none_of(weg.begin(), weg.end(), [&](const char* w) { return a == w; })) rest.push_back(a);
        return rest;
    };
    struct Fall {
        const char* wie;
        std::vector<std::string> ausgeschlossen;
        std::vector<std::string> angeboten;
    };
    // A folder inside a candidate removes the whole candidate, as Gross shows. A parent removes
    // what lies beneath it, as Slack shows. The match ignores case and a trailing slash, as
    // library/caches/ shows.
    const Fall faelle[] = {
        {"nichts", {}, alle},
        {"die ganze Library", {H("Library")}, {}},
        {"der ganze Heimordner", {heim}, {}},
        {"ein Cache-Ordner", {H("Library/Caches/com.foo.editor")}, ohne({"Library/Caches/com.foo.editor"})},
        {"ein Ordner in einem Cache", {H("Library/Caches/Gross/behalten")}, ohne({"Library/Caches/Gross"})},
        {"alle Caches, anders geschrieben", {H("library/caches/")}, ohne({"Library/Caches/com.foo.editor",
                                                                     "Library/Caches/Gross", "Library/Caches/Frei"})},
        {"ein Teil der Entwickler-Caches", {H("Library/Developer/Xcode/DerivedData/Projekt")},
         ohne({"Library/Developer/Xcode/DerivedData"})},
        {"ein Web-Cache", {H("Library/Application Support/Slack")}, ohne({"Library/Application Support/Slack/Cache"})},
        {"Protokolle, Reste und Backups",
         {H("Library/Logs"), H("Library/Containers/com.weg.app"), H("Library/Application Support/MobileSync")},
         ohne({"Library/Logs/App", "Library/Containers/com.weg.app",
               "Library/Application Support/MobileSync/Backup/abc"})},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wie);
        einstellungen.Ausgeschlossen = f.ausgeschlossen;
        ergebnis = {};
        Laufen();
        std::vector<std::string> angeboten;
        for (const auto& a : Angebote()) angeboten.push_back(a.rel);
        EXPECT_EQ(angeboten, f.angeboten);
        // The backup abc has no Info.plist and is 400 days old, so it is either offered or
        // excluded, and never counted as newer.
        EXPECT_EQ(ergebnis.NeuereBackups, 0);
    }
}

// A drive mounted at a candidate's place: its size is the drive's, and the Trash would
// refuse it.
TEST_F(CachesUndReste, LaufwerkAlsKandidatWirdNichtAngeboten) {
    Datei("Library/Caches/Laufwerk/x", 5'000'000);
    // Mount roots are dropped whether they sit on the same device or, as with Fremd and device 7,
    // on another one.
    fs->Fakten(H("Library/Caches/Laufwerk")).IstMountWurzel = true;
    Datei("Library/Logs/Fremd/x.log", 5'000'000);
    auto& fremd = fs->Fakten(H("Library/Logs/Fremd"));
    fremd.IstMountWurzel = true;
    fremd.Geraet = 7;
    Datei("Library/Caches/Normal/x", 2'000'000);
    Laufen();
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{{"Library/Caches/Normal", "App-Caches", "Normal", std::nullopt}}));
}

TEST_F(CachesUndReste, UnlesbarerOrtWirdVermerkt) {
    Datei("Library/Caches/a/x", 2'000'000);
    Datei("Library/Logs/b/x", 2'000'000);
    // Only the Caches listing fails. The place is recorded in OhneZugriff and the search goes on
    // with Logs.
    fs->ListeScheitert(H("Library/Caches"), FakeDateiSystem::Listenfehler::Zugriff);
    Laufen();
    EXPECT_EQ(ergebnis.OhneZugriff, std::vector<std::string>{H("Library/Caches")});
    EXPECT_EQ(Angebote(), (std::vector<Angebot>{{"Library/Logs/b", "Protokolle", "b", {}}}));
}

// No descriptor left is no missing access: neither a place nor a folder being measured is
// listed as without access or measured short. A shortage of a moment is waited for and changes
// nothing; one that lasts ends the search with the error.
TEST_F(CachesUndReste, OhneDeskriptorWartetOderEndetStattOhneZugriff) {
    Datei("Library/Caches/a/tief/x", 2'000'000);
    Datei("Library/Caches/a/y", 2'000'000);
    // The run with enough descriptors gives the reference result: one folder of 4,000,000 bytes
    // from both files.
    Laufen();
    const auto reichlich = Angebote();
    ASSERT_EQ(reichlich.size(), 1u);
    const int64_t frei = ergebnis.CachesUndReste[0]->Frei;
    ASSERT_EQ(frei, 4'000'000);
    for (const char* ordner : {"Library/Caches", "Library/Caches/a/tief"}) {
        // The failure hits either the place itself or a subfolder met while measuring. A count of
        // 3 fails three times and then succeeds, while -1 fails every time.
        for (int mal : {3, -1}) {
            SCOPED_TRACE(std::string(ordner) + (mal < 0 ? ", immer" : ", dreimal"));
            ergebnis = {};
            const int64_t vorher = fs->NamenAufrufe();
            fs->ListeScheitert(H(ordner), FakeDateiSystem::Listenfehler::KeinDeskriptor, mal);
            if (mal < 0) {
                EXPECT_THROW(Laufen(), ZuVieleOffen);
            } else {
                Laufen();
                EXPECT_EQ(Angebote(), reichlich);
                ASSERT_EQ(ergebnis.CachesUndReste.size(), 1u);
                EXPECT_EQ(ergebnis.CachesUndReste[0]->Frei, frei);
                // The folder was asked for again until it could be listed.
                EXPECT_GE(fs->NamenAufrufe() - vorher, 4);
            }
            EXPECT_TRUE(ergebnis.OhneZugriff.empty());
            // Resets the failure so the next case starts from a file system that lists normally.
            fs->ListeScheitert(H(ordner), FakeDateiSystem::Listenfehler::Keiner);
        }
    }
}

TEST_F(CachesUndReste, Abbruch) {
    Datei("Library/Caches/a/x", 2'000'000);
    std::stop_source quelle;
    // The stop is requested before the search starts, so the run must throw Abgebrochen rather
    // than return a partial result.
    quelle.request_stop();
    EXPECT_THROW(Laufen(quelle.get_token()), Abgebrochen);
}

} // namespace
