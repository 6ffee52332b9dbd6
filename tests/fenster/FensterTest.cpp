// The whole window on the offscreen platform: it loads without QML warnings, a user's pass
// through every screen and overlay over a sample home with a real search and a real Trash in
// a temporary data home, and the start-up's error window and handlers.
#include "FensterHilfe.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Musterdaten.h"
#include "gemeinsam/Schranke.h"
#include "gemeinsam/TestHilfen.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTextOption>
#include <QMutex>
#include <QQuickItem>
#include <QTimer>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace SortelloTest;
using Sortello::App::App;
using Sortello::App::Startoptionen;
using Sortello::App::Modelle::HauptVm;
using Sortello::App::Modelle::IDialoge;

namespace {

class OffscreenUmgebung : public ::testing::Environment {
public:
    void SetUp() override { AnwendungStarten("offscreen"); }
    void TearDown() override { AnwendungBeenden(); }
};

const auto* const umgebung = ::testing::AddGlobalTestEnvironment(new OffscreenUmgebung);

// The folder picker answers at once with the folder it was given.
class FesterOrdner final : public IDialoge {
public:
    explicit FesterOrdner(std::string pfad) : pfad_(std::move(pfad)) {}
    void OrdnerWaehlenAsync(const std::string& titel, Antwort antwort) override {
        titel_ = titel;
        antwort(pfad_);
    }
    std::string titel_;

private:
    std::string pfad_;
};

// Every warning, critical or fatal message Qt prints while it lives, whatever its source.
class JedeWarnung {
public:
    JedeWarnung() { vorher_ = qInstallMessageHandler(&Sammeln); }
    ~JedeWarnung() { qInstallMessageHandler(vorher_); }
    QStringList Gesehen() const {
        QMutexLocker l(&sperre_);
        return liste_;
    }

private:
    static void Sammeln(QtMsgType art, const QMessageLogContext& ort, const QString& text) {
        if (art != QtDebugMsg && art != QtInfoMsg) {
            QMutexLocker l(&sperre_);
            liste_ << text;
        }
        if (vorher_) vorher_(art, ort, text);
    }
    static inline QMutex sperre_;
    static inline QStringList liste_;
    static inline QtMessageHandler vorher_ = nullptr;
};

// The drives of this computer behind a gate: while it is closed, a search waits at its start.
class LaufwerkeMitSchranke final : public Sortello::Kern::Plattform::ILaufwerke {
public:
    explicit LaufwerkeMitSchranke(std::shared_ptr<Sortello::Kern::Plattform::ILaufwerke> echt) : echt_(std::move(echt)) {}
    SortelloTest::Schranke schranke;
    std::vector<Sortello::Kern::Plattform::Laufwerk> Alle() override {
        schranke.Passieren();
        return echt_->Alle();
    }
    std::pair<int64_t, int64_t> Platz(const std::string& pfad) override { return echt_->Platz(pfad); }

private:
    std::shared_ptr<Sortello::Kern::Plattform::ILaufwerke> echt_;
};

// A sample home, a data folder and a data home (the Trash) of their own for every test.
class FensterTest : public ::testing::Test {
protected:
    Testwelt welt;
    TempOrdner& t = welt.t;
    const std::string& heim = welt.heim;
    const std::string& daten = welt.daten;
    std::string waehlbar = t / "heim/Dokumente";
    std::shared_ptr<FesterOrdner> picker = std::make_shared<FesterOrdner>(waehlbar);

    void SetUp() override {
        welt.Anlegen();
        QmlWarnungen();
    }
    void TearDown() override { welt.Abbauen(); }

    App::Bausteine Bausteine() {
        auto b = App::Bausteine::Standard();
        auto p = picker;
        b.Dialoge = [p](QQmlEngine&, QQuickWindow*, const std::string&) { return p; };
        return b;
    }

    QQuickWindow* Starten() {
        EXPECT_TRUE(Anwendung().Starten(Bausteine()));
        QQuickWindow* w = Anwendung().Hauptfenster();
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }
    HauptVm& Vm() { return *Anwendung().Vm(); }

    QQuickItem* K(const QString& text) {
        QQuickItem* k = Knopf(Anwendung().Hauptfenster(), text);
        EXPECT_NE(k, nullptr) << "kein sichtbarer Knopf «" << text.toStdString() << "»";
        return k;
    }
    void Klick(const QString& text) {
        if (QQuickItem* k = K(text)) Klicke(Anwendung().Hauptfenster(), k);
    }
    void Esc() { Taste(Anwendung().Hauptfenster(), Qt::Key_Escape); }
    // A click on the entry of the area list that shows this title.
    void Bereich(const QString& titel) {
        const auto treffer = Finde(Anwendung().Hauptfenster()->contentItem(), [&](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && Sichtbar(i) &&
                   !Finde(i, [&](QQuickItem* t) { return t->inherits("QQuickText") && Text(t, "text") == titel; })
                        .isEmpty();
        });
        ASSERT_EQ(treffer.size(), 1) << titel.toStdString();
        Klicke(Anwendung().Hauptfenster(), treffer.first());
    }

    // The popup item of the open overlay whose card holds this text.
    QQuickItem* Overlay(const QString& knopf) {
        QQuickItem* k = K(knopf);
        for (QQuickItem* i = k; i; i = i->parentItem())
            if (i->inherits("QQuickPopupItem")) return i;
        return nullptr;
    }

    // The row delegates the list has built, by their row view model.
    QList<QQuickItem*> FundZeilen() {
        return Finde(Anwendung().Hauptfenster()->contentItem(), [](QQuickItem* i) {
            auto* o = Objekt(i, "objekt");
            return o && o->inherits("Sortello::App::Modelle::FundZeile") && Sichtbar(i);
        });
    }
    static QQuickItem* HakenIn(QQuickItem* zeile) {
        auto h = Finde(zeile, [](QQuickItem* i) { return i->inherits("QQuickCheckBox"); });
        return h.isEmpty() ? nullptr : h.first();
    }
};

TEST_F(FensterTest, LaedtOhneQmlWarnungen) {
    QQuickWindow* w = Starten();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "flinkwerk - Sortello");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Anwendung().Fehlerfenster(), nullptr);
    EXPECT_TRUE(Vm().IstStart());
    EXPECT_NE(K("Suche starten"), nullptr);
    // The window never asks for more than the screen offers.
    const QSize frei = w->screen()->availableSize();
    EXPECT_LE(w->minimumWidth(), frei.width());
    EXPECT_LE(w->minimumHeight(), frei.height());
    EXPECT_EQ(w->minimumWidth(), std::min(1020, frei.width()));
    EXPECT_EQ(w->minimumHeight(), std::min(660, frei.height()));
    w->grabWindow();
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

TEST_F(FensterTest, EinDurchgangDurchAlleSeitenUndSchleier) {
    QQuickWindow* w = Starten();
    ASSERT_NE(w, nullptr);

    // Search: the search screen shows at once, the result follows.
    Klick("Suche starten");
    EXPECT_TRUE(Vm().IstSuchen() || Vm().IstErgebnis());
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); })) << Vm().Phase().toStdString();
    ASSERT_TRUE(WarteBis([&] { return !FundZeilen().isEmpty(); }));

    // Every box built shows what the selection holds.
    auto hakenStimmen = [&] {
        for (QQuickItem* z : FundZeilen()) {
            QQuickItem* h = HakenIn(z);
            if (!h || Bool(h, "checked") != Bool(Objekt(z, "objekt"), "Gewaehlt")) return false;
        }
        return true;
    };
    EXPECT_TRUE(hakenStimmen());

    // The kept copy of a duplicate group whose other copies are ticked is its group's last
    // copy: the tick is refused, a warning shows and the box is unticked again at once.
    int abgelehnt = 0;
    for (QQuickItem* z : FundZeilen()) {
        QObject* zeile = Objekt(z, "objekt");
        if (!Bool(zeile, "Bleibt")) continue;
        QQuickItem* h = HakenIn(z);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(Bool(h, "checked"));
        Vm().SetzeHinweis(QString());
        Klicke(w, h);
        if (!Bool(zeile, "Gewaehlt")) {
            ++abgelehnt;
            EXPECT_FALSE(Bool(h, "checked"));
            EXPECT_TRUE(Vm().HatHinweis());
            EXPECT_TRUE(Vm().HinweisWarnung());
        } else {
            EXPECT_TRUE(Bool(h, "checked"));
            Klicke(w, h);
        }
        EXPECT_TRUE(hakenStimmen());
    }
    EXPECT_GT(abgelehnt, 0);

    // An accepted untick and tick: the box follows the selection both times.
    QQuickItem* weg = nullptr;
    for (QQuickItem* z : FundZeilen())
        if (Bool(Objekt(z, "objekt"), "Gewaehlt")) weg = z;
    ASSERT_NE(weg, nullptr);
    QQuickItem* wegHaken = HakenIn(weg);
    Klicke(w, wegHaken);
    EXPECT_FALSE(Bool(Objekt(weg, "objekt"), "Gewaehlt"));
    EXPECT_FALSE(Bool(wegHaken, "checked"));
    Klicke(w, wegHaken);
    EXPECT_TRUE(Bool(Objekt(weg, "objekt"), "Gewaehlt"));
    EXPECT_TRUE(Bool(wegHaken, "checked"));
    // The commands change the selection behind the boxes; the boxes follow.
    Klick("Keine");
    EXPECT_TRUE(hakenStimmen());
    Klick("Vorschlag ankreuzen");
    EXPECT_TRUE(hakenStimmen());
    EXPECT_GT(Vm().Auswahl(), 0);

    // Confirmation: the overlay takes the focus, keeps Tab inside and blocks what is behind.
    Klick("In den Papierkorb legen …");
    ASSERT_TRUE(Vm().DialogOffen());
    QQuickItem* karte = Overlay("In den Papierkorb legen");
    ASSERT_NE(karte, nullptr);
    EXPECT_TRUE(Innerhalb(w->activeFocusItem(), karte));
    for (int i = 0; i < 12; ++i) {
        Taste(w, Qt::Key_Tab);
        EXPECT_TRUE(Innerhalb(w->activeFocusItem(), karte)) << "Tab " << i;
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 60, 30)); // where "Über" lies
    EXPECT_FALSE(Vm().UeberOffen());
    EXPECT_TRUE(Vm().DialogOffen());

    // While the clean-up works, neither Escape nor "Abbrechen" cancels.
    Vm().SetzeArbeitet(true);
    Esc();
    EXPECT_TRUE(Vm().DialogOffen());
    EXPECT_FALSE(Bool(K("Abbrechen"), "enabled"));
    Vm().SetzeArbeitet(false);
    Esc();
    EXPECT_FALSE(Vm().DialogOffen());

    // Confirm: the ticked copies go to the temporary Trash; the done screen follows.
    Klick("In den Papierkorb legen …");
    ASSERT_TRUE(Vm().DialogOffen());
    Klick("In den Papierkorb legen");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErledigt(); })) << Vm().Hinweis().toStdString();
    EXPECT_FALSE(Vm().DialogOffen());
    EXPECT_GT(ZahlDerEintraege(t / "xdg/Trash/files"), 0u);
    EXPECT_TRUE(Vm().ErledigtTitel().contains("liegen jetzt im Papierkorb")) << Vm().ErledigtTitel().toStdString();
    EXPECT_NE(K("Papierkorb öffnen"), nullptr);

    // Where the desktop cannot open trash:/// (no gvfs), "Papierkorb öffnen" asks the file
    // manager for the Trash's own folder; when that fails too, the error log says so. The
    // desktop's tools are stand-ins first on PATH.
    {
        const std::string werkzeuge = t / "werkzeuge";
        FalschesProgramm(werkzeuge + "/gio", 1, t / "gio.txt", "gio: trash:///: Operation not supported");
        FalschesProgramm(werkzeuge + "/xdg-open", 0, t / "xdg-open.txt");
        const char* path = std::getenv("PATH");
        UmgebungsVariable pfad("PATH", werkzeuge + ":" + (path ? path : "/usr/bin:/bin"));
        auto lies = [](const std::string& datei) {
            try {
                return LiesDatei(datei);
            } catch (const std::exception&) {
                return std::string();
            }
        };
        Klick("Papierkorb öffnen");
        EXPECT_TRUE(WarteBis([&] { return lies(t / "xdg-open.txt") == t / "xdg/Trash/files" + "\n"; }))
            << lies(t / "xdg-open.txt");
        EXPECT_EQ(lies(t / "gio.txt"), "open\ntrash:///\n");
        EXPECT_TRUE(Vm().IstErledigt());

        FalschesProgramm(werkzeuge + "/xdg-open", 3);
        Klick("Papierkorb öffnen");
        const std::string erwartet = "[Knopf] Fehler: Der Papierkorb lässt sich nicht öffnen: Weder «gio open trash:///» "
                                     "noch «xdg-open " + t / "xdg/Trash/files" + "» hat geklappt.";
        EXPECT_TRUE(WarteBis([&] { return lies(daten + "/Fehler.log").find(erwartet) != std::string::npos; }))
            << lies(daten + "/Fehler.log");
    }

    // Back to the overview.
    Klick("Zurück zur Übersicht");
    EXPECT_TRUE(Vm().IstErgebnis());

    // Settings: Escape leaves them open; a folder comes from the picker; "Fertig" closes.
    Klick("Einstellungen");
    ASSERT_TRUE(Vm().EinstellungenOffen());
    Esc();
    EXPECT_TRUE(Vm().EinstellungenOffen());
    Klick("Nur bestimmte Ordner");
    EXPECT_TRUE(Vm().NurOrdnerModus());
    Klick("Ordner hinzufügen …");
    EXPECT_EQ(Vm().NurOrdnerListe()->rowCount(), 1);
    // About above the settings: Escape closes only the topmost.
    Vm().UeberZeigen()->Ausfuehren();
    ASSERT_TRUE(Vm().UeberOffen());
    Esc();
    EXPECT_FALSE(Vm().UeberOffen());
    EXPECT_TRUE(Vm().EinstellungenOffen());
    Klick("Fertig");
    EXPECT_FALSE(Vm().EinstellungenOffen());

    // About from the header, closed by Escape.
    Klick("Über");
    ASSERT_TRUE(Vm().UeberOffen());
    EXPECT_NE(K("Schliessen"), nullptr);
    Esc();
    EXPECT_FALSE(Vm().UeberOffen());

    // The access help: nothing to open on this system, Escape closes it.
    Vm().ZugriffZeigen()->Ausfuehren();
    ASSERT_TRUE(Vm().ZugriffOffen());
    QQuickItem* oeffnen = K("Einstellungen öffnen");
    ASSERT_NE(oeffnen, nullptr);
    EXPECT_FALSE(Bool(oeffnen, "enabled"));
    Esc();
    EXPECT_FALSE(Vm().ZugriffOffen());

    w->grabWindow();
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// A user's whole session, scripted: every overlay opened and closed three times, filter chips
// clicked twice, a search, a cancelled search and a clean-up. Qt prints no warning at all.
TEST_F(FensterTest, EineGanzeSitzungOhneEineWarnung) {
    JedeWarnung warnungen;
    std::shared_ptr<LaufwerkeMitSchranke> laufwerke;
    auto b = Bausteine();
    b.Umgebung = [&laufwerke, standard = b.Umgebung](const std::optional<std::string>& h) {
        auto u = standard(h);
        laufwerke = std::make_shared<LaufwerkeMitSchranke>(u.Laufwerke);
        u.Laufwerke = laufwerke;
        return u;
    };
    ASSERT_TRUE(Anwendung().Starten(b));
    QQuickWindow* w = Anwendung().Hauptfenster();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_NE(laufwerke, nullptr);

    Klick("Suche starten");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); })) << Vm().Phase().toStdString();

    for (int runde = 0; runde < 3; ++runde) {
        SCOPED_TRACE(runde);
        Klick("In den Papierkorb legen …");
        ASSERT_TRUE(Vm().DialogOffen());
        Klick("Abbrechen");
        EXPECT_FALSE(Vm().DialogOffen());

        Vm().ZugriffZeigen()->Ausfuehren();
        ASSERT_TRUE(Vm().ZugriffOffen());
        Klick("Schliessen");
        EXPECT_FALSE(Vm().ZugriffOffen());

        Klick("Einstellungen");
        ASSERT_TRUE(Vm().EinstellungenOffen());
        ASSERT_TRUE(WarteBis([&] { return !Vm().LesenLaeuft(); }));
        Klick(runde == 1 ? "ab 10 MB" : "ab 1.0 MB");
        Klick("Fertig");
        EXPECT_FALSE(Vm().EinstellungenOffen());

        // The last round by keyboard: Return on the focused link, keypad Enter on the button.
        if (runde == 2) {
            K("Über")->forceActiveFocus(Qt::TabFocusReason);
            Taste(w, Qt::Key_Return);
        } else {
            Klick("Über");
        }
        ASSERT_TRUE(Vm().UeberOffen());
        if (runde == 2) {
            K("Schliessen")->forceActiveFocus(Qt::TabFocusReason);
            Taste(w, Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            Klick("Schliessen");
        }
        EXPECT_FALSE(Vm().UeberOffen());
    }

    // The chips of the old downloads, each clicked twice.
    // The chips of the old downloads, each clicked twice: the second click changes nothing,
    // and exactly the chip clicked shows as on.
    Bereich("Alte Downloads");
    auto chipsAn = [&] {
        QStringList an;
        for (QQuickItem* c : Finde(w->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickRadioButton"); }))
            if (Sichtbar(c) && Bool(c, "checked")) an << Text(c, "text");
        return an;
    };
    for (const char* chip : {"6 Monaten", "1 Jahr", "3 Monaten"}) {
        Klick(chip);
        Klick(chip);
        EXPECT_EQ(chipsAn(), QStringList{QString::fromUtf8(chip)}) << chip;
        if (QString::fromUtf8(chip) == "6 Monaten") {
            QDir().mkpath(QStringLiteral(SORTELLO_BILDER));
            w->grabWindow().save(QStringLiteral(SORTELLO_BILDER "/chips-zweiter-klick.png"));
        }
    }
    EXPECT_EQ(Vm().Einstellungen().DownloadsAlterTage, 90);

    // A search cancelled while it waits for the drive list.
    auto riegel = laufwerke->schranke.Schliessen();
    const int vorher = laufwerke->schranke.Wartende();
    Klick("Neu suchen");
    ASSERT_TRUE(WarteBis([&] { return laufwerke->schranke.Wartende() > vorher; }));
    ASSERT_TRUE(Vm().IstSuchen());
    Klick("Abbrechen");
    riegel.Oeffnen();
    ASSERT_TRUE(WarteBis([&] { return !Vm().SucheLaeuft(); }));
    EXPECT_TRUE(Vm().IstErgebnis());
    EXPECT_EQ(Vm().Hinweis(), "Suche abgebrochen. Es wurde nichts verändert.");

    // A clean-up into the temporary Trash.
    Bereich("Doppelte Dateien");
    Klick("Vorschlag ankreuzen");
    Klick("In den Papierkorb legen …");
    ASSERT_TRUE(Vm().DialogOffen());
    Klick("In den Papierkorb legen");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErledigt(); })) << Vm().Hinweis().toStdString();
    EXPECT_GT(ZahlDerEintraege(t / "xdg/Trash/files"), 0u);
    Klick("Zurück zur Übersicht");
    EXPECT_TRUE(Vm().IstErgebnis());

    w->grabWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(warnungen.Gesehen().isEmpty()) << warnungen.Gesehen().join(QLatin1Char('\n')).toStdString();
}

// On an 800 x 600 screen a heading breaks between words, never inside one: every word of
// every visible heading fits the width it is given.
TEST_F(FensterTest, UeberschriftenBrechenNurZwischenWoertern) {
    QQuickWindow* w = Starten();
    ASSERT_NE(w, nullptr);
    w->setMinimumSize(QSize(0, 0));
    w->resize(800, 600);
    QCoreApplication::processEvents();
    auto pruefen = [&](const char* wo) {
        SCOPED_TRACE(wo);
        w->grabWindow();
        int geprueft = 0;
        for (QQuickItem* t : Finde(w->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickText"); })) {
            const QString klassen = QLatin1Char(' ') + Text(t, "klassen") + QLatin1Char(' ');
            if (!Sichtbar(t) || !(klassen.contains(" titel ") || klassen.contains(" gross ") || klassen.contains(" abschnitt ")))
                continue;
            ++geprueft;
            const QString text = Text(t, "text");
            EXPECT_EQ(t->property("wrapMode").toInt(), int(QTextOption::WordWrap)) << text.toStdString();
            const QFontMetricsF mass(t->property("font").value<QFont>());
            for (const QString& wort : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_LE(mass.horizontalAdvance(wort), t->width() + 0.5) << "«" << wort.toStdString() << "» in «"
                                                                          << text.toStdString() << "»";
        }
        EXPECT_GT(geprueft, 0);
    };
    pruefen("Start");
    Klick("Suche starten");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); }));
    for (int art = 0; art < 4; ++art) {
        qobject_cast<Sortello::App::Modelle::BereichVm*>(Vm().Bereiche()->Element(art))->Waehlen()->Ausfuehren();
        pruefen(("Bereich " + std::to_string(art + 1)).c_str());
    }
    KleineSchleier(Vm(), pruefen);
    qobject_cast<Sortello::App::Modelle::BereichVm*>(Vm().Bereiche()->Element(0))->Waehlen()->Ausfuehren();
    Vm().PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(Vm().DialogOffen());
    pruefen("Bestätigung");
    Klick("In den Papierkorb legen");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErledigt(); }));
    pruefen("Erledigt");
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// A drive switch the user may not change looks disabled; the confirmation's working bar runs
// on the brand's track (mint at 20 %).
TEST_F(FensterTest, GesperrterSchalterUndArbeitsbalken) {
    QQuickWindow* w = Starten();
    ASSERT_NE(w, nullptr);
    Klick("Suche starten");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); }));

    Klick("Einstellungen");
    ASSERT_TRUE(WarteBis([&] { return !Vm().LesenLaeuft() && Vm().LaufwerkListe()->rowCount() > 0; }));
    QQuickItem* schalter = nullptr;
    for (QQuickItem* i : Finde(w->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickCheckBox"); }))
        if (auto* o = Objekt(i, "objekt"); o && !Bool(o, "Aenderbar") && Sichtbar(i)) schalter = i;
    ASSERT_NE(schalter, nullptr) << "the home drive \"/\" is always listed and fixed";
    QObject* wahl = Objekt(schalter, "objekt");
    const bool an = Bool(wahl, "An");
    EXPECT_FALSE(Bool(schalter, "enabled"));
    Klicke(w, schalter);
    EXPECT_EQ(Bool(wahl, "An"), an);
    EXPECT_EQ(Bool(schalter, "checked"), an);
    // The ticked box is drawn faded: clearly lighter than ink, clearly darker than the card.
    auto* kasten = qvariant_cast<QQuickItem*>(schalter->property("indicator"));
    ASSERT_NE(kasten, nullptr);
    ASSERT_TRUE(Bool(schalter, "checked"));
    const QImage bild = w->grabWindow();
    const QColor gesehen = bild.pixelColor(kasten->mapToScene(QPointF(4, 4)).toPoint());
    const QColor grund = bild.pixelColor(kasten->mapToScene(QPointF(-4, 4)).toPoint());
    const QColor tinte = QColor::fromRgba(0xFF161514);
    for (auto kanal : {&QColor::red, &QColor::green, &QColor::blue}) {
        EXPECT_GT((gesehen.*kanal)(), (tinte.*kanal)() + 60) << gesehen.name().toStdString();
        EXPECT_LT((gesehen.*kanal)(), (grund.*kanal)() - 40) << gesehen.name().toStdString();
    }
    Klick("Fertig");

    Klick("In den Papierkorb legen …");
    ASSERT_TRUE(Vm().DialogOffen());
    Vm().SetzeArbeitet(true);
    QCoreApplication::processEvents();
    QQuickItem* karte = Overlay("In den Papierkorb legen");
    auto balken = Finde(w->contentItem(), [&](QQuickItem* i) {
        return i->inherits("QQuickProgressBar") && Sichtbar(i) && Innerhalb(i, karte);
    });
    ASSERT_EQ(balken.size(), 1);
    auto* spur = qvariant_cast<QQuickItem*>(balken.first()->property("background"));
    ASSERT_NE(spur, nullptr);
    EXPECT_EQ(spur->property("color").value<QColor>().name(QColor::HexArgb), "#33eef8f1");
    Vm().SetzeArbeitet(false);
    Klick("Abbrechen");
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

TEST_F(FensterTest, KartenPassenInsFensterUndLangeTexteVerdraengenNichts) {
    QQuickWindow* w = Starten();
    ASSERT_NE(w, nullptr);
    // 1366 x 768 at 200 %: 683 x 384 device-independent pixels, less the panels.
    w->setMinimumSize(QSize(0, 0));
    w->resize(683, 360);
    QCoreApplication::processEvents();
    struct Fall {
        const char* name;
        std::function<void()> oeffnen;
        QStringList knoepfe;
    } faelle[] = {
        {"Einstellungen", [&] { Vm().EinstellungenZeigen()->Ausfuehren(); }, {"Fertig"}},
        {"Über", [&] { Vm().UeberZeigen()->Ausfuehren(); }, {"Schliessen"}},
        {"Zugriff", [&] { Vm().ZugriffZeigen()->Ausfuehren(); }, {"Schliessen", "Einstellungen öffnen"}},
    };
    for (const auto& f : faelle) {
        f.oeffnen();
        QCoreApplication::processEvents();
        w->grabWindow();
        for (const QString& k : f.knoepfe) {
            QQuickItem* knopf = K(k);
            ASSERT_NE(knopf, nullptr) << f.name;
            EXPECT_TRUE(GanzImFenster(w, knopf)) << f.name << ": " << k.toStdString();
        }
        Vm().SetzeEinstellungenOffen(false);
        Vm().SetzeUeberOffen(false);
        Vm().SetzeZugriffOffen(false);
    }

    // A very long notice takes at most half the bar and is cut, its whole text a tool tip.
    w->resize(1100, 700);
    const QString lang = QString("Das hat nicht geklappt: ") + QString("sehr lang ").repeated(80);
    Vm().Melden(lang, true);
    QCoreApplication::processEvents();
    w->grabWindow();
    auto hinweise = Finde(w->contentItem(), [&](QQuickItem* i) { return Text(i, "text") == lang && Sichtbar(i); });
    ASSERT_EQ(hinweise.size(), 1);
    EXPECT_LE(hinweise.first()->width(), w->width() / 2.0);
    EXPECT_TRUE(Bool(hinweise.first(), "truncated"));
    EXPECT_TRUE(GanzImFenster(w, hinweise.first()));
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// Settings that cannot be used are named in the status bar, whole, in the window's own
// size: the user reads that the defaults apply and where the old file stays.
TEST_F(FensterTest, HinweisAufUnbrauchbareEinstellungenIstGanzZuLesen) {
    // Where the data folder lies by default, one level down: a path of the usual length.
    const std::string ordner = t / ".local/share/FlinkwerkSortello";
    MachOrdner(ordner);
    Sortello::App::Startoptionen::Ordner = ordner;
    ASSERT_EQ(::mkfifo((ordner + "/Einstellungen.json").c_str(), 0600), 0);
    QQuickWindow* w = Starten();
    ASSERT_NE(w, nullptr);
    w->resize(1240, 820);
    QCoreApplication::processEvents();
    Vm().SetzeHinweisDauer(600'000);
    const QString text = Vm().Hinweis();
    ASSERT_TRUE(text.contains(QStringLiteral("ist keine gewöhnliche Datei. Es gelten die Standardwerte;")))
        << text.toStdString();
    ASSERT_TRUE(text.endsWith(QStringLiteral("«.defekt» aufbewahrt."))) << text.toStdString();
    const QImage bild = w->grabWindow();

    auto hinweise = Finde(w->contentItem(), [&](QQuickItem* i) { return Text(i, "text") == text && Sichtbar(i); });
    ASSERT_EQ(hinweise.size(), 1);
    QQuickItem* h = hinweise.first();
    EXPECT_FALSE(Bool(h, "truncated"));
    EXPECT_TRUE(GanzImFenster(w, h));
    // Every line is inside the item, and the item inside the bar below the pages.
    EXPECT_LE(h->property("contentHeight").toDouble(), h->height() + 0.5);
    EXPECT_LE(h->property("contentWidth").toDouble(), h->width() + 0.5);
    const QRectF r = h->mapRectToScene(QRectF(0, 0, h->width(), h->height()));
    EXPECT_LE(r.width(), w->width() / 2.0);
    QQuickItem* leiste = h->parentItem();
    const QRectF l = leiste->mapRectToScene(QRectF(0, 0, leiste->width(), leiste->height()));
    EXPECT_TRUE(l.contains(r)) << "Hinweis " << r.top() << ".." << r.bottom() << ", Leiste " << l.top() << ".."
                               << l.bottom();

    QDir().mkpath(QStringLiteral(SORTELLO_BILDER));
    bild.copy(bild.rect().adjusted(0, bild.height() - 140 * bild.height() / w->height(), 0, 0))
        .save(QStringLiteral(SORTELLO_BILDER "/hinweis-einstellungen.png"));
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

TEST_F(FensterTest, FehlerImOberflaechenfadenWirdProtokolliertUndGezeigt) {
    ASSERT_NE(Starten(), nullptr);

    // An error escaping an event handler is caught in one place.
    struct Werfer : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw Sortello::Kern::IoFehler("kaputt im Ereignis");
            return QObject::event(e);
        }
    } werfer;
    QCoreApplication::postEvent(&werfer, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(Vm().Hinweis(), "Das hat nicht geklappt: kaputt im Ereignis");
    EXPECT_TRUE(Vm().HinweisWarnung());
    const std::string log = LiesDatei(daten + "/Fehler.log");
    EXPECT_NE(log.find("[Oberfläche]"), std::string::npos) << log;
    EXPECT_NE(log.find("kaputt im Ereignis"), std::string::npos) << log;

    // A failed command is shown as a warning too (the command has logged it itself).
    auto* befehl = Sortello::App::Modelle::Befehl::Sync([] { throw Sortello::Kern::IoFehler("Knopf kaputt"); }, {}, &werfer);
    befehl->Ausfuehren();
    EXPECT_EQ(Vm().Hinweis(), "Das hat nicht geklappt: Knopf kaputt");
}

// The start-up cannot use its data folder: the small error window is the only window, and
// the log holds the error under "Start".
TEST_F(FensterTest, StartfehlerZeigtDasFehlerfenster) {
    struct Fall {
        const char* name;
        std::function<void(App::Bausteine&)> vorbereiten;
        std::string nachricht;
    } faelle[] = {
        {"Datei statt Datenordner",
         [&](App::Bausteine&) {
             SchreibeDatei(t / "blockiert", "x");
             Startoptionen::Ordner = t / "blockiert/daten";
         },
         t / "blockiert/daten"},
        {"Einstellungen nicht lesbar",
         [&](App::Bausteine& b) {
             // The settings file may not be read: loading the settings raises access denied.
             b.Vm = [](auto, auto d, auto, bool, auto) -> std::unique_ptr<HauptVm> {
                 throw Sortello::Kern::ZugriffVerweigert(d.Pfad + "/Einstellungen.json: Zugriff verweigert");
             };
         },
         daten + "/Einstellungen.json: Zugriff verweigert"},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Startoptionen::Ordner = daten;
        auto b = Bausteine();
        f.vorbereiten(b);
        EXPECT_FALSE(Anwendung().Starten(b));
        EXPECT_EQ(Anwendung().Hauptfenster(), nullptr);
        EXPECT_EQ(Anwendung().Vm(), nullptr);
        QQuickWindow* fehler = Anwendung().Fehlerfenster();
        ASSERT_NE(fehler, nullptr);
        EXPECT_TRUE(fehler->isVisible());
        EXPECT_EQ(fehler->title(), "flinkwerk - Sortello");
        EXPECT_EQ(fehler->width(), 520);
        EXPECT_EQ(fehler->height(), 160);
        auto texte = Finde(fehler->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickText"); });
        ASSERT_EQ(texte.size(), 1);
        const QString text = Text(texte.first(), "text");
        EXPECT_TRUE(text.startsWith("Die App kann ihren Datenordner nicht anlegen: ")) << text.toStdString();
        EXPECT_NE(text.toStdString().find(f.nachricht), std::string::npos) << text.toStdString();
        const std::string eintrag = LiesDatei(Sortello::App::Fehlerprotokoll::Datei());
        EXPECT_NE(eintrag.find("[Start]"), std::string::npos) << eintrag;
        EXPECT_NE(eintrag.find(f.nachricht), std::string::npos) << eintrag;
        Anwendung().Abbauen();
        Sortello::App::Fehlerprotokoll::Festlegen("");
    }
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

TEST_F(FensterTest, AbbauenWaehrendDerSucheBrichtSieAb) {
    ASSERT_NE(Starten(), nullptr);
    Klick("Suche starten");
    EXPECT_TRUE(Vm().IstSuchen() || Vm().IstErgebnis());
    // The engine goes first, then the view model is disposed once and joins its search.
    Anwendung().Abbauen();
    EXPECT_EQ(Anwendung().Hauptfenster(), nullptr);
    EXPECT_EQ(Anwendung().Vm(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

} // namespace

namespace {

// The real Trash, holding back its first move until the window is being closed, and a while
// longer, so the application ends while that item is being moved.
class AufhaltenderPapierkorb final : public Sortello::Kern::Plattform::IPapierkorb {
public:
    explicit AufhaltenderPapierkorb(std::shared_ptr<IPapierkorb> echt) : echt_(std::move(echt)) {}
    std::atomic<bool> begonnen{false}, geschlossen{false};
    std::atomic<int> verschoben{0};
    Sortello::Kern::Plattform::PapierkorbErgebnis InDenPapierkorbFallsGleich(
        const std::string& pfad, const Sortello::Kern::Plattform::Erwartung& erwartet) override {
        if (verschoben == 0) {
            begonnen = true;
            for (int i = 0; i < 30000 && !geschlossen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        auto e = echt_->InDenPapierkorbFallsGleich(pfad, erwartet);
        if (e.Ok) ++verschoben;
        return e;
    }
    Sortello::Kern::Plattform::PapierkorbErgebnis InDenPapierkorb(const std::string& pfad) override {
        return InDenPapierkorbFallsGleich(pfad, {});
    }
    Sortello::Kern::Plattform::PapierkorbErgebnis Zuruecklegen(const std::string& p) override {
        return echt_->Zuruecklegen(p);
    }
    bool Verfuegbar() const override { return echt_->Verfuegbar(); }
    std::optional<std::string> Hinweis() const override { return echt_->Hinweis(); }

private:
    std::shared_ptr<IPapierkorb> echt_;
};

} // namespace

// Closing the window while a clean-up works ends the application's run: the clean-up stops
// after the item being moved, nothing moves once the run is over, and the log says what
// went into the Trash.
TEST_F(FensterTest, SchliessenWaehrendDesAufraeumensBeendetAllesNachDemLaufendenEintrag) {
    auto b = Bausteine();
    std::shared_ptr<AufhaltenderPapierkorb> korb;
    b.Umgebung = [&korb](const std::optional<std::string>& h) {
        auto u = Sortello::Kern::Plattform::Umgebung::FuerDiesenComputer(h);
        korb = std::make_shared<AufhaltenderPapierkorb>(u.Papierkorb);
        u.Papierkorb = korb;
        return u;
    };
    ASSERT_TRUE(Anwendung().Starten(b));
    QQuickWindow* w = Anwendung().Hauptfenster();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    Klick("Suche starten");
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); })) << Vm().Phase().toStdString();
    const int anzahl = Vm().Auswahl();
    ASSERT_GE(anzahl, 2);
    Klick("In den Papierkorb legen …");
    ASSERT_TRUE(Vm().DialogOffen());
    Klick("In den Papierkorb legen");
    ASSERT_TRUE(Vm().Arbeitet());
    ASSERT_TRUE(WarteBis([&] { return korb->begonnen.load(); }));

    QTimer::singleShot(0, w, [&] {
        korb->geschlossen = true;
        w->close();
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    const int verschoben = korb->verschoben;
    EXPECT_EQ(verschoben, 1);
    QTest::qWait(100);
    EXPECT_EQ(korb->verschoben, verschoben);
    EXPECT_EQ(ZahlDerEintraege(t / "xdg/Trash/files"), 1u);
    const std::string log = LiesDatei(Sortello::App::Fehlerprotokoll::Datei());
    EXPECT_NE(log.find("Das Fenster wurde während des Aufräumens geschlossen"), std::string::npos) << log;
    EXPECT_NE(log.find("Im Papierkorb: 1 von " + std::to_string(anzahl) + " Einträgen"), std::string::npos) << log;
}
