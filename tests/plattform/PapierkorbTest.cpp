#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

using namespace Sortello::Kern;
using namespace Sortello::Kern::Plattform;
using SortelloTest::LiesDatei;
using SortelloTest::MachOrdner;
using SortelloTest::SchreibeDatei;
using SortelloTest::TempOrdner;
using SortelloTest::UmgebungsVariable;
using SortelloTest::ImKindprozess;
using SortelloTest::KindUeberspringen;
using SortelloTest::kUebersprungen;
using SortelloTest::MountBind;
using SortelloTest::MountTmpfs;
using SortelloTest::AbbildEinhaengen;
using SortelloTest::Ausfuehren;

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

// Every folder below wurzel lies on a mount of its own with wurzel as its top; everything
// else on "/".
FreedesktopPapierkorb::MountSuche ZweitesLaufwerk(std::string wurzel) {
    return [wurzel](int, const std::string& p) -> std::optional<std::string> {
        return Pfad::IstInnerhalb(p, wurzel) ? wurzel : "/";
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
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb), {}});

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
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb), {}});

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
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb), {}});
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
        FreedesktopPapierkorb korb({f.korb, {}, {}});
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

namespace {

std::string Uid() { return std::to_string(::getuid()); }

// A move into the Trash as a file manager would see it.
void Zurueck(FreedesktopPapierkorb& korb, const PapierkorbErgebnis& e, const std::string& pfad) {
    ASSERT_TRUE(e.Ok) << e.Text();
    auto z = korb.Zuruecklegen(*e.Ziel);
    ASSERT_TRUE(z.Ok) << z.Text();
    EXPECT_EQ(z.Ziel, pfad);
    EXPECT_TRUE(Da(pfad));
}

} // namespace

// The top of a drive is its mount point, from the mount table: a bind mount is a mount of
// its own (rename cannot leave it), no Trash is ever made above it, and the home Trash is
// used for every item on the home Trash's own mount.
TEST(Papierkorb, ObersterOrdnerAusDerMountTabelle) {
    TempOrdner t;
    // Everything on a tmpfs of its own, so no Trash can land on a real drive.
    const std::string welt = t / "welt", quelle = welt + "/quelle", bind = welt + "/bind";
    const std::string uid = Uid();
    int code = ImKindprozess([&] {
        if (!MountTmpfs(welt)) KindUeberspringen("tmpfs lässt sich nicht einhängen");
        MachOrdner(quelle + "/heim/.local/share");
        if (!MountBind(quelle, bind)) KindUeberspringen("bind mount geht nicht");
        SchreibeDatei(bind + "/sub/ueber-bind.txt", "b");
        SchreibeDatei(quelle + "/heim/im-heim.txt", "h");
        SchreibeDatei(quelle + "/anderswo.txt", "a");

        // The home Trash lies on the tmpfs (reached without the bind mount).
        FreedesktopPapierkorb korb({quelle + "/heim/.local/share/Trash", {}, {}});
        struct Fall {
            std::string pfad;
            std::string korb;      // the Trash folder expected
            std::string pfadWert;  // Path= expected
        } faelle[] = {
            {bind + "/sub/ueber-bind.txt", bind + "/.Trash-" + uid, "sub/ueber-bind.txt"},
            {quelle + "/heim/im-heim.txt", quelle + "/heim/.local/share/Trash", quelle + "/heim/im-heim.txt"},
            // Same tmpfs as the home Trash, outside the home: still the home Trash.
            {quelle + "/anderswo.txt", quelle + "/heim/.local/share/Trash", quelle + "/anderswo.txt"},
        };
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.pfad);
            auto e = korb.InDenPapierkorb(f.pfad);
            ASSERT_TRUE(e.Ok) << e.Text();
            EXPECT_EQ(e.Ziel, f.korb + "/files/" + std::string(Pfad::Name(f.pfad)));
            EXPECT_NE(InfoVon(f.korb, std::string(Pfad::Name(f.pfad))).find("\nPath=" + f.pfadWert + "\n"),
                      std::string::npos);
            Zurueck(korb, e, f.pfad);
        }
        // Nothing was made above the bind mount: not on the tmpfs' top, not on the drive below.
        EXPECT_EQ(Inhalt(welt), (std::vector<std::string>{"bind", "quelle"}));
        EXPECT_FALSE(Da(t / (".Trash-" + uid)));
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum (root)";
    EXPECT_EQ(code, 0);
}

// An item on "/" whose home Trash lies on another mount: no Trash folder is made at the
// root of the system drive. Run in a chroot so a fault could never touch the real root.
TEST(Papierkorb, AufDerSystemwurzelEntstehtKeinPapierkorb) {
    TempOrdner t;
    const std::string wurzel = t / "wurzel";
    SchreibeDatei(wurzel + "/daten/a.txt", "bleibt");
    MachOrdner(wurzel + "/heim");
    int code = ImKindprozess(
        [&] {
            if (::chroot(wurzel.c_str()) != 0 || ::chdir("/") != 0) KindUeberspringen("chroot geht nicht");
            auto mounts = [](int, const std::string& p) -> std::optional<std::string> {
                return Pfad::IstInnerhalb(p, "/heim") ? "/heim" : "/";
            };
            FreedesktopPapierkorb korb({"/heim/Trash", mounts, {}});
            auto e = korb.InDenPapierkorb("/daten/a.txt");
            EXPECT_FALSE(e.Ok);
            ASSERT_TRUE(e.Fehler);
            EXPECT_NE(e.Fehler->find("keinen Papierkorb"), std::string::npos) << *e.Fehler;
            EXPECT_EQ(Inhalt("/"), (std::vector<std::string>{"daten", "heim"}));
            EXPECT_EQ(LiesDatei("/daten/a.txt"), "bleibt");
        },
        false);
    if (code == kUebersprungen) GTEST_SKIP() << "braucht chroot (root)";
    EXPECT_EQ(code, 0);
}

// A file system that refuses RENAME_NOREPLACE (NFS answers EINVAL): a plain rename onto the
// name the info file reserved, once it is seen free.
TEST(Papierkorb, OhneNoReplaceEinfachesUmbenennenAufDenReserviertenNamen) {
    Heim h;
    std::vector<unsigned> flags;
    FreedesktopPapierkorb::Umbenennen wieNfs = [&](int vonFd, const char* von, int nachFd, const char* nach,
                                                   unsigned f) {
        flags.push_back(f);
        if (f & RENAME_NOREPLACE) return EINVAL;
        return ::renameat(vonFd, von, nachFd, nach) == 0 ? 0 : errno;
    };
    FreedesktopPapierkorb korb({h.Korb(), {}, wieNfs});
    SchreibeDatei(h.t / "heim/a/x.txt", "eins");
    SchreibeDatei(h.t / "heim/b/x.txt", "zwei");
    // A file without info file holds the first name: it is seen and kept.
    SchreibeDatei(h.Korb() + "/files/x.txt", "verwaist");

    auto a = korb.InDenPapierkorb(h.t / "heim/a/x.txt");
    ASSERT_TRUE(a.Ok) << a.Text();
    EXPECT_EQ(a.Ziel, h.Korb() + "/files/x.2.txt");
    EXPECT_EQ(flags, (std::vector<unsigned>{RENAME_NOREPLACE, RENAME_NOREPLACE, 0}));
    auto b = korb.InDenPapierkorb(h.t / "heim/b/x.txt");
    ASSERT_TRUE(b.Ok) << b.Text();
    EXPECT_EQ(b.Ziel, h.Korb() + "/files/x.3.txt");
    EXPECT_EQ(LiesDatei(h.Korb() + "/files/x.txt"), "verwaist");
    EXPECT_EQ(LiesDatei(*a.Ziel), "eins");
    EXPECT_EQ(Inhalt(h.Korb() + "/info"), (std::vector<std::string>{"x.2.txt.trashinfo", "x.3.txt.trashinfo"}));

    // Put back the same way, never over what is there now.
    SchreibeDatei(h.t / "heim/b/x.txt", "neu");
    auto besetzt = korb.Zuruecklegen(*b.Ziel);
    EXPECT_FALSE(besetzt.Ok);
    EXPECT_EQ(LiesDatei(h.t / "heim/b/x.txt"), "neu");
    Zurueck(korb, a, h.t / "heim/a/x.txt");
    EXPECT_EQ(LiesDatei(h.t / "heim/a/x.txt"), "eins");
}

// Names of bytes that are no UTF-8 are cut where they are, never to nothing.
TEST(Papierkorb, LangeNamenOhneUtf8BehaltenEinenNamen) {
    const std::string roh(250, '\x80');
    for (const std::string& name : {roh, roh + ".txt", std::string("a") + std::string(249, '\xBF'),
                                    std::string(200, 'x') + std::string(50, '\xE2')}) {
        for (int n : {1, 2, 99999}) {
            std::string k = FreedesktopPapierkorb::Kandidat(name, n);
            EXPECT_FALSE(k.empty()) << n;
            EXPECT_LE(k.size() + 10, 255u) << n;
            EXPECT_GE(k.size(), 200u) << n;
        }
    }
    Heim h;
    SchreibeDatei(h.t / ("heim/" + roh), "roh");
    FreedesktopPapierkorb korb;
    auto e = korb.InDenPapierkorb(h.t / ("heim/" + roh));
    ASSERT_TRUE(e.Ok) << e.Text();
    EXPECT_EQ(LiesDatei(*e.Ziel), "roh");
    Zurueck(korb, e, h.t / ("heim/" + roh));
}

// Usable only when the folders a move writes to can be written: files and info as real
// folders, or the Trash folder itself where they are still missing.
TEST(Papierkorb, VerfuegbarPrueftFilesUndInfo) {
    struct Fall {
        const char* name;
        std::function<void(const std::string& korb)> machen;
        bool verfuegbar;
        bool nurOhneRoot;  // a lack of rights that root does not feel
    };
    const Fall faelle[] = {
        {"beide da", [](const std::string& k) { MachOrdner(k + "/files"); MachOrdner(k + "/info"); }, true, false},
        {"beide fehlen", [](const std::string&) {}, true, false},
        {"files ist eine Datei", [](const std::string& k) { SchreibeDatei(k + "/files", "x"); MachOrdner(k + "/info"); },
         false, false},
        {"info ist eine Verknüpfung",
         [](const std::string& k) {
             MachOrdner(k + "/files");
             MachOrdner(k + "/anderswo");
             ASSERT_EQ(::symlink((k + "/anderswo").c_str(), (k + "/info").c_str()), 0);
         },
         false, false},
        {"info nicht beschreibbar",
         [](const std::string& k) {
             MachOrdner(k + "/files");
             MachOrdner(k + "/info");
             ::chmod((k + "/info").c_str(), 0500);
         },
         false, true},
        {"files nicht beschreibbar",
         [](const std::string& k) {
             MachOrdner(k + "/files");
             MachOrdner(k + "/info");
             ::chmod((k + "/files").c_str(), 0500);
         },
         false, true},
        {"Papierkorb nicht beschreibbar, info fehlt",
         [](const std::string& k) {
             MachOrdner(k + "/files");
             ::chmod(k.c_str(), 0500);
         },
         false, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TempOrdner t;
        const std::string korb = t / "Trash";
        MachOrdner(korb);
        f.machen(korb);
        auto pruefen = [&] {
            FreedesktopPapierkorb p({korb, {}, {}});
            EXPECT_EQ(p.Verfuegbar(), f.verfuegbar);
            EXPECT_EQ(p.Hinweis().has_value(), !f.verfuegbar);
        };
        if (!f.nurOhneRoot || ::geteuid() != 0) {
            pruefen();
            continue;
        }
        // As root, ask as an ordinary user who owns the folders.
        ::chmod(t.Pfad().c_str(), 0755);
        for (const auto& p : {korb, korb + "/files", korb + "/info"}) ::lchown(p.c_str(), 65534, 65534);
        int code = ImKindprozess(
            [&] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) KindUeberspringen("setuid geht nicht");
                pruefen();
            },
            false);
        if (code != kUebersprungen) {
            EXPECT_EQ(code, 0);
        }
    }
}

// A folder removed after the item went to the Trash is made again on put-back, but never
// through a link; an item that exists again is never overwritten.
TEST(Papierkorb, ZuruecklegenMachtFehlendeOrdnerNieUeberVerknuepfungen) {
    Heim h;
    FreedesktopPapierkorb korb;
    SchreibeDatei(h.t / "heim/a/b/c/brief.txt", "brief");
    auto e = korb.InDenPapierkorb(h.t / "heim/a/b/c/brief.txt");
    ASSERT_TRUE(e.Ok) << e.Text();
    std::filesystem::remove_all(h.t / "heim/a");
    Zurueck(korb, e, h.t / "heim/a/b/c/brief.txt");
    EXPECT_EQ(LiesDatei(h.t / "heim/a/b/c/brief.txt"), "brief");
    EXPECT_TRUE(Inhalt(h.Korb() + "/info").empty());

    // A home Trash reached through a link (a home under a linked /home) works both ways.
    MachOrdner(h.t / "daten");
    ASSERT_EQ(::symlink((h.t / "daten").c_str(), (h.t / "daten-link").c_str()), 0);
    FreedesktopPapierkorb ueberLinkKorb({h.t / "daten-link/Trash", {}, {}});
    Zurueck(ueberLinkKorb, ueberLinkKorb.InDenPapierkorb(h.t / "heim/a/b/c/brief.txt"), h.t / "heim/a/b/c/brief.txt");

    // The folder is now a link to somewhere else: refused, nothing lands there.
    auto f = korb.InDenPapierkorb(h.t / "heim/a/b/c/brief.txt");
    ASSERT_TRUE(f.Ok) << f.Text();
    std::filesystem::remove_all(h.t / "heim/a/b");
    MachOrdner(h.t / "fremd");
    ASSERT_EQ(::symlink((h.t / "fremd").c_str(), (h.t / "heim/a/b").c_str()), 0);
    auto ueberLink = korb.Zuruecklegen(*f.Ziel);
    EXPECT_FALSE(ueberLink.Ok);
    ASSERT_TRUE(ueberLink.Fehler);
    EXPECT_NE(ueberLink.Fehler->find("Verknüpfung"), std::string::npos) << *ueberLink.Fehler;
    EXPECT_TRUE(Inhalt(h.t / "fremd").empty());
    EXPECT_EQ(LiesDatei(*f.Ziel), "brief");
    EXPECT_TRUE(Da(h.Korb() + "/info/brief.txt.trashinfo"));
}

// A drive's Trash names places relative to the drive's top; an absolute path or one with
// ".." would lead anywhere and is refused, the item stays in the Trash.
TEST(Papierkorb, ZuruecklegenAusLaufwerkNurUnterhalbDesLaufwerks) {
    Heim h;
    const std::string usb = h.t / "usb";
    const std::string korbOrdner = usb + "/.Trash-" + Uid();
    FreedesktopPapierkorb korb({h.Korb(), ZweitesLaufwerk(usb), {}});
    struct Fall {
        std::string wert;
        bool erlaubt;
    } faelle[] = {
        {h.t / "draussen/absolut.txt", false},
        {"../draussen.txt", false},
        {"sub/../../draussen.txt", false},
        {"sub/..", false},
        {"sub/drin.txt", true},
    };
    int n = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wert);
        const std::string name = "x" + std::to_string(++n);
        SchreibeDatei(korbOrdner + "/files/" + name, "im Korb");
        SchreibeDatei(korbOrdner + "/info/" + name + ".trashinfo",
                      "[Trash Info]\nPath=" + FreedesktopPapierkorb::PfadKodieren(f.wert) +
                          "\nDeletionDate=2024-01-01T10:00:00\n");
        auto z = korb.Zuruecklegen(korbOrdner + "/files/" + name);
        EXPECT_EQ(z.Ok, f.erlaubt) << z.Text();
        if (!f.erlaubt) {
            ASSERT_TRUE(z.Fehler);
            EXPECT_NE(z.Fehler->find("ungültiger Ort"), std::string::npos) << *z.Fehler;
            EXPECT_EQ(LiesDatei(korbOrdner + "/files/" + name), "im Korb");
        }
    }
    EXPECT_FALSE(Da(h.t / "draussen"));
    EXPECT_FALSE(Da(h.t / "draussen.txt"));
    EXPECT_EQ(LiesDatei(usb + "/sub/drin.txt"), "im Korb");
}

// Many moves read the mount table once; a mount or unmount since the last move is seen by
// the next one, so a drive mounted inside an item meanwhile still stops its move.
TEST(Papierkorb, MountTabelleNurNachEinerAenderungNeuGelesen) {
    TempOrdner t;
    int code = ImKindprozess([&] {
        const std::string welt = t / "welt", heim = welt + "/heim";
        if (!MountTmpfs(welt)) KindUeberspringen("tmpfs lässt sich nicht einhängen");
        FreedesktopPapierkorb korb({welt + "/Trash", {}, {}});
        for (int i = 0; i < 5; ++i) {
            SchreibeDatei(heim + "/a" + std::to_string(i), "a");
            ASSERT_TRUE(korb.InDenPapierkorb(heim + "/a" + std::to_string(i)).Ok);
        }
        EXPECT_EQ(korb.MountTabellenLesungen(), 1u);

        // A drive mounted somewhere else: read again, once.
        ASSERT_TRUE(MountTmpfs(t / "anderes"));
        for (int i = 0; i < 3; ++i) {
            SchreibeDatei(heim + "/b" + std::to_string(i), "b");
            ASSERT_TRUE(korb.InDenPapierkorb(heim + "/b" + std::to_string(i)).Ok);
        }
        EXPECT_EQ(korb.MountTabellenLesungen(), 2u);

        // A drive mounted inside the next item.
        SchreibeDatei(heim + "/ordner/x.txt", "x");
        ASSERT_TRUE(MountTmpfs(heim + "/ordner/innen"));
        auto e = korb.InDenPapierkorb(heim + "/ordner");
        EXPECT_FALSE(e.Ok);
        EXPECT_NE(e.Fehler.value_or("").find("darin ist ein Laufwerk eingehängt"), std::string::npos);
        EXPECT_TRUE(Da(heim + "/ordner/x.txt"));
        EXPECT_EQ(korb.MountTabellenLesungen(), 3u);
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum (root)";
    EXPECT_EQ(code, 0);
}

// The home Trash kept open between moves is used only while its path still names it: a
// Trash or "files" folder moved away or replaced meanwhile is looked for again by its path.
TEST(Papierkorb, OffenGehaltenerPapierkorbNurSolangeErEsIst) {
    Heim h;
    FreedesktopPapierkorb korb;
    const std::string k = h.Korb();
    auto verschieben = [&](const std::string& name) {
        SchreibeDatei(h.t / ("heim/" + name), name);
        return korb.InDenPapierkorb(h.t / ("heim/" + name));
    };
    ASSERT_TRUE(verschieben("a").Ok);

    ASSERT_EQ(::rename((k + "/files").c_str(), (k + "/files-alt").c_str()), 0);
    auto b = verschieben("b");
    ASSERT_TRUE(b.Ok) << b.Text();
    EXPECT_EQ(b.Ziel, k + "/files/b");
    EXPECT_EQ(LiesDatei(k + "/files/b"), "b");
    EXPECT_EQ(Inhalt(k + "/files-alt"), (std::vector<std::string>{"a"}));

    ASSERT_EQ(::rename(k.c_str(), (k + "-weg").c_str()), 0);
    auto c = verschieben("c");
    ASSERT_TRUE(c.Ok) << c.Text();
    EXPECT_EQ(Inhalt(k + "/files"), (std::vector<std::string>{"c"}));
    EXPECT_EQ(Inhalt(k + "/info"), (std::vector<std::string>{"c.trashinfo"}));

    // "info" became a link to elsewhere: nothing is written there, the item stays.
    const std::string fremd = h.t / "fremd";
    MachOrdner(fremd);
    ASSERT_EQ(::rename((k + "/info").c_str(), (k + "/info-alt").c_str()), 0);
    ASSERT_EQ(::symlink(fremd.c_str(), (k + "/info").c_str()), 0);
    auto d = verschieben("d");
    EXPECT_FALSE(d.Ok);
    EXPECT_TRUE(Da(h.t / "heim/d"));
    EXPECT_TRUE(Inhalt(fremd).empty());
}

// What lands in the Trash against what the last check saw. On an overlay file system a copy up
// renews the birth time and may renew the identity; kind, size and modification time it keeps.
TEST(Papierkorb, ErwartungVergleichtWasDasDateisystemBehaelt) {
    DateiInfo gesehen;
    gesehen.Art = DateiArt::Datei;
    gesehen.Groesse = 3;
    gesehen.GeaendertGenau = {1'600'000'000, 250'000'000};
    gesehen.Geboren = GenaueZeit{1'700'000'000, 1};
    gesehen.Geraet = 41;
    gesehen.Inode = 7;
    const Erwartung erwartet{gesehen.Geraet, gesehen.Inode, gesehen.Art, gesehen.Groesse, gesehen.GeaendertGenau,
                             gesehen.Geboren};
    using B = Erwartung::Befund;
    struct Fall {
        const char* was;
        std::function<void(DateiInfo&)> aendern;
        B sonst, ueberlagert;
    } faelle[] = {
        {"dasselbe", [](DateiInfo&) {}, B::Gleich, B::Gleich},
        {"neu geboren", [](DateiInfo& i) { i.Geboren = GenaueZeit{1'700'000'001, 0}; }, B::Anders, B::Gleich},
        {"ohne Geburtszeit", [](DateiInfo& i) { i.Geboren.reset(); }, B::Anders, B::Gleich},
        {"andere Inode", [](DateiInfo& i) { i.Inode = 8; }, B::Anders, B::Unpruefbar},
        {"anderes Geraet", [](DateiInfo& i) { i.Geraet = 42; }, B::Anders, B::Unpruefbar},
        {"andere Art", [](DateiInfo& i) { i.Art = DateiArt::Anderes; }, B::Anders, B::Anders},
        {"andere Groesse", [](DateiInfo& i) { i.Groesse = 4; }, B::Anders, B::Anders},
        {"andere Zeit", [](DateiInfo& i) { i.GeaendertGenau.Nanosekunden += 1; }, B::Anders, B::Anders},
        {"andere Inode und Groesse", [](DateiInfo& i) { i.Inode = 8; i.Groesse = 4; }, B::Anders, B::Anders},
    };
    for (const auto& f : faelle) {
        DateiInfo jetzt = gesehen;
        f.aendern(jetzt);
        EXPECT_EQ(erwartet.Vergleichen(jetzt, false), f.sonst) << f.was;
        EXPECT_EQ(erwartet.Vergleichen(jetzt, true), f.ueberlagert) << f.was;
        EXPECT_EQ(erwartet.Passt(jetzt), f.sonst == B::Gleich) << f.was;
    }
    // Nothing known matches anything.
    DateiInfo fremd;
    fremd.Art = DateiArt::Ordner;
    EXPECT_EQ(Erwartung{}.Vergleichen(fremd, false), B::Gleich);
    EXPECT_EQ(Erwartung{}.Vergleichen(fremd, true), B::Gleich);
}

// A folder of an overlay file system's lower layer moves only where the overlay may record its
// new place (redirect_dir); else the move says why, and leaves no Trash folder on the overlay's
// top behind.
TEST(Papierkorb, OrdnerDerUnterenOverlaySchicht) {
    std::vector<std::string> uebersprungen;
    for (const bool umleiten : {false, true}) {
        SCOPED_TRACE(umleiten ? "redirect_dir=on" : "redirect_dir=off");
        TempOrdner t;
        const std::string grund = t / "grund", oben = t / "oben", heim = oben + "/heim";
        const int code = ImKindprozess([&] {
            if (!MountTmpfs(grund)) KindUeberspringen("tmpfs lässt sich nicht einhängen");
            SchreibeDatei(grund + "/unten/heim/.cache/alt/x", "alt");
            MachOrdner(grund + "/schicht");
            MachOrdner(grund + "/arbeit");
            MachOrdner(oben);
            const std::string optionen = "lowerdir=" + grund + "/unten,upperdir=" + grund + "/schicht,workdir=" +
                                         grund + "/arbeit,redirect_dir=" + (umleiten ? "on" : "off");
            if (::mount("overlay", oben.c_str(), "overlay", 0, optionen.c_str()) != 0)
                KindUeberspringen("overlay lässt sich nicht einhängen: " + std::string(std::strerror(errno)));
            FreedesktopPapierkorb korb({heim + "/.local/share/Trash", {}, {}});
            auto e = korb.InDenPapierkorb(heim + "/.cache/alt");
            if (umleiten) {
                ASSERT_TRUE(e.Ok) << e.Text();
                EXPECT_EQ(LiesDatei(heim + "/.local/share/Trash/files/alt/x"), "alt");
                return;
            }
            EXPECT_EQ(e, PapierkorbErgebnis::Misserfolg("konnte nicht in den Papierkorb: das Overlay-Dateisystem "
                                                        "verschiebt diesen Ordner nicht, er liegt in seiner unteren "
                                                        "Schicht"));
            EXPECT_EQ(LiesDatei(heim + "/.cache/alt/x"), "alt");
            EXPECT_EQ(Inhalt(heim + "/.local/share/Trash/info"), std::vector<std::string>{});
            EXPECT_FALSE(Da(oben + "/.Trash-" + std::to_string(::getuid())));
        });
        if (code == kUebersprungen) {
            uebersprungen.push_back(umleiten ? "on" : "off");
            continue;
        }
        EXPECT_EQ(code, 0);
    }
    if (uebersprungen.size() == 2) GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum und das Recht, einzuhängen (root)";
}

// A btrfs subvolume that no mount holds has a device of its own, and nothing renames out of it:
// an item there stays, with a reason that says so, and no Trash folder or info file is made,
// neither on the drive's top nor at home. Items beside it, and items reached through a mount of
// the subvolume (a bind mount, a mount of it by name), go into their drive's Trash as ever.
TEST(Papierkorb, AusUntervolumenOhneMountNichts) {
    Heim h;
    const std::string usb = h.t / "usb", bind = h.t / "bind", eigen = h.t / "eigen", uid = Uid();
    const int code = ImKindprozess([&] {
        AbbildEinhaengen("btrfs", h.t / "usb.img", usb);
        ASSERT_EQ(Ausfuehren({"btrfs", "subvolume", "create", usb + "/Sub"}), 0);
        SchreibeDatei(usb + "/Sub/a.txt", "im Subvolume");
        SchreibeDatei(usb + "/Sub/tief/b.txt", "tiefer");
        SchreibeDatei(usb + "/daneben.txt", "daneben");
        FreedesktopPapierkorb korb({h.Korb(), {}, {}});
        const auto nein =
            PapierkorbErgebnis::Misserfolg("liegt in einem btrfs-Subvolume, aus dem der Papierkorb nichts aufnehmen kann");

        // Also where a shared, sticky .Trash waits at the top.
        for (const bool gemeinsam : {false, true}) {
            SCOPED_TRACE(gemeinsam ? "mit .Trash" : "ohne .Trash");
            if (gemeinsam) {
                MachOrdner(usb + "/.Trash");
                ASSERT_EQ(::chmod((usb + "/.Trash").c_str(), 01777), 0);
            }
            for (const char* rel : {"/Sub/a.txt", "/Sub/tief/b.txt"}) {
                const auto e = korb.InDenPapierkorb(usb + rel);
                EXPECT_EQ(e, nein) << rel << ": " << e.Text();
            }
            EXPECT_EQ(LiesDatei(usb + "/Sub/a.txt"), "im Subvolume");
            EXPECT_EQ(LiesDatei(usb + "/Sub/tief/b.txt"), "tiefer");
            EXPECT_EQ(Inhalt(usb), gemeinsam ? (std::vector<std::string>{".Trash", "Sub", "daneben.txt"})
                                             : (std::vector<std::string>{"Sub", "daneben.txt"}));
            if (gemeinsam) {
                EXPECT_EQ(Inhalt(usb + "/.Trash"), std::vector<std::string>{});
            }
            EXPECT_EQ(Inhalt(usb + "/Sub"), (std::vector<std::string>{"a.txt", "tief"}));
            EXPECT_FALSE(Da(h.Korb()));
        }
        std::filesystem::remove(usb + "/.Trash");

        // Beside the subvolume: the drive's own Trash, as before.
        auto d = korb.InDenPapierkorb(usb + "/daneben.txt");
        ASSERT_TRUE(d.Ok) << d.Text();
        EXPECT_EQ(d.Ziel, usb + "/.Trash-" + uid + "/files/daneben.txt");
        Zurueck(korb, d, usb + "/daneben.txt");

        // Through a mount of the subvolume: that mount's Trash, inside the subvolume.
        if (!MountBind(usb + "/Sub", bind)) KindUeberspringen("bind mount geht nicht");
        std::string geraet;
        for (const auto& m : Mounts::Aktuelle())
            if (m.Pfad == usb) geraet = m.Geraet;
        MachOrdner(eigen);
        ASSERT_EQ(Ausfuehren({"mount", "-t", "btrfs", "-o", "subvol=Sub", geraet, eigen}), 0);
        for (const auto& [pfad, oben] : std::vector<std::pair<std::string, std::string>>{
                 {bind + "/a.txt", bind}, {eigen + "/tief/b.txt", eigen}}) {
            SCOPED_TRACE(pfad);
            auto e = korb.InDenPapierkorb(pfad);
            ASSERT_TRUE(e.Ok) << e.Text();
            EXPECT_EQ(e.Ziel, oben + "/.Trash-" + uid + "/files/" + std::string(Pfad::Name(pfad)));
            Zurueck(korb, e, pfad);
        }
        EXPECT_FALSE(Da(h.Korb()));
    });
    if (code == kUebersprungen) GTEST_SKIP() << "braucht root, einen eigenen Mount-Namensraum, Loop-Geräte und mkfs.btrfs";
    EXPECT_EQ(code, 0);
}
