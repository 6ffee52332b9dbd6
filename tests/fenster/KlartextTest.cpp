// Names from the disk are shown as they are, on the offscreen platform: plain text, never
// markup; control characters and bidirectional marks visible as "\u" escapes; one line per
// row; and no file a name points to is ever opened.
#include "FensterHilfe.h"

#include "FlinkwerkSortello/Startoptionen.h"
#include "FlinkwerkSortello/viewmodels/BereichVm.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/ObjektListe.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "gemeinsam/TestHilfen.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

using namespace SortelloTest;
using Sortello::App::App;
using Sortello::App::Modelle::HauptVm;
using Sortello::App::Modelle::IDialoge;
namespace Plattform = Sortello::Kern::Plattform;

namespace {

// A name on the disk and how the window must show it.
struct Name {
    std::string datei;
    QString gezeigt;
};

// The reference row first; every other row must look like it apart from its text.
const Name kNamen[] = {
    {"harmlos.txt", "harmlos.txt"},
    {"&lt;echt&gt;.txt", "&lt;echt&gt;.txt"},
    {"<b>Fett & <i>kursiv.pdf", "<b>Fett & <i>kursiv.pdf"},
    {"<h1>Gross.pdf", "<h1>Gross.pdf"},
    {"harmlos<br>Zeile2<br>Zeile3.txt", "harmlos<br>Zeile2<br>Zeile3.txt"},
    {"<a href=\"x\">link.txt", "<a href=\"x\">link.txt"},
    {"<font color=\"#ff0000\" size=\"7\">ROT.pdf", "<font color=\"#ff0000\" size=\"7\">ROT.pdf"},
    {"<img src=\"file:bild.png\" width=99999 height=99999>.png",
     "<img src=\"file:bild.png\" width=99999 height=99999>.png"},
    {"zeile\numbruch.txt", "zeile\\u000Aumbruch.txt"},
    {"tab\tstopp\r.txt", "tab\\u0009stopp\\u000D.txt"},
    {"rechnung\xE2\x80\xAE" "fdp.exe", "rechnung\\u202Efdp.exe"},
    {"\xE2\x81\xA6isoliert\xE2\x81\xA9\xE2\x80\x8F.txt", "\\u2066isoliert\\u2069\\u200F.txt"},
    {"absatz\xE2\x80\xA9versteckt\xC2\xAD\xEF\xBB\xBF.txt", "absatz\\u2029versteckt\\u00AD\\uFEFF.txt"},
    {"kaputt\xFF.txt", QString::fromUtf8("kaputt\xEF\xBF\xBD.txt")},
};

// A folder that holds an old download, and a drive, both named like an attack.
const std::string kOrdner = "<b>Ordner\xE2\x80\xAE\n";
const QString kOrdnerGezeigt = QString::fromUtf8("Downloads \xE2\x80\xBA <b>Ordner\\u202E\\u000A");
const std::string kLaufwerk = "<b>USB</b>\xE2\x80\xAE";
const QString kLaufwerkGezeigt = "<b>USB</b>\\u202E";

int64_t VorTagen(int tage) { return static_cast<int64_t>(std::time(nullptr)) - int64_t(tage) * 86400; }

// The drives of this computer, and one more with a hostile name.
class MitLaufwerk final : public Plattform::ILaufwerke {
public:
    MitLaufwerk(std::shared_ptr<Plattform::ILaufwerke> echt, std::string pfad)
        : echt_(std::move(echt)), pfad_(std::move(pfad)) {}
    std::vector<Plattform::Laufwerk> Alle() override {
        auto alle = echt_->Alle();
        Plattform::Laufwerk l;
        l.Pfad = pfad_;
        l.Name = kLaufwerk;
        alle.push_back(l);
        return alle;
    }
    std::pair<int64_t, int64_t> Platz(const std::string& pfad) override { return echt_->Platz(pfad); }

private:
    std::shared_ptr<Plattform::ILaufwerke> echt_;
    std::string pfad_;
};

class FesterOrdner final : public IDialoge {
public:
    explicit FesterOrdner(std::string pfad) : pfad_(std::move(pfad)) {}
    void OrdnerWaehlenAsync(const std::string&, Antwort antwort) override { antwort(pfad_); }

private:
    std::string pfad_;
};

class KlartextTest : public ::testing::Test {
protected:
    Testwelt welt;
    TempOrdner& t = welt.t;

    void SetUp() override {
        // The sample home itself has a name that tries to reorder its line.
        welt.heim = t / "Heim <i>\xE2\x80\xAE" "zurueck";
        welt.Anlegen();
        const std::string heim = welt.heim;
        for (const auto& n : kNamen) {
            SchreibeDatei(heim + "/Downloads/" + n.datei, "alt");
            SetzeGeaendert(heim + "/Downloads/" + n.datei, VorTagen(400));
        }
        SchreibeDatei(heim + "/Downloads/" + kOrdner + "/alt.txt", "alt");
        SetzeGeaendert(heim + "/Downloads/" + kOrdner + "/alt.txt", VorTagen(400));
        // Two copies of one content: a duplicate group named like an attack.
        const std::string inhalt(1'100'000, 'x');
        SchreibeDatei(heim + "/Documents/<h1>Gross.pdf", inhalt);
        SchreibeDatei(heim + "/Pictures/<h1>Gross.pdf", inhalt);
        MachOrdner(t / "usb");
        QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(t / "bild.png"));
        QmlWarnungen();
    }
    void TearDown() override { welt.Abbauen(); }

    QQuickWindow* Starten() {
        auto b = App::Bausteine::Standard();
        const std::string usb = t / "usb";
        b.Umgebung = [usb](const std::optional<std::string>& heim) {
            auto u = Plattform::Umgebung::FuerDiesenComputer(heim);
            u.Laufwerke = std::make_shared<MitLaufwerk>(u.Laufwerke, usb);
            return u;
        };
        const std::string gewaehlt = t / ("gew\xC3\xA4hlt <u>\n" "Ordner");
        b.Dialoge = [gewaehlt](QQmlEngine&, QQuickWindow*, const std::string&) {
            return std::make_shared<FesterOrdner>(gewaehlt);
        };
        EXPECT_TRUE(Anwendung().Starten(b));
        QQuickWindow* w = Anwendung().Hauptfenster();
        if (!w) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // Tall enough that every row of an area is built.
        w->setMinimumSize(QSize(0, 0));
        w->resize(1240, 2600);
        QCoreApplication::processEvents();
        return w;
    }
    HauptVm& Vm() { return *Anwendung().Vm(); }
    QQuickWindow* W() { return Anwendung().Hauptfenster(); }

    void Suchen() {
        Vm().Suchen()->Ausfuehren();
        ASSERT_TRUE(WarteBis([&] { return Vm().IstErgebnis(); })) << Vm().Phase().toStdString();
    }
    void Bereich(int art) {
        auto* karte = qobject_cast<Sortello::App::Modelle::BereichVm*>(Vm().Bereiche()->Elemente()[art]);
        ASSERT_NE(karte, nullptr);
        karte->Waehlen()->Ausfuehren();
        QCoreApplication::processEvents();
        W()->grabWindow();
    }

    // The built delegates of the rows whose view model is of this class.
    QList<QQuickItem*> Zeilen(const char* klasse) {
        return Finde(W()->contentItem(), [klasse](QQuickItem* i) {
            QObject* o = Objekt(i, "objekt");
            return o && o->inherits(klasse) && Sichtbar(i);
        });
    }
    // The one visible text item below wurzel that shows exactly text.
    static QQuickItem* TextIn(QQuickItem* wurzel, const QString& text) {
        auto t = Finde(wurzel, [&](QQuickItem* i) { return i->inherits("QQuickText") && Text(i, "text") == text && Sichtbar(i); });
        return t.size() == 1 ? t.first() : nullptr;
    }
    // The upper part of the window, kept in the build folder to be looked at.
    void Foto(const QString& name) {
        QDir().mkpath(QStringLiteral(SORTELLO_BILDER));
        W()->grabWindow().copy(0, 0, 1240, 1240).save(QStringLiteral(SORTELLO_BILDER) + "/" + name + ".png");
    }
    // The width text takes when laid out as plain text in the font of vorbild.
    qreal KlartextBreite(QQuickItem* vorbild, const QString& text) {
        QQmlComponent bau(qmlEngine(W()));
        bau.setData("import QtQuick\nText { textFormat: Text.PlainText }\n", QUrl());
        std::unique_ptr<QObject> mass(bau.create());
        if (!mass) return -1;
        mass->setProperty("font", vorbild->property("font"));
        mass->setProperty("text", text);
        return mass->property("contentWidth").toReal();
    }
};

// Each hostile name in its row: the text as the report shows it, laid out as plain text on
// one line, the row as high as a harmless one, the group title too; and the image a name
// points to is never read.
TEST_F(KlartextTest, FeindlicheNamenInZeilenSindKlartextAufEinerZeile) {
    ImOrdner hier(t.Pfad());
    ASSERT_TRUE(hier.Ok());
    Oeffnungen bild(t / "bild.png");
    ASSERT_TRUE(bild.Bereit());
    ASSERT_NE(Starten(), nullptr);
    Suchen();

    Bereich(2);
    const auto zeilen = Zeilen("Sortello::App::Modelle::FundZeile");
    auto zeileMit = [&](const QString& name) -> QQuickItem* {
        for (QQuickItem* z : zeilen)
            if (Text(Objekt(z, "objekt"), "Name") == name) return z;
        return nullptr;
    };
    QQuickItem* vorbild = zeileMit(kNamen[0].gezeigt);
    ASSERT_NE(vorbild, nullptr);
    const qreal hoehe = vorbild->height();
    EXPECT_GT(hoehe, 10);
    EXPECT_LT(hoehe, 100);
    for (const auto& n : kNamen) {
        SCOPED_TRACE(n.gezeigt.toStdString());
        QQuickItem* zeile = zeileMit(n.gezeigt);
        ASSERT_NE(zeile, nullptr) << "no row shows the name as the report does";
        EXPECT_EQ(zeile->height(), hoehe);
        QQuickItem* name = TextIn(zeile, n.gezeigt);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
        EXPECT_EQ(name->property("hoveredLink").toString(), QString());
        EXPECT_NEAR(name->property("contentWidth").toReal(), KlartextBreite(name, n.gezeigt), 0.5)
            << "laid out as the plain text, not as markup";
    }

    // The place of the download in a hostile folder: the folder's name, visible, on one line.
    QQuickItem* imOrdner = zeileMit("alt.txt");
    ASSERT_NE(imOrdner, nullptr);
    EXPECT_EQ(imOrdner->height(), hoehe);
    QQuickItem* ort = TextIn(imOrdner, kOrdnerGezeigt);
    ASSERT_NE(ort, nullptr) << Text(Objekt(imOrdner, "objekt"), "Ort").toStdString();
    EXPECT_EQ(ort->property("lineCount").toInt(), 1);

    Foto("klartext-downloads");

    // The duplicate group named like a heading: its title and rows stay in the row's size.
    Bereich(0);
    QQuickItem* kopf = nullptr;
    for (QQuickItem* k : Zeilen("Sortello::App::Modelle::KopfZeile"))
        if (Text(Objekt(k, "objekt"), "Titel") == "<h1>Gross.pdf") kopf = k;
    ASSERT_NE(kopf, nullptr);
    QQuickItem* titel = TextIn(kopf, "<h1>Gross.pdf");
    ASSERT_NE(titel, nullptr);
    EXPECT_EQ(titel->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(titel->property("lineCount").toInt(), 1);
    EXPECT_NEAR(titel->property("contentWidth").toReal(), KlartextBreite(titel, "<h1>Gross.pdf"), 0.5);
    for (QQuickItem* k : Zeilen("Sortello::App::Modelle::KopfZeile")) EXPECT_LT(k->height(), 100);

    Foto("klartext-duplikate");
    QCoreApplication::processEvents();
    EXPECT_EQ(bild.Anzahl(), 0) << "a name made the window read a file";
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// Every other place that shows outside data: the search area (the home's own name), a
// drive's name, a chosen folder, a skipped item, the place being searched, and an error
// message that quotes a path.
TEST_F(KlartextTest, OrteListenUndMeldungenZeigenSteuerzeichenSichtbar) {
    ASSERT_NE(Starten(), nullptr);
    const QString heim = "Heim <i>\\u202Ezurueck";
    ASSERT_TRUE(WarteBis([&] { return Vm().Suchbereich().contains(heim); })) << Vm().Suchbereich().toStdString();
    EXPECT_NE(TextIn(W()->contentItem(), Vm().Suchbereich()), nullptr);

    // The place being searched, long or short, cut without cutting an escape.
    EXPECT_EQ(Vm().Kuerzen(welt.heim + "/a\nb"), "Heimordner/a\\u000Ab");
    const QString lang = Vm().Kuerzen("/ganz/aussen/" + std::string(60, 'x') + "\xE2\x80\xAE" + std::string(20, 'y'));
    EXPECT_EQ(lang, "/ganz/aussen/" + QString(17, 'x') + " … " + QString(15, 'x') + "\\u202E" + QString(20, 'y'));

    // The settings: the drive and a chosen folder.
    Vm().EinstellungenZeigen()->Ausfuehren();
    ASSERT_TRUE(WarteBis([&] { return Vm().LaufwerkListe()->rowCount() > 1; }, 10000));
    Vm().SetzeNurOrdnerModus(true);
    Vm().OrdnerHinzufuegen()->Ausfuehren();
    QCoreApplication::processEvents();
    W()->grabWindow();
    for (const QString& gezeigt : {kLaufwerkGezeigt, QString::fromUtf8("gew\xC3\xA4hlt <u>\\u000AOrdner")}) {
        auto treffer = Finde(W()->contentItem(), [&](QQuickItem* i) {
            return i->inherits("QQuickText") && Text(i, "text").endsWith(gezeigt) && Sichtbar(i);
        });
        ASSERT_EQ(treffer.size(), 1) << gezeigt.toStdString();
        EXPECT_EQ(treffer.first()->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(treffer.first()->property("lineCount").toInt(), 1) << gezeigt.toStdString();
    }
    // The search stays on the whole home.
    Vm().SetzeGanzerMac(true);
    Vm().EinstellungenSchliessen()->Ausfuehren();

    // A clean-up that skips a hostile name: the done screen lists it visibly.
    Suchen();
    Bereich(2);
    Vm().AlleWaehlen()->Ausfuehren();
    ASSERT_TRUE(WarteBis([&] { return Vm().PapierkorbFragen()->KannAusfuehren(); }));
    Vm().PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(Vm().DialogOffen());
    SchreibeDatei(welt.heim + "/Downloads/zeile\numbruch.txt", "inzwischen anders");
    Vm().Bestaetigen()->Ausfuehren();
    ASSERT_TRUE(WarteBis([&] { return Vm().IstErledigt(); })) << Vm().Hinweis().toStdString();
    W()->grabWindow();
    auto uebersprungen = Finde(W()->contentItem(), [](QQuickItem* i) {
        return i->inherits("QQuickText") && Text(i, "text").startsWith("zeile\\u000Aumbruch.txt: ") && Sichtbar(i);
    });
    ASSERT_EQ(uebersprungen.size(), 1);
    EXPECT_EQ(uebersprungen.first()->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(uebersprungen.first()->property("lineCount").toInt(), 1);

    // A failed command quoting a path: the message in the status bar shows its line feed.
    auto* befehl = Sortello::App::Modelle::Befehl::Sync(
        [] { throw Sortello::Kern::IoFehler("/tmp/<b>x\n\xE2\x80\xAE" "y: kaputt"); }, {}, &Vm());
    befehl->Ausfuehren();
    EXPECT_EQ(Vm().Hinweis(), "Das hat nicht geklappt: /tmp/<b>x\\u000A\\u202Ey: kaputt");
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// Every text written in the program's QML (its string literals).
QSet<QString> FesteTexte() {
    QSet<QString> texte;
    static const QRegularExpression literal(QStringLiteral(R"x("([^"\\]*)")x"));
    QDirIterator it(QStringLiteral(":/qt/qml/Sortello"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (auto m = literal.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) texte << m.next().captured(1);
    }
    return texte;
}

// Whatever screen or overlay shows, every text item of the window lays out plain text; only
// a text written into the program itself may be left to the toolkit's own controls.
TEST_F(KlartextTest, JederTextDesFenstersIstKlartext) {
    ASSERT_NE(Starten(), nullptr);
    const QSet<QString> fest = FesteTexte();
    ASSERT_TRUE(fest.contains("Ganzer Mac (empfohlen)"));
    int gesehen = 0;
    auto pruefen = [&](const char* wo) {
        QCoreApplication::processEvents();
        W()->grabWindow();
        for (QQuickItem* i : Finde(W()->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickText"); })) {
            ++gesehen;
            if (fest.contains(Text(i, "text"))) continue;
            EXPECT_EQ(i->property("textFormat").toInt(), int(Qt::PlainText))
                << wo << ": «" << Text(i, "text").toStdString() << "» in " << i->parentItem()->metaObject()->className();
        }
    };
    pruefen("Start");
    Suchen();
    for (int art = 0; art < 4; ++art) {
        Bereich(art);
        pruefen("Ergebnis");
    }
    Vm().VorschlagUebernehmen()->Ausfuehren();
    ASSERT_TRUE(WarteBis([&] { return Vm().PapierkorbFragen()->KannAusfuehren(); }));
    Vm().PapierkorbFragen()->Ausfuehren();
    ASSERT_TRUE(Vm().DialogOffen());
    pruefen("Bestätigung");
    Vm().DialogAbbrechen()->Ausfuehren();
    KleineSchleier(Vm(), pruefen);
    Vm().Melden(QStringLiteral("<b>fett</b> ") + QString("lang ").repeated(200), true);
    pruefen("Hinweis");
    EXPECT_GT(gesehen, 200);
    EXPECT_EQ(QmlWarnungen(), QStringList());
}

// The QML the program carries: every text element is plain text, the brand text block by
// default; a tool tip attached to a control carries a fixed text only.
TEST(KlartextQuelle, JedesTextelementSetztKlartext) {
    int dateien = 0;
    QDirIterator it(QStringLiteral(":/qt/qml/Sortello"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    static const QRegularExpression element(QStringLiteral(R"((?:^|[\s:])(Text|Label|T\.Label|TextEdit|TextArea)\s*\{)"));
    static const QRegularExpression format(QStringLiteral(R"(textFormat\s*:\s*([\w.]+))"));
    static const QRegularExpression tipp(QStringLiteral(R"(ToolTip\.text\s*:\s*(.*))"));
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const std::string name = f.fileName().toStdString();
        ++dateien;
        for (auto m = element.globalMatch(text); m.hasNext();) {
            const auto treffer = m.next();
            // The element's own block: up to its closing brace.
            int tiefe = 0, ende = treffer.capturedEnd() - 1;
            for (; ende < text.size(); ++ende) {
                if (text[ende] == '{') ++tiefe;
                if (text[ende] == '}' && --tiefe == 0) break;
            }
            QString block = text.mid(treffer.capturedEnd(), ende - treffer.capturedEnd());
            // Only the element's own lines, not those of elements nested in it.
            static const QRegularExpression innen(QStringLiteral(R"(\{[^{}]*\})"));
            for (qsizetype vorher = -1; vorher != block.size();) {
                vorher = block.size();
                block.remove(innen);
            }
            const auto fmt = format.match(block);
            EXPECT_TRUE(fmt.hasMatch() && fmt.captured(1) == "Text.PlainText")
                << name << ": " << treffer.captured(1).toStdString() << " at " << treffer.capturedStart();
        }
        for (auto m = format.globalMatch(text); m.hasNext();)
            EXPECT_EQ(m.next().captured(1), "Text.PlainText") << name;
        // A fixed text, or a choice between fixed texts by the platform.
        static const QRegularExpression literal(QStringLiteral(R"("[^"]*")"));
        static const QRegularExpression nurWahl(QStringLiteral(R"(^[\s=!?:]*$)"));
        for (auto m = tipp.globalMatch(text); m.hasNext();) {
            const QString wert = m.next().captured(1).trimmed();
            QString rest = wert;
            rest.remove(literal).remove(QStringLiteral("Qt.platform.os"));
            EXPECT_TRUE(wert.contains('"') && nurWahl.match(rest).hasMatch()) << name << ": " << wert.toStdString();
        }
    }
    EXPECT_GT(dateien, 20);
}

} // namespace
