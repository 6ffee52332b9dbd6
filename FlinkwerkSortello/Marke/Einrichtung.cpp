#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include "FlinkwerkSortello/Marke/Thema.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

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

bool HellePaletteSetzen(QObject* ziel) {
    if (!ziel) return false;
    auto* palette = ziel->property("palette").value<QObject*>();
    if (!palette) return false;
    static const std::pair<const char*, QPalette::ColorRole> rollen[] = {
        {"window", QPalette::Window},
        {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},
        {"placeholderText", QPalette::PlaceholderText},
        {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText},
        {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText},
        {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText},
        {"link", QPalette::Link},
        {"linkVisited", QPalette::LinkVisited},
        {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
    };
    static const std::pair<const char*, QPalette::ColorGroup> gruppen[] = {
        {"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}};
    const QPalette hell = HellePalette();
    for (const auto& [gname, gruppe] : gruppen) {
        auto* g = palette->property(gname).value<QObject*>();
        if (!g) return false;
        for (const auto& [rname, rolle] : rollen) g->setProperty(rname, hell.color(gruppe, rolle));
    }
    return true;
}

namespace {

// Gives every Qt Quick window the light palette when it is first shown.
class PalettenWaechter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (ereignis->type() == QEvent::Show && objekt->isWindowType() && qobject_cast<QQuickWindow*>(objekt) &&
            !objekt->property(kMerker).toBool()) {
            objekt->setProperty(kMerker, true);
            HellePaletteSetzen(objekt);
        }
        return false;
    }

private:
    static constexpr const char* kMerker = "_sortelloHell";
};

} // namespace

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
    static PalettenWaechter* waechter = nullptr;
    if (!waechter) {
        waechter = new PalettenWaechter(qApp);
        qApp->installEventFilter(waechter);
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace Sortello::Marke
