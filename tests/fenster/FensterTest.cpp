// The whole window on the offscreen platform: it loads without QML warnings, a user's pass
// through every screen and overlay over a sample home with a real search and a real Trash in
// a temporary data home, and the start-up's error window and handlers.
#include "FensterHilfe.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Musterdaten.h"
#include "gemeinsam/TestHilfen.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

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

size_t Eintraege(const std::string& ordner) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(ordner, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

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
        b.Dialoge = [p](QQmlEngine&, QQuickWindow*) { return p; };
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
    EXPECT_GT(Eintraege(t / "xdg/Trash/files"), 0u);
    EXPECT_TRUE(Vm().ErledigtTitel().contains("liegen jetzt im Papierkorb")) << Vm().ErledigtTitel().toStdString();
    EXPECT_NE(K("Papierkorb öffnen"), nullptr);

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
