#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include "FlinkwerkSortello/Marke/Thema.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace Sortello::Marke {

QPalette HellePalette() {
    Thema t;
    QPalette p;
    for (const auto gruppe : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(gruppe, QPalette::Window, t.Mint);
        p.setColor(gruppe, QPalette::WindowText, t.Tinte);
        p.setColor(gruppe, QPalette::Base, t.Thermopapier);
        p.setColor(gruppe, QPalette::AlternateBase, t.Mint);
        p.setColor(gruppe, QPalette::Text, t.Tinte);
        p.setColor(gruppe, QPalette::PlaceholderText, t.Bleistift);
        p.setColor(gruppe, QPalette::Button, t.Mint);
        p.setColor(gruppe, QPalette::ButtonText, t.Tinte);
        p.setColor(gruppe, QPalette::BrightText, t.Thermopapier);
        p.setColor(gruppe, QPalette::ToolTipBase, t.Thermopapier);
        p.setColor(gruppe, QPalette::ToolTipText, t.Tinte);
        p.setColor(gruppe, QPalette::Highlight, t.Leuchtstift);
        p.setColor(gruppe, QPalette::HighlightedText, t.Tinte);
        p.setColor(gruppe, QPalette::Link, t.Tinte);
        p.setColor(gruppe, QPalette::LinkVisited, t.Tinte);
        p.setColor(gruppe, QPalette::Light, t.Thermopapier);
        p.setColor(gruppe, QPalette::Midlight, t.Mint);
        p.setColor(gruppe, QPalette::Mid, t.Kreide);
        p.setColor(gruppe, QPalette::Dark, t.Bleistift);
        p.setColor(gruppe, QPalette::Shadow, t.Tinte);
    }
    return p;
}

QIcon Symbol() {
    QIcon icon;
    for (const int groesse : {16, 24, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/qt/qml/Sortello/Assets/Symbol/symbol-%1.png").arg(groesse),
                     QSize(groesse, groesse));
    }
    icon.addFile(QStringLiteral(":/qt/qml/Sortello/Assets/symbol.png"), QSize(256, 256));
    return icon;
}

void Einrichten(QQmlEngine& engine) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setPalette(HellePalette());
    QFont schrift(Thema::Schrift());
    schrift.setPixelSize(13);
    QGuiApplication::setFont(schrift);
    QGuiApplication::setWindowIcon(Symbol());
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace Sortello::Marke
