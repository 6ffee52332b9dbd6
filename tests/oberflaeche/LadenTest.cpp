// Every component of the module loads and renders without a single QML warning, and a
// faulty use is caught (the warning check can fail).
#include "QmlHilfe.h"

#include <gtest/gtest.h>

using namespace SortelloTest;

// Each entry is a bare QML fragment, wrapped below three imports and loaded on its own, so a
// warning can be traced to the single fragment printed with the failing expectation.
TEST(Laden, JedeKomponenteLaedtOhneWarnung) {
    const char* komponenten[] = {
        "Knopf { text: \"Suchen\" }",
        "Knopf { text: \"Weiter\"; klassen: \"haupt\" }",
        "Knopf { text: \"Mehr\"; klassen: \"link hell\" }",
        "Knopf { text: \"Duplikate\"; klassen: \"posten aktiv\" }",
        "Wahlknopf { text: \"100 MB\"; klassen: \"chip\"; wert: true }",
        "Wahlknopf { text: \"Modus\"; klassen: \"modus\" }",
        "Haken { text: \"Auswahl\"; wert: true }",
        "Textblock { text: \"1'234 MB\"; klassen: \"betrag\" }",
        "Rahmen { klassen: \"marke weg\"; Textblock { text: \"weg\" } }",
        "Rahmen { klassen: \"papier\"; width: 100; height: 50 }",
        "Rahmen { klassen: \"trennlinie\"; width: 100 }",
        "Eingabe { text: \"abc\"; klassen: \"mono\" }",
        "Auswahlfeld { model: [\"eins\", \"zwei\"]; klassen: \"gross\" }",
        "Listeneintrag { text: \"Zeile\" }",
        "Fortschritt { value: 0.4; width: 100 }",
        "Fortschritt { indeterminate: true; width: 100 }",
        "Flickable { width: 100; height: 50; contentHeight: 200; ScrollBar.vertical: Rollbalken {} }",
        "LeuchtstiftStrich { width: 100; height: 10 }",
        "Zacken { width: 100 }",
    };
    for (const char* k : komponenten) {
        // The result is discarded: reading the warnings here keeps those left by the previous
        // fragment out of this fragment's check.
        Warnungen();
        auto* item = Laden(QStringLiteral("import QtQuick\nimport QtQuick.Controls.Basic\nimport Sortello\n%1\n")
                               .arg(QLatin1String(k)));
        EXPECT_NE(item, nullptr) << k;
        // Rendering before the check lets warnings raised while drawing count, not only those
        // raised while loading.
        Bild();
        EXPECT_EQ(Warnungen(), QStringList()) << k;
    }
}

// Two faulty fragments must each leave a warning: one sets an unknown property and one binds to a
// read from undefined. This shows that an empty warning list elsewhere is a real result.
TEST(Laden, EinFehlerImQmlWirdGemeldet) {
    Warnungen();
    Laden(QStringLiteral("import QtQuick\nimport Sortello\nKnopf { gibtsNicht: 1 }\n"));
    EXPECT_FALSE(Warnungen().isEmpty());
    Laden(QStringLiteral("import QtQuick\nimport Sortello\nKnopf { text: undefined.x }\n"));
    EXPECT_FALSE(Warnungen().isEmpty());
}
