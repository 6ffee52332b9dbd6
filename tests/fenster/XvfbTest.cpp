// The real window on an X server of its own (Xvfb): it appears with its title and icon, and
// every screen and overlay looks as the stored pictures show. The pictures taken are kept in
// the build folder.
//
// Nothing in a picture comes from the machine: fontconfig reads a configuration of the test
// program (XvfbServer.cpp: the default faces changed to others of the machine, the rendering
// fixed), the drives and their space are fixed, the sample home's dates and the view model's
// clock stand on one fixed day, the home's path is a fixed text, animations stand still and
// the pointer rests while the pictures are taken. A second run compares the same pictures
// with no font of the machine at all and its temporary folders on a file system of their own.
//
// After a change of the window, new pictures are taken with
//     SORTELLO_REFERENZEN_NEU=1 ctest --test-dir build -R XvfbTest.JedeSeite
// and then looked at before they are committed.
#include "FensterHilfe.h"
#include "XvfbServer.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Musterdaten.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Zeit.h"
#include "gemeinsam/TestHilfen.h"

#include <QAnimationDriver>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace SortelloTest;
using Sortello::App::App;
using Sortello::App::Startoptionen;
using Sortello::App::Modelle::HauptVm;
using Sortello::App::Modelle::IDialoge;
using Sortello::Kern::Plattform::Laufwerk;
using Sortello::Kern::Plattform::LaufwerkArt;

extern "C" char** environ;

namespace {

class KeinOrdner final : public IDialoge {
public:
    void OrdnerWaehlenAsync(const std::string&, Antwort antwort) override { antwort(std::nullopt); }
};

// The day the sample home's dates count back from and the view model's clock: noon UTC, so
// the dates shown are the same in every time zone up to eleven hours away.
Sortello::Kern::Zeitpunkt Stichtag() { return Sortello::Kern::Zeit::AusUtc(2026, 6, 15, 12); }

// The drives and the space the window shows, in place of the machine's. Its next listing can
// be held, so that a running search is photographed before it has read anything.
class FesteLaufwerke final : public Sortello::Kern::Plattform::ILaufwerke {
public:
    static constexpr int64_t Frei = 83'400'000'000, Gesamt = 245'100'000'000;

    ~FesteLaufwerke() override { Weiter(); }

    std::vector<Laufwerk> Alle() override {
        std::unique_lock sperre(sperre_);
        if (anhalten_) {
            haelt_ = true;
            wecker_.wait(sperre, [this] { return !anhalten_; });
            haelt_ = false;
        }
        return {
            {"/", "Dieser Mac", LaufwerkArt::Intern, false, "ext4", Gesamt, Frei},
            {"/media/muster/Fotos", "Fotos", LaufwerkArt::Extern, false, "exfat", 1'000'000'000'000, 412'000'000'000},
            {"/mnt/nas", "nas", LaufwerkArt::Netz, false, "nfs4", 4'000'000'000'000, 1'800'000'000'000},
        };
    }
    std::pair<int64_t, int64_t> Platz(const std::string&) override { return {Frei, Gesamt}; }

    // The next listing waits until Weiter.
    void Anhalten() {
        std::lock_guard sperre(sperre_);
        anhalten_ = true;
    }
    // Whether a listing is waiting now.
    bool Haelt() {
        std::lock_guard sperre(sperre_);
        return haelt_;
    }
    void Weiter() {
        {
            std::lock_guard sperre(sperre_);
            anhalten_ = false;
        }
        wecker_.notify_all();
    }

private:
    std::mutex sperre_;
    std::condition_variable wecker_;
    bool anhalten_ = false;
    bool haelt_ = false;
};

// Lets a held listing go on when the scope ends, also when an assertion ends it early.
struct Loslassen {
    FesteLaufwerke& laufwerke;
    ~Loslassen() { laufwerke.Weiter(); }
};

// While it lives, no animation moves: a running bar is photographed where it starts.
class StehendeZeit final : public QAnimationDriver {
public:
    StehendeZeit() { install(); }
    ~StehendeZeit() override { uninstall(); }
    qint64 elapsed() const override { return 0; }
};

// The output of a command (without a shell), at most a few kilobytes.
std::string Ausgabe(const std::vector<std::string>& befehl) {
    int rohr[2];
    if (::pipe(rohr) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(rohr[1], 1);
        ::close(rohr[0]);
        std::vector<char*> argv;
        for (const auto& a : befehl) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(rohr[1]);
    std::string text;
    char puffer[4096];
    ssize_t n;
    while ((n = ::read(rohr[0], puffer, sizeof puffer)) > 0)
        if (text.size() < 65536) text.append(puffer, static_cast<size_t>(n));
    ::close(rohr[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// How many pixels differ clearly from the reference: by more than 40 in a channel, so that
// rounding in the toolkit's blending never counts while a glyph edge that moved does. A
// picture of another size differs in every pixel. karte, when given, gets the picture
// faded with every such pixel in red.
qint64 DeutlichAnders(const QImage& a, const QImage& b, QImage* karte = nullptr) {
    if (a.size() != b.size()) return qint64(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (karte) {
        *karte = x;
        QPainter(karte).fillRect(karte->rect(), QColor(255, 255, 255, 200));
    }
    qint64 anders = 0;
    for (int zeile = 0; zeile < x.height(); ++zeile) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(zeile));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(zeile));
        for (int s = 0; s < x.width(); ++s) {
            const int d = std::max({std::abs(qRed(p[s]) - qRed(q[s])), std::abs(qGreen(p[s]) - qGreen(q[s])),
                                    std::abs(qBlue(p[s]) - qBlue(q[s]))});
            if (d <= 40) continue;
            ++anders;
            if (karte) karte->setPixel(s, zeile, qRgb(255, 0, 0));
        }
    }
    return anders;
}

// The pictures are the same to the pixel on every machine, but for the search's duration in
// the status bar, which is the machine's: one changed digit is about 50 pixels. A line of
// small text moved by one pixel is more than a thousand.
constexpr qint64 kErlaubtAnders = 100;

class XvfbTest : public XvfbFensterTest {
protected:
    std::shared_ptr<FesteLaufwerke> laufwerke = std::make_shared<FesteLaufwerke>();

    App::Bausteine Bausteine() override {
        auto b = App::Bausteine::Standard();
        b.Umgebung = [laufwerke = laufwerke](const std::optional<std::string>& heim) {
            auto u = Sortello::Kern::Plattform::Umgebung::FuerDiesenComputer(heim);
            u.Laufwerke = laufwerke;
            return u;
        };
        b.Dialoge = [](QQmlEngine&, QQuickWindow*, const std::string&) { return std::make_shared<KeinOrdner>(); };
        b.Vm = [standard = b.Vm](auto... argumente) {
            auto vm = standard(std::move(argumente)...);
            vm->SetzeUhr(Stichtag);
            // A status message stays until the next one, however long a busy machine takes
            // between two pictures.
            vm->SetzeHinweisDauer(600'000);
            return vm;
        };
        return b;
    }
    void SetUp() override {
        welt.stichtag = Stichtag();
        XvfbFensterTest::SetUp();
    }
    void TearDown() override {
        laufwerke->Weiter();
        XvfbFensterTest::TearDown();
    }
};


TEST_F(XvfbTest, FensterErscheintMitTitelUndSymbol) {
    const std::string xprop = WoIst("xprop"), xwininfo = WoIst("xwininfo");
    if (xprop.empty() || xwininfo.empty()) GTEST_SKIP() << "xprop und xwininfo fehlen (Paket x11-utils)";
    const std::string id = std::to_string(Fenster()->winId());
    ASSERT_TRUE(WarteBis([&] {
        return Ausgabe({xwininfo, "-display", XvfbUmgebung::Anzeige, "-id", id}).find("IsViewable") != std::string::npos;
    }));
    const std::string name = Ausgabe({xprop, "-display", XvfbUmgebung::Anzeige, "-id", id, "_NET_WM_NAME", "WM_NAME"});
    EXPECT_NE(name.find("\"flinkwerk - Sortello\""), std::string::npos) << name;
    const std::string symbol = Ausgabe({xprop, "-display", XvfbUmgebung::Anzeige, "-id", id, "_NET_WM_ICON"});
    EXPECT_NE(symbol.find("Icon ("), std::string::npos) << symbol.substr(0, 300);
}

// Each visible highlighter stroke of the window lies under the whole of its words (the
// text beside it in the same box). Answers how many strokes were checked.
int StricheUnterIhrenWorten(QQuickWindow* fenster) {
    int geprueft = 0;
    for (QQuickItem* strich : Finde(fenster->contentItem(), [](QQuickItem* i) {
             return i->inherits("Sortello::Marke::LeuchtstiftStrich") && Sichtbar(i);
         })) {
        QQuickItem* wort = nullptr;
        for (QQuickItem* k : strich->parentItem()->childItems())
            if (k != strich && !k->property("text").toString().isEmpty()) wort = k;
        if (!wort) {
            ADD_FAILURE() << "a stroke without words";
            continue;
        }
        const std::string text = wort->property("text").toString().toStdString();
        const QRectF s = strich->mapRectToScene(QRectF(0, 0, strich->width(), strich->height()));
        const QRectF w = wort->mapRectToScene(QRectF(0, 0, wort->width(), wort->height()));
        EXPECT_GT(w.width(), 10) << text;
        EXPECT_LE(s.left(), w.left()) << text;
        EXPECT_GE(s.right(), w.right()) << text << ": stroke " << s.width() << " px wide, words " << w.width();
        ++geprueft;
    }
    return geprueft;
}

// The window is laid out while it is shown on a real screen; the strokes must follow the
// words they belong to.
TEST_F(XvfbTest, LeuchtstiftLiegtUnterDemGanzenWort) {
    QCoreApplication::processEvents();
    EXPECT_EQ(StricheUnterIhrenWorten(Fenster()), 2) << "the product word and the headline";
    Klick("Suche starten");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(StricheUnterIhrenWorten(Fenster()), 2) << "the product word and the total";
    Klick("In den Papierkorb legen …");
    Klick("In den Papierkorb legen");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErledigt(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(StricheUnterIhrenWorten(Fenster()), 3) << "the product word, the total and the title";
}

TEST_F(XvfbTest, JedeSeiteSiehtAusWieDasGespeicherteBild) {
    const QString bilder = QStringLiteral(SORTELLO_BILDER) +
                           (OhneSchriftenDesRechners() ? QStringLiteral("/ohne-schriften") : QString()),
                  referenzen = QStringLiteral(SORTELLO_REFERENZEN);
    QDir().mkpath(bilder);
    const bool neu = qEnvironmentVariableIsSet("SORTELLO_REFERENZEN_NEU") && !OhneSchriftenDesRechners();
    // For the record: where the folders lie, and which faces a text asking for the
    // machine's default faces would get here.
    struct statfs platte {};
    if (::statfs(welt.heim.c_str(), &platte) == 0)
        RecordProperty("Dateisystem", QString::number(qulonglong(platte.f_type), 16).toStdString());
    for (const char* familie : {"sans-serif", "monospace"})
        RecordProperty(familie, QFontInfo(QFont(QString::fromLatin1(familie))).family().toStdString());
    QStringList fehlend;
    auto foto = [&](const QString& name) {
        // The pointer rests in a corner of the header, over nothing that reacts to it:
        // whatever the last click left under it is drawn without its hover look.
        QTest::mouseMove(Fenster(), QPoint(2, 2));
        QCoreApplication::processEvents();
        const QImage bild = Fenster()->grabWindow();
        ASSERT_FALSE(bild.isNull()) << name.toStdString();
        const QString datei = bilder + "/" + name + ".png";
        ASSERT_TRUE(bild.save(datei)) << datei.toStdString();
        const QString ref = referenzen + "/" + name + ".png";
        if (neu) {
            bild.save(ref);
            return;
        }
        QImage vorlage(ref);
        if (vorlage.isNull()) {
            fehlend << name;
            return;
        }
        QImage karte;
        const qint64 anders = DeutlichAnders(bild, vorlage, &karte);
        const QString kartenDatei = bilder + "/" + name + "-unterschied.png";
        if (anders > kErlaubtAnders) karte.save(kartenDatei);
        EXPECT_LE(anders, kErlaubtAnders) << name.toStdString() << ": " << anders << " Punkte deutlich anders; "
                                          << datei.toStdString() << " gegen " << ref.toStdString() << ", rot in "
                                          << kartenDatei.toStdString();
    };

    StehendeZeit zeit;
    // The home is a temporary folder; the window shows a fixed path in its place once the
    // view model has described the search area itself.
    ASSERT_TRUE(WarteBis([&] { return !Vm().LesenLaeuft(); }));
    Vm().SetzeSuchbereich(QStringLiteral("Musterdaten zum Ausprobieren: /home/muster/Musterheim"));
    foto("start");
    {
        // The limit lets no change of layout through: the same picture with one line of
        // small text moved by a pixel is over it.
        const auto zeilen = Finde(Fenster()->contentItem(), [](QQuickItem* i) {
            return i->property("text").toString().startsWith(QStringLiteral("Dauert je nach Mac")) && Sichtbar(i);
        });
        ASSERT_EQ(zeilen.size(), 1);
        const QImage bild = Fenster()->grabWindow();
        const QRect r = zeilen.first()->mapRectToScene(QRectF(0, 0, zeilen.first()->width(), zeilen.first()->height()))
                            .toAlignedRect();
        QImage verschoben = bild.copy();
        QPainter(&verschoben).drawImage(r.topLeft() + QPoint(1, 0), bild.copy(r));
        EXPECT_GT(DeutlichAnders(verschoben, bild), kErlaubtAnders);
    }
    {
        Loslassen los{*laufwerke};
        laufwerke->Anhalten();
        Klick("Suche starten");
        ASSERT_TRUE(WarteBis([&] { return laufwerke->Haelt(); }));
        foto("suche");
    }
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); }));
    foto("ergebnis");
    Klick("In den Papierkorb legen …");
    ASSERT_TRUE(Vm().DialogOffen());
    foto("bestaetigung");
    Klick("In den Papierkorb legen");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErledigt(); }));
    foto("erledigt");
    Klick("Zurück zur Übersicht");
    Klick("Einstellungen");
    // The drive list arrives from its worker a moment after the overlay opens.
    ASSERT_TRUE(WarteBis([&] { return Vm().LaufwerkListe()->rowCount() > 0; }));
    foto("einstellungen");
    Klick("Fertig");
    Klick("Über");
    foto("ueber");
    Klick("Schliessen");
    Vm().ZugriffZeigen()->Ausfuehren();
    foto("zugriff");
    EXPECT_TRUE(fehlend.isEmpty()) << "keine gespeicherten Bilder für: " << fehlend.join(", ").toStdString()
                                   << " (mit SORTELLO_REFERENZEN_NEU=1 aufnehmen)";
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// The same pictures with no font of the machine at all, and with the temporary folders (the
// sample home, its Trash, the data folder) on a file system of their own: a fresh tmpfs
// where a mount namespace can be made (as root), else a folder of this test. The pictures
// are compared by a second run of this program, since fontconfig is read once per process.
TEST(XvfbZweitlauf, GleicheBilderOhneSchriftenDesRechnersAufEigenerPlatte) {
    if (!XvfbUmgebung::Fehlt.empty()) GTEST_SKIP() << XvfbUmgebung::Fehlt;
    if (qEnvironmentVariableIsSet("SORTELLO_REFERENZEN_NEU"))
        GTEST_SKIP() << "die Bilder werden eben neu aufgenommen; der nächste Lauf vergleicht sie";
    TempOrdner t;
    const std::string platte = t / "platte", ergebnis = t / "ergebnis.xml";
    MachOrdner(platte);
    char programm[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", programm, sizeof programm - 1), 0);
    std::vector<std::string> argumente{programm, "--gtest_filter=XvfbTest.JedeSeiteSiehtAusWieDasGespeicherteBild",
                                       "--gtest_output=xml:" + ergebnis};
    std::vector<std::string> umgebung;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.starts_with("TMPDIR=") || v.starts_with(std::string(kSchriftenVariable) + "=") || v.starts_with("GTEST_"))
            continue;
        umgebung.emplace_back(v);
    }
    umgebung.push_back(std::string(kSchriftenVariable) + "=ohne");
    umgebung.push_back("TMPDIR=" + platte);
    auto zeiger = [](std::vector<std::string>& v) {
        std::vector<char*> z;
        for (auto& s : v) z.push_back(s.data());
        z.push_back(nullptr);
        return z;
    };
    auto argv = zeiger(argumente), envp = zeiger(umgebung);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        // Only system calls between fork and exec: this process runs threads. A group of
        // its own, so that a hung run goes down with its X server.
        ::setpgid(0, 0);
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            ::mount("sortello-test", platte.c_str(), "tmpfs", 0, "size=1g,mode=0700");
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Only a deadline against a hang: the run takes seconds.
    int status = 0;
    pid_t fertig = 0;
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while ((fertig = ::waitpid(kind, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < frist)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (fertig == 0) {
        ::kill(-kind, SIGKILL);
        ::waitpid(kind, &status, 0);
        FAIL() << "der zweite Lauf hängt";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "der zweite Lauf (Ausgabe oben) ist gescheitert";
    const std::string bericht = LiesDatei(ergebnis);
    EXPECT_NE(bericht.find("name=\"JedeSeiteSiehtAusWieDasGespeicherteBild\""), std::string::npos) << bericht;
    EXPECT_NE(bericht.find("result=\"completed\""), std::string::npos) << bericht;
    // Where the second run's folders lay (1021994 is tmpfs), for the record.
    const std::string merkmal = "name=\"Dateisystem\" value=\"";
    if (const auto wo = bericht.find(merkmal); wo != std::string::npos)
        RecordProperty("ZweitlaufDateisystem", bericht.substr(wo + merkmal.size(), bericht.find('"', wo + merkmal.size()) - wo - merkmal.size()));
}

} // namespace
