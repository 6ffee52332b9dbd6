// The real window on an X server of its own (Xvfb): it appears with its title
// and icon, and every screen and overlay looks as the stored pictures show, within a small
// tolerance. The pictures taken are kept in the build folder.
#include "FensterHilfe.h"
#include "XvfbServer.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Musterdaten.h"
#include "gemeinsam/TestHilfen.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace SortelloTest;
using Sortello::App::App;
using Sortello::App::Startoptionen;
using Sortello::App::Modelle::HauptVm;
using Sortello::App::Modelle::IDialoge;

namespace {

class KeinOrdner final : public IDialoge {
public:
    void OrdnerWaehlenAsync(const std::string&, Antwort antwort) override { antwort(std::nullopt); }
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

// Share of pixels whose colour differs clearly from the reference (1 for another size).
double Abweichung(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 anders = 0;
    for (int zeile = 0; zeile < x.height(); ++zeile) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(zeile));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(zeile));
        for (int s = 0; s < x.width(); ++s) {
            const int d = std::max({std::abs(qRed(p[s]) - qRed(q[s])), std::abs(qGreen(p[s]) - qGreen(q[s])),
                                    std::abs(qBlue(p[s]) - qBlue(q[s]))});
            if (d > 40) ++anders;
        }
    }
    return double(anders) / double(x.width() * x.height());
}

class XvfbTest : public XvfbFensterTest {
protected:
    App::Bausteine Bausteine() override {
        auto b = App::Bausteine::Standard();
        b.Dialoge = [](QQmlEngine&, QQuickWindow*) { return std::make_shared<KeinOrdner>(); };
        return b;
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
    const QString bilder = QStringLiteral(SORTELLO_BILDER), referenzen = QStringLiteral(SORTELLO_REFERENZEN);
    QDir().mkpath(bilder);
    const bool neu = qEnvironmentVariableIsSet("SORTELLO_REFERENZEN_NEU");
    QStringList fehlend;
    auto foto = [&](const QString& name) {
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
        const double abweichung = Abweichung(bild, vorlage);
        EXPECT_LE(abweichung, 0.02) << name.toStdString() << ": " << abweichung * 100 << " % der Punkte anders; "
                                    << datei.toStdString() << " gegen " << ref.toStdString();
    };

    foto("start");
    Klick("Suche starten");
    foto("suche");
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

} // namespace
