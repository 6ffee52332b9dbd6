// The folder picker: what a chosen address becomes, one answer per dialog however it ends,
// and the toolkit's own picker above the window's overlays.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/Marke/Dialoge.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace SortelloTest;
using Sortello::App::Ansichten::Dialoge;
using Sortello::App::Ansichten::Ordnernamen;

TEST(Dialoge, PfadAusUrl) {
    struct Fall {
        const char* url;
        std::optional<std::string> pfad;
    } faelle[] = {
        {"file:///home/anna/Bilder", "/home/anna/Bilder"},
        {"file:///home/anna/Bilder/", "/home/anna/Bilder"},
        {"file:///", "/"},
        {"file:///tmp/a/../b/./c", "/tmp/b/c"},
        {"file:///tmp//doppelt", "/tmp/doppelt"},
        {"file:///tmp/%C3%A4rger%20und%20%C2%AB%C2%BB", "/tmp/\xC3\xA4rger und \xC2\xAB\xC2\xBB"},
        // A name that is not valid UTF-8 keeps its bytes.
        {"file:///tmp/alt%FFname/%E4", "/tmp/alt\xFFname/\xE4"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file:///tmp/a%2Fb", "/tmp/a/b"},
        {"file:///tmp/mit%00nul", std::nullopt},
        {"", std::nullopt},
        {"https://example.org/ordner", std::nullopt},
        {"smb://server/freigabe", std::nullopt},
        {"file://server/freigabe", std::nullopt},
        {"trash:///", std::nullopt},
    };
    for (const auto& f : faelle) EXPECT_EQ(Dialoge::PfadAusUrl(QUrl(QString::fromLatin1(f.url))), f.pfad) << f.url;
}

// The toolkit's own picker shows a folder's name from the address a click on its row chooses,
// as the report shows names; its path bar shows each folder's name the same way.
TEST(Dialoge, OrdnernamenWieImBericht) {
    struct Fall {
        const char* url;
        QString name;
    } faelle[] = {
        {"file:///tmp/%3Cb%3EFett", "<b>Fett"},
        {"file:///tmp/zeile%0Aumbruch", "zeile\\u000Aumbruch"},
        {"file:///tmp/rechnung%E2%80%AEfdp/", "rechnung\\u202Efdp"},
        {"file:///tmp/Tom&Jerry%09x", "Tom&Jerry\\u0009x"},
        {"file:///tmp/kaputt%FF", QString::fromUtf8("kaputt\xEF\xBF\xBD")},
        {"file:///tmp/%C3%A4rger", QString::fromUtf8("\xC3\xA4rger")},
        {"file:///", "/"},
        {"https://example.org/x%0Ay", "x\\u000Ay"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Ordnernamen::Name(QUrl(QString::fromLatin1(f.url))).toStdString(),
                  f.name.toStdString())
            << f.url;
    EXPECT_EQ(Ordnernamen::Sichtbar(QString::fromUtf8("<i>\xE2\x81\xA6x\ny")).toStdString(),
              "<i>\\u2066x\\u000Ay");
}

// The field for typing a path holds a folder's path only where the text stands for exactly its
// bytes and shows as it is; else it stays empty and the path is named as the report shows it.
TEST(Dialoge, PfadfeldNurMitZeigbaremPfad) {
    struct Fall {
        const char* url;
        QString feld, gezeigt;
    } faelle[] = {
        {"file:///home/anna/Bilder", "/home/anna/Bilder", "/home/anna/Bilder"},
        {"file:///tmp/%C3%A4rger%20%C2%AB%C2%BB", QString::fromUtf8("/tmp/\xC3\xA4rger \xC2\xAB\xC2\xBB"),
         QString::fromUtf8("/tmp/\xC3\xA4rger \xC2\xAB\xC2\xBB")},
        {"file:///tmp/%3Cb%3EFett", "/tmp/<b>Fett", "/tmp/<b>Fett"},
        {"file:///", "/", "/"},
        {"file:///tmp/ordner%E2%80%AEgpj.exe", "", "/tmp/ordner\\u202Egpj.exe"},
        {"file:///tmp/zeile%0Aumbruch/x", "", "/tmp/zeile\\u000Aumbruch/x"},
        {"file:///tmp/tab%09x", "", "/tmp/tab\\u0009x"},
        // Not UTF-8: the text would name the twin with the replacement character.
        {"file:///tmp/kaputt%FF", "", QString::fromUtf8("/tmp/kaputt\xEF\xBF\xBD")},
        {"https://example.org/x", "", "https://example.org/x"},
        // A backslash can be typed: the field holds it as it is, elsewhere it shows doubled.
        {"file:///tmp/a%5Cu202Eb", "/tmp/a\\u202Eb", "/tmp/a\\\\u202Eb"},
        {"file:///tmp/tag%F3%A0%81%81", "", "/tmp/tag\\U000E0041"},
    };
    for (const auto& f : faelle) {
        const QUrl url(QString::fromLatin1(f.url));
        EXPECT_EQ(Ordnernamen::Feldtext(url).toStdString(), f.feld.toStdString()) << f.url;
        EXPECT_EQ(Ordnernamen::Pfad(url).toStdString(), f.gezeigt.toStdString()) << f.url;
    }
    for (const auto& [text, zeigbar] : {std::pair{QString("/tmp/a b/<i>"), true},
                                       std::pair{QString::fromUtf8("/tmp/\xEF\xBF\xBD"), true},
                                       std::pair{QString(""), true},
                                       std::pair{QString("/a") + QChar(0x202E) + "b", false},
                                       std::pair{QString("/a") + QChar(0x2066), false},
                                       std::pair{QString("/a\nb"), false},
                                       std::pair{QString("/a") + QChar(0x0085), false},
                                       std::pair{QString("/a") + QChar(0x007F), false},
                                       std::pair{QString("/a") + QChar(0x2028), false},
                                       std::pair{QString("/a") + QChar(0x200B), false},
                                       std::pair{QString("/a") + QChar(0xFEFF), false},
                                       std::pair{QString("/a") + QChar(0x200D) + "b", true},
                                       std::pair{QString("/a") + QChar(0x3164) + "b", false},
                                       std::pair{QString("C:\\Daten\\u202E"), true}})
        EXPECT_EQ(Ordnernamen::Zeigbar(text), zeigbar) << text.toStdString();
}

// A local path becomes an address and back, byte for byte: the picker opens where it was.
TEST(Dialoge, UrlAusPfadUndZurueck) {
    for (const std::string pfad : {"/", "/home/anna/Bilder", "/tmp/\xC3\xA4rger und \xC2\xAB\xC2\xBB",
                                   "/tmp/alt\xFFname", "/tmp/a%b#c?d;e", "/tmp/zeile\numbruch"}) {
        const QUrl url = Dialoge::UrlAusPfad(pfad);
        EXPECT_TRUE(url.isLocalFile()) << pfad;
        EXPECT_EQ(Dialoge::PfadAusUrl(url), pfad);
    }
}

namespace {

QObject* OffenerDialog() {
    Warten();
    return Fenster()->findChild<QObject*>(QStringLiteral("Ordnerwahl"));
}

} // namespace

TEST(Dialoge, EineAntwortJeDialog) {
    ASSERT_NE(Laden(QStringLiteral("import QtQuick\nItem {}\n")), nullptr);
    QTemporaryDir ordner;
    Dialoge dialoge(Engine(), Fenster(), ordner.path().toStdString());
    const std::string pfad = ordner.path().toStdString();

    enum class Ende { Gewaehlt, Abgebrochen, Verschwunden };
    for (const Ende ende : {Ende::Gewaehlt, Ende::Abgebrochen, Ende::Verschwunden}) {
        int antworten = 0;
        std::optional<std::string> erhalten = "nicht gesetzt";
        dialoge.OrdnerWaehlenAsync("Ordner zum Durchsuchen wählen", [&](std::optional<std::string> p) {
            ++antworten;
            erhalten = std::move(p);
        });
        QObject* dialog = OffenerDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Ordner zum Durchsuchen wählen"));
        EXPECT_EQ(antworten, 0);
        switch (ende) {
        case Ende::Gewaehlt:
            dialog->setProperty("selectedFolder", QUrl::fromLocalFile(ordner.path()));
            QMetaObject::invokeMethod(dialog, "accept");
            break;
        case Ende::Abgebrochen:
            QMetaObject::invokeMethod(dialog, "reject");
            break;
        case Ende::Verschwunden:
            // Closed and gone without either answer (as when its window goes away).
            QMetaObject::invokeMethod(dialog, "close");
            delete dialog;
            break;
        }
        Warten();
        EXPECT_EQ(antworten, 1);
        EXPECT_EQ(erhalten, ende == Ende::Gewaehlt ? std::optional(pfad) : std::nullopt);
        EXPECT_EQ(OffenerDialog(), nullptr) << "the dialog is cleaned up";
        EXPECT_TRUE(Nahe(Bild().pixelColor(5, 5), QColor::fromRgba(0xFFEEF8F1))) << "nothing of it stays on the window";
    }
    EXPECT_EQ(Warnungen().join('\n').toStdString(), "");
}

TEST(Dialoge, EinDialogDerNichtAufgehtIstEinFehlerStattEwigemWarten) {
    ASSERT_NE(Laden(QStringLiteral("import QtQuick\nItem {}\n")), nullptr);
    // Stands in for a folder dialog whose implementation failed to load: open() shows nothing.
    Dialoge dialoge(Engine(), Fenster(), {},
                    "import QtQml\nQtObject { property string title; property var parentWindow; property url selectedFolder\n"
                    "  property bool visible: false; signal accepted(); signal rejected(); function open() {} }\n");
    int antworten = 0;
    EXPECT_THROW(dialoge.OrdnerWaehlenAsync("Ordner wählen", [&](std::optional<std::string>) { ++antworten; }),
                 std::runtime_error);
    Warten();
    EXPECT_EQ(antworten, 0);
    EXPECT_EQ(OffenerDialog(), nullptr);
}

// Without a desktop dialog the toolkit's own picker is a pop-up in the window: it opens above
// every modal overlay already open, is modal itself, has the keyboard, and Escape closes it
// (not the window's own Escape shortcut), answering none; the overlay below stays open.
TEST(Dialoge, EigenerPickerLiegtUeberJedemSchleierUndHatDieTastatur) {
    auto* wurzel = Laden(QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls.Basic\nimport QtQuick.Templates as T\n"
        "Item { id: w; width: 800; height: 600; property int escapes: 0\n"
        "  Shortcut { sequences: [StandardKey.Cancel]; context: Qt.ApplicationShortcut; onActivated: w.escapes++ }\n"
        "  Popup { objectName: \"schleier\"; parent: T.Overlay.overlay; width: 800; height: 600; modal: true; focus: true\n"
        "          closePolicy: Popup.NoAutoClose; visible: true; z: 7 } }\n"),
        800, 600);
    ASSERT_NE(wurzel, nullptr);
    QObject* schleier = wurzel->findChild<QObject*>(QStringLiteral("schleier"));
    ASSERT_NE(schleier, nullptr);
    Dialoge dialoge(Engine(), Fenster(), {});
    int antworten = 0;
    std::optional<std::string> erhalten = "nicht gesetzt";
    dialoge.OrdnerWaehlenAsync("Ordner wählen", [&](std::optional<std::string> p) {
        ++antworten;
        erhalten = std::move(p);
    });
    Warten();
    auto picker = [] {
        QQuickItem* gefunden = nullptr;
        std::function<void(QQuickItem*)> suche = [&](QQuickItem* i) {
            if (i->inherits("QQuickPopupItem") && i->parent() && i->parent()->inherits("QQuickFolderDialogImpl") &&
                i->isVisible())
                gefunden = i;
            for (QQuickItem* k : i->childItems()) suche(k);
        };
        suche(Fenster()->contentItem());
        return gefunden;
    };
    QQuickItem* p = picker();
    ASSERT_NE(p, nullptr) << "the toolkit's own picker";
    EXPECT_GT(p->z(), 7);
    EXPECT_TRUE(p->parent()->property("modal").toBool());
    bool imPicker = false;
    for (QQuickItem* i = Fenster()->activeFocusItem(); i; i = i->parentItem()) imPicker |= i == p;
    EXPECT_TRUE(imPicker) << "the picker has the keyboard";

    QTest::keyClick(Fenster(), Qt::Key_Escape);
    Warten();
    EXPECT_EQ(wurzel->property("escapes").toInt(), 0) << "the window's Escape stays quiet while the picker has the keys";
    EXPECT_EQ(antworten, 1);
    EXPECT_EQ(erhalten, std::nullopt);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_TRUE(schleier->property("visible").toBool());
    EXPECT_TRUE(schleier->property("modal").toBool()) << "the overlay below is modal again";
    EXPECT_EQ(Warnungen(), QStringList());
}

// The picker opens first in the home folder it was given, after a choice in the folder it
// showed then; a folder gone meanwhile leaves the home folder, a home gone the toolkit's own
// choice.
TEST(Dialoge, OeffnetImHeimDannWoZuletztGewaehltWurde) {
    ASSERT_NE(Laden(QStringLiteral("import QtQuick\nItem {}\n"), 800, 600), nullptr);
    QTemporaryDir ordner;
    const std::string heim = ordner.path().toStdString() + "/heim", dort = heim + "/Projekte";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dort + "/alt")));
    Dialoge dialoge(Engine(), Fenster(), heim);
    auto eigenerPicker = [] {
        QObject* gefunden = nullptr;
        std::function<void(QQuickItem*)> suche = [&](QQuickItem* i) {
            if (i->inherits("QQuickPopupItem") && i->parent() && i->parent()->inherits("QQuickFolderDialogImpl") &&
                i->isVisible())
                gefunden = i->parent();
            for (QQuickItem* k : i->childItems()) suche(k);
        };
        suche(Fenster()->contentItem());
        return gefunden;
    };
    // Opens the picker, checks where, and chooses wahl while it shows gezeigt.
    auto waehlen = [&](const std::string& erwartet, const std::string& gezeigt, const std::string& wahl) {
        SCOPED_TRACE(erwartet);
        std::optional<std::string> erhalten;
        dialoge.OrdnerWaehlenAsync("Ordner wählen", [&](std::optional<std::string> p) { erhalten = std::move(p); });
        QObject* dialog = OffenerDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Dialoge::PfadAusUrl(dialog->property("currentFolder").toUrl()), erwartet);
        QObject* picker = eigenerPicker();
        ASSERT_NE(picker, nullptr);
        picker->setProperty("currentFolder", Dialoge::UrlAusPfad(gezeigt));
        dialog->setProperty("selectedFolder", Dialoge::UrlAusPfad(wahl));
        QMetaObject::invokeMethod(dialog, "accept");
        Warten();
        EXPECT_EQ(erhalten, wahl);
    };
    EXPECT_EQ(dialoge.Startordner(), heim);
    waehlen(heim, dort, dort + "/alt");
    EXPECT_EQ(dialoge.Startordner(), dort) << "where the choice was made";
    waehlen(dort, dort, dort);
    EXPECT_EQ(dialoge.Startordner(), dort);
    ASSERT_TRUE(QDir(QString::fromStdString(dort)).removeRecursively());
    EXPECT_EQ(dialoge.Startordner(), heim) << "that folder is gone";
    ASSERT_TRUE(QDir(QString::fromStdString(heim)).removeRecursively());
    EXPECT_EQ(dialoge.Startordner(), "") << "the home is gone too";
    EXPECT_EQ(Warnungen(), QStringList());
}
