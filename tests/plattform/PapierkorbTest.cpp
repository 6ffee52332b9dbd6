#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

using namespace Sortello::Kern;
using namespace Sortello::Kern::Plattform;
using SortelloTest::LiesDatei;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;
using SortelloTest::UmgebungsVariable;

namespace {

bool Da(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::vector<std::string> Inhalt(const std::string& ordner) {
    std::vector<std::string> aus;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(ordner, ec)) aus.push_back(e.path().filename().string());
    std::sort(aus.begin(), aus.end());
    return aus;
}

// A home and a data folder in a temporary folder; the Trash is read from the environment.
struct Heim {
    TempOrdner t;
    UmgebungsVariable home{"HOME", t / "heim"};
    UmgebungsVariable daten{"XDG_DATA_HOME", t / "daten"};
    std::string Korb() const { return t / "daten/Trash"; }
    Heim() { MachOrdner(t / "heim"); }
};

std::string InfoVon(const std::string& korb, const std::string& name) {
    return LiesDatei(korb + "/info/" + name + ".trashinfo");
}

// Marks every path below wurzel as lying on another device.
FreedesktopPapierkorb::GeraetSuche ZweitesLaufwerk(std::string wurzel) {
    return [wurzel](const std::string& p) -> std::optional<uint64_t> {
        if (!Da(p)) return std::nullopt;
        return Pfad::IstInnerhalb(p, wurzel) ? 2u : 1u;
    };
}

} // namespace

TEST(Papierkorb, HeimPapierkorbAusDerUmgebung) {
    TempOrdner t;
    UmgebungsVariable home("HOME", t / "heim");
    {
        UmgebungsVariable x("XDG_DATA_HOME", t / "daten/");
        EXPECT_EQ(FreedesktopPapierkorb::HeimPapierkorbAusUmgebung(), t / "daten/Trash");
        EXPECT_EQ(FreedesktopPapierkorb().HeimPapierkorb(), t / "daten/Trash");
    }
    for (std::optional<std::string> x : {std::optional<std::string>{}, std::optional<std::string>{""},
                                         std::optional<std::string>{"relativ"}}) {
        UmgebungsVariable v("XDG_DATA_HOME", x);
        EXPECT_EQ(FreedesktopPapierkorb::HeimPapierkorbAusUmgebung(), t / "heim/.local/share/Trash");
    }
}

TEST(Papierkorb, PfadKodierungUndNamen) {
    EXPECT_EQ(FreedesktopPapierkorb::PfadKodieren("/a b/ü/100%/x~y_z-1.txt"), "/a%20b/%C3%BC/100%25/x~y_z-1.txt");
    EXPECT_EQ(FreedesktopPapierkorb::PfadKodieren("/a+b&c#d?e'f\n"), "/a%2Bb%26c%23d%3Fe%27f%0A");
    EXPECT_EQ(FreedesktopPapierkorb::PfadDekodieren("/a%20b/%c3%bc/100%25"), "/a b/ü/100%");
    EXPECT_EQ(FreedesktopPapierkorb::PfadDekodieren("/a+b"), "/a+b");
    EXPECT_FALSE(FreedesktopPapierkorb::PfadDekodieren("/kaputt%2"));
    EXPECT_FALSE(FreedesktopPapierkorb::PfadDekodieren("/kaputt%zz"));

    struct Fall {
        const char* name;
        int n;
        const char* kandidat;
    } faelle[] = {
        {"Foto.jpg", 1, "Foto.jpg"},     {"Foto.jpg", 2, "Foto.2.jpg"},     {"Foto.jpg", 13, "Foto.13.jpg"},
        {"archiv.tar.gz", 2, "archiv.tar.2.gz"}, {"Ordner", 3, "Ordner.3"}, {".bashrc", 2, ".bashrc.2"},
    };
    for (auto f : faelle) EXPECT_EQ(FreedesktopPapierkorb::Kandidat(f.name, f.n), f.kandidat) << f.name << " " << f.n;

    // Long names are cut so the info file's name fits, between whole characters.
    std::string lang;
    for (int i = 0; i < 120; ++i) lang += "ü";
    lang += ".txt";
    for (int n : {1, 2, 99999}) {
        std::string k = FreedesktopPapierkorb::Kandidat(lang, n);
        EXPECT_LE(k.size() + 10, 255u) << n;
        EXPECT_TRUE(k.ends_with(n > 1 ? "." + std::to_string(n) + ".txt" : ".txt")) << k;
        EXPECT_TRUE(Text::IstGueltigesUtf8(k)) << n;
    }
}

TEST(Papierkorb, VerschiebtDateiUndOrdnerMitGueltigerInfo) {
    Heim h;
    const std::string datei = h.t / "heim/Mein Bericht ü 100%.txt";
    SchreibeDatei(datei, "Bericht");
    SchreibeDatei(h.t / "heim/Fotos/2020/a.jpg", "jpg");
    FreedesktopPapierkorb korb;
    ASSERT_TRUE(korb.Verfuegbar());
    EXPECT_FALSE(korb.Hinweis());

    auto vorher = Zeit::Jetzt();
    auto e = korb.InDenPapierkorb(datei);
    ASSERT_TRUE(e.Ok) << e.Text();
    EXPECT_FALSE(e.Fehler);
    EXPECT_EQ(e.Ziel, h.Korb() + "/files/Mein Bericht ü 100%.txt");
    EXPECT_FALSE(Da(datei));
    EXPECT_EQ(LiesDatei(*e.Ziel), "Bericht");

    std::string info = InfoVon(h.Korb(), "Mein Bericht ü 100%.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m,
                                 std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)\n")))
        << info;
    EXPECT_EQ(m[1].str(), h.t.Pfad() + "/heim/Mein%20Bericht%20%C3%BC%20100%25.txt");
    // DeletionDate is local time.
    auto wann = Zeit::AusLokal(std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]),
                               std::stoi(m[7]));
    ASSERT_TRUE(wann);
    EXPECT_LE(Zeit::Sekunden(vorher) - 1, Zeit::Sekunden(*wann));
    EXPECT_LE(Zeit::Sekunden(*wann), Zeit::Sekunden(Zeit::Jetzt()) + 1);

    struct stat st;
    ASSERT_EQ(::stat((h.Korb() + "/info/Mein Bericht ü 100%.txt.trashinfo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(h.Korb().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto o = korb.InDenPapierkorb(h.t / "heim/Fotos");
    ASSERT_TRUE(o.Ok) << o.Text();
    EXPECT_EQ(LiesDatei(h.Korb() + "/files/Fotos/2020/a.jpg"), "jpg");
    EXPECT_NE(InfoVon(h.Korb(), "Fotos").find("\nPath=" + h.t.Pfad() + "/heim/Fotos\n"), std::string::npos);
}

TEST(Papierkorb, GleicheNamenUeberlebenBeide) {
    Heim h;
    SchreibeDatei(h.t / "heim/a/x.txt", "eins");
    SchreibeDatei(h.t / "heim/b/x.txt", "zwei");
    SchreibeDatei(h.t / "heim/c/x.txt", "drei");
    // A file without info file holds the third name already; it stays untouched.
    SchreibeDatei(h.Korb() + "/files/x.3.txt", "verwaist");
    FreedesktopPapierkorb korb;
    auto a = korb.InDenPapierkorb(h.t / "heim/a/x.txt");
    auto b = korb.InDenPapierkorb(h.t / "heim/b/x.txt");
    auto c = korb.InDenPapierkorb(h.t / "heim/c/x.txt");
    ASSERT_TRUE(a.Ok && b.Ok && c.Ok) << a.Text() << b.Text() << c.Text();
    EXPECT_EQ(*a.Ziel, h.Korb() + "/files/x.txt");
    EXPECT_EQ(*b.Ziel, h.Korb() + "/files/x.2.txt");
    EXPECT_EQ(*c.Ziel, h.Korb() + "/files/x.4.txt");
    EXPECT_EQ(LiesDatei(*a.Ziel), "eins");
    EXPECT_EQ(LiesDatei(*b.Ziel), "zwei");
    EXPECT_EQ(LiesDatei(*c.Ziel), "drei");
    EXPECT_EQ(LiesDatei(h.Korb() + "/files/x.3.txt"), "verwaist");
    EXPECT_NE(InfoVon(h.Korb(), "x.2.txt").find("Path=" + h.t.Pfad() + "/heim/b/x.txt\n"), std::string::npos);
    EXPECT_EQ(Inhalt(h.Korb() + "/info"),
              (std::vector<std::string>{"x.2.txt.trashinfo", "x.4.txt.trashinfo", "x.txt.trashinfo"}));
}

TEST(Papierkorb, LangerNameWirdGekuerztUndBehaeltSeinenOrt) {
    Heim h;
    std::string name(240, 'n');
    name += ".txt";
    SchreibeDatei(h.t / ("heim/" + name), "lang");
    FreedesktopPapierkorb korb;
    auto e = korb.InDenPapierkorb(h.t / ("heim/" + name));
    ASSERT_TRUE(e.Ok) << e.Text();
    EXPECT_EQ(LiesDatei(*e.Ziel), "lang");
    auto zurueck = korb.Zuruecklegen(*e.Ziel);
    ASSERT_TRUE(zurueck.Ok) << zurueck.Text();
    EXPECT_EQ(zurueck.Ziel, h.t / ("heim/" + name));
}

TEST(Papierkorb, VerknuepfungWirdSelbstVerschoben) {
    Heim h;
    SchreibeDatei(h.t / "heim/ziel.txt", "bleibt");
    ASSERT_EQ(::symlink((h.t / "heim/ziel.txt").c_str(), (h.t / "heim/link").c_str()), 0);
    FreedesktopPapierkorb korb;
    auto e = korb.InDenPapierkorb(h.t / "heim/link");
    ASSERT_TRUE(e.Ok) << e.Text();
    EXPECT_EQ(LiesDatei(h.t / "heim/ziel.txt"), "bleibt");
    struct stat st;
    ASSERT_EQ(::lstat(e.Ziel->c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(Papierkorb, FehlschlaegeMeldenUndHinterlassenNichts) {
    Heim h;
    SchreibeDatei(h.t / "heim/da.txt", "x");
    FreedesktopPapierkorb korb;
    ASSERT_TRUE(korb.InDenPapierkorb(h.t / "heim/da.txt").Ok);

    struct Fall {
        std::string pfad;
        const char* grund;
    } faelle[] = {
        {h.t / "heim/fehlt.txt", "nicht gefunden"},
        {"relativ/x", "ungültiger Pfad"},
        {h.t / "heim/./x", "ungültiger Pfad"},
        {"/", "ungültiger Pfad"},
        // Moving the data folder into its own Trash fails in the rename, after the name was
        // reserved: the info file must go again.
        {h.t / "daten", "konnte nicht in den Papierkorb"},
    };
    for (const auto& f : faelle) {
        auto e = korb.InDenPapierkorb(f.pfad);
        EXPECT_FALSE(e.Ok) << f.pfad;
        EXPECT_FALSE(e.Ziel) << f.pfad;
        ASSERT_TRUE(e.Fehler) << f.pfad;
        EXPECT_NE(e.Fehler->find(f.grund), std::string::npos) << *e.Fehler;
    }
    EXPECT_TRUE(Da(h.t / "daten/Trash/files"));
    EXPECT_EQ(Inhalt(h.Korb() + "/info"), (std::vector<std::string>{"da.txt.trashinfo"}));
    EXPECT_EQ(Inhalt(h.Korb() + "/files"), (std::vector<std::string>{"da.txt"}));
    // The bridge answers the same way and never raises.
    EXPECT_FALSE(Nativ::InDenPapierkorb(h.t / "heim/fehlt.txt").Ok);
}

TEST(Papierkorb, ZuruecklegenOhneUeberschreiben) {
    Heim h;
    const std::string datei = h.t / "heim/Ordner mit ü/Brief 50%.txt";
    SchreibeDatei(datei, "original");
    FreedesktopPapierkorb korb;
    auto e = korb.InDenPapierkorb(datei);
    ASSERT_TRUE(e.Ok);

    SchreibeDatei(datei, "neu");
    auto besetzt = korb.Zuruecklegen(*e.Ziel);
    EXPECT_FALSE(besetzt.Ok);
    ASSERT_TRUE(besetzt.Fehler);
    EXPECT_NE(besetzt.Fehler->find("gibt es schon"), std::string::npos) << *besetzt.Fehler;
    EXPECT_EQ(LiesDatei(datei), "neu");
    EXPECT_EQ(LiesDatei(*e.Ziel), "original");
    EXPECT_TRUE(Da(h.Korb() + "/info/Brief 50%.txt.trashinfo"));

    ASSERT_EQ(::unlink(datei.c_str()), 0);
    auto z = korb.Zuruecklegen(*e.Ziel);
    ASSERT_TRUE(z.Ok) << z.Text();
    EXPECT_EQ(z.Ziel, datei);
    EXPECT_EQ(LiesDatei(datei), "original");
    EXPECT_FALSE(Da(*e.Ziel));
    EXPECT_TRUE(Inhalt(h.Korb() + "/info").empty());

    for (const std::string& p : {*e.Ziel, h.t / "heim/irgendwas", std::string("kaputt")}) {
        auto f = korb.Zuruecklegen(p);
        EXPECT_FALSE(f.Ok) << p;
        EXPECT_TRUE(f.Fehler) << p;
    }
}

TEST(Papierkorb, AnderesLaufwerkNutztDessenPapierkorb) {
    Heim h;
    const std::string usb = h.t / "usb";
    const std::string uid = std::to_string(::getuid());
    SchreibeDatei(usb + "/Dokumente/a b.txt", "auf dem Stick");
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb)});

    auto e = korb.InDenPapierkorb(usb + "/Dokumente/a b.txt");
    ASSERT_TRUE(e.Ok) << e.Text();
    const std::string eigener = usb + "/.Trash-" + uid;
    EXPECT_EQ(e.Ziel, eigener + "/files/a b.txt");
    EXPECT_NE(InfoVon(eigener, "a b.txt").find("\nPath=Dokumente/a%20b.txt\n"), std::string::npos);
    EXPECT_FALSE(Da(h.Korb())) << "der Heim-Papierkorb bleibt unberührt";
    struct stat st;
    ASSERT_EQ(::stat(eigener.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto z = korb.Zuruecklegen(*e.Ziel);
    ASSERT_TRUE(z.Ok) << z.Text();
    EXPECT_EQ(z.Ziel, usb + "/Dokumente/a b.txt");
    EXPECT_EQ(LiesDatei(*z.Ziel), "auf dem Stick");
}

TEST(Papierkorb, GemeinsamerPapierkorbNurWennEchtUndSticky) {
    Heim h;
    const std::string usb = h.t / "usb";
    const std::string uid = std::to_string(::getuid());
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb)});

    // A real, sticky .Trash: the user's folder below it.
    MachOrdner(usb + "/.Trash");
    ASSERT_EQ(::chmod((usb + "/.Trash").c_str(), 01777), 0);
    SchreibeDatei(usb + "/a.txt", "a");
    auto a = korb.InDenPapierkorb(usb + "/a.txt");
    ASSERT_TRUE(a.Ok) << a.Text();
    EXPECT_EQ(a.Ziel, usb + "/.Trash/" + uid + "/files/a.txt");
    EXPECT_NE(InfoVon(usb + "/.Trash/" + uid, "a.txt").find("\nPath=a.txt\n"), std::string::npos);
    auto za = korb.Zuruecklegen(*a.Ziel);
    ASSERT_TRUE(za.Ok) << za.Text();
    EXPECT_EQ(za.Ziel, usb + "/a.txt");

    // Not sticky: left alone, our own .Trash-$uid is used.
    ASSERT_EQ(::chmod((usb + "/.Trash").c_str(), 0777), 0);
    auto b = korb.InDenPapierkorb(usb + "/a.txt");
    ASSERT_TRUE(b.Ok) << b.Text();
    EXPECT_EQ(b.Ziel, usb + "/.Trash-" + uid + "/files/a.txt");
    ASSERT_TRUE(korb.Zuruecklegen(*b.Ziel).Ok);

    // A link named .Trash is never followed, even to a sticky folder.
    std::filesystem::remove_all(usb + "/.Trash");
    MachOrdner(h.t / "anderswo");
    ASSERT_EQ(::chmod((h.t / "anderswo").c_str(), 01777), 0);
    ASSERT_EQ(::symlink((h.t / "anderswo").c_str(), (usb + "/.Trash").c_str()), 0);
    auto c = korb.InDenPapierkorb(usb + "/a.txt");
    ASSERT_TRUE(c.Ok) << c.Text();
    EXPECT_EQ(c.Ziel, usb + "/.Trash-" + uid + "/files/a.txt");
    EXPECT_TRUE(Inhalt(h.t / "anderswo").empty());
    ASSERT_TRUE(korb.Zuruecklegen(*c.Ziel).Ok);

    // A file named .Trash is no shared Trash either.
    ASSERT_EQ(::unlink((usb + "/.Trash").c_str()), 0);
    SchreibeDatei(usb + "/.Trash", "kein Ordner");
    auto d = korb.InDenPapierkorb(usb + "/a.txt");
    ASSERT_TRUE(d.Ok) << d.Text();
    EXPECT_EQ(d.Ziel, usb + "/.Trash-" + uid + "/files/a.txt");
    ASSERT_TRUE(korb.Zuruecklegen(*d.Ziel).Ok);

    // A user folder in the sticky .Trash that someone else made beforehand is not ours.
    if (::getuid() == 0) {
        ASSERT_EQ(::unlink((usb + "/.Trash").c_str()), 0);
        MachOrdner(usb + "/.Trash/" + uid);
        ASSERT_EQ(::chmod((usb + "/.Trash").c_str(), 01777), 0);
        ASSERT_EQ(::chown((usb + "/.Trash/" + uid).c_str(), 4242, 4242), 0);
        auto f = korb.InDenPapierkorb(usb + "/a.txt");
        ASSERT_TRUE(f.Ok) << f.Text();
        EXPECT_EQ(f.Ziel, usb + "/.Trash-" + uid + "/files/a.txt");
        EXPECT_TRUE(Inhalt(usb + "/.Trash/" + uid).empty());
    }
}

TEST(Papierkorb, AnderesLaufwerkOhneBrauchbarenPapierkorbScheitertSauber) {
    Heim h;
    const std::string usb = h.t / "usb";
    const std::string uid = std::to_string(::getuid());
    SchreibeDatei(usb + "/a.txt", "bleibt");
    MachOrdner(h.t / "fremd");
    ASSERT_EQ(::symlink((h.t / "fremd").c_str(), (usb + "/.Trash-" + uid).c_str()), 0);
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb)});
    auto e = korb.InDenPapierkorb(usb + "/a.txt");
    EXPECT_FALSE(e.Ok);
    EXPECT_FALSE(e.Ziel);
    ASSERT_TRUE(e.Fehler);
    EXPECT_NE(e.Fehler->find("keinen Papierkorb"), std::string::npos) << *e.Fehler;
    EXPECT_EQ(LiesDatei(usb + "/a.txt"), "bleibt");
    EXPECT_TRUE(Inhalt(h.t / "fremd").empty());
    EXPECT_FALSE(Da(h.Korb()));
}

TEST(Papierkorb, VerfuegbarWirdGeprueft) {
    TempOrdner t;
    SchreibeDatei(t / "datei", "x");
    struct Fall {
        std::string korb;
        bool verfuegbar;
    } faelle[] = {
        {t / "noch/nicht/da/Trash", true},
        {t.Pfad(), true},
        {t / "datei/Trash", false},
        {t / "datei", false},
    };
    for (const auto& f : faelle) {
        FreedesktopPapierkorb korb({f.korb, {}});
        EXPECT_EQ(korb.Verfuegbar(), f.verfuegbar) << f.korb;
        auto hinweis = korb.Hinweis();
        EXPECT_EQ(hinweis.has_value(), !f.verfuegbar) << f.korb;
        if (hinweis) {
            EXPECT_NE(hinweis->find(f.korb), std::string::npos) << *hinweis;
        }
    }
    // Nothing was made by asking.
    EXPECT_FALSE(Da(t / "noch"));
}
