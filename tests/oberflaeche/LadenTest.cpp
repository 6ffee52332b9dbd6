// Every component of the module loads without a single QML warning.
#include "QmlHilfe.h"

#include <gtest/gtest.h>

using namespace SortelloTest;

TEST(Laden, JedeKomponenteLaedtOhneWarnung) {
    const char* komponenten[] = {"Knopf"};
    for (const char* k : komponenten) {
        Warnungen();
        auto* item = Laden(QStringLiteral("import QtQuick\nimport Sortello\n%1 {}\n").arg(QLatin1String(k)));
        EXPECT_NE(item, nullptr) << k;
        Bild();
        EXPECT_EQ(Warnungen(), QStringList()) << k;
    }
}
