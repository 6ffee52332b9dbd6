/*
 * Sets up the look and key and hover behaviour that all Qt Quick windows of the program share.
 * HellePalette builds one palette from Thema's colours, and Einrichten puts it on the application
 * together with style, font and icon. Einrichten also installs three application-wide event
 * filters, which see events before their receivers: one copies the palette onto each Qt Quick
 * window, one turns Return on a button into Space, and one delivers hover leaves the toolkit
 * dropped.
 */
#include "FlinkwerkSortello/Marke/Einrichtung.h"

#include "FlinkwerkSortello/Marke/Thema.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace Sortello::Marke {

// The same colours go into all three groups, so inactive and disabled controls keep the active
// colours; a Thema made on the stack has the same constant colours as the QML singleton.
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
    // A Qt Quick window or item exposes its palette as a QObject behind the "palette" property; an
    // object without one gives null here and false.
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
        // A missing group ends the call with false; groups handled before it keep their new
        // colours.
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
    // Acts only on the first Show of a Qt Quick window; the marker makes later showings leave the
    // window's palette as it then stands.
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

// Return and keypad Enter act on a focused button, link, chip or check box as Space does,
// as on every desktop; Qt Quick's buttons know only Space. The key goes on as itself when
// the control does not take it (a disabled one), so it still reaches what lies around.
class EingabetastenWaechter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (ereignis->type() != QEvent::KeyPress && ereignis->type() != QEvent::KeyRelease) return false;
        auto* taste = static_cast<QKeyEvent*>(ereignis);
        if (taste->key() != Qt::Key_Return && taste->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries KeypadModifier, which is masked out; any other modifier, such as
        // Shift+Return, leaves the key alone.
        if ((taste->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Matched by class name, so only objects whose class derives from it qualify.
        if (!objekt->inherits("QQuickAbstractButton")) return false;
        // A press becomes a Space press and a release a Space release, keeping auto-repeat and
        // count, so the button follows its usual press-then-click path.
        QKeyEvent leertaste(taste->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), taste->isAutoRepeat(),
                            taste->count());
        QCoreApplication::sendEvent(objekt, &leertaste);
        // A control that does not accept Space, such as a disabled one, leaves the original Return
        // to go on to its normal receivers.
        if (!leertaste.isAccepted()) return false;
        taste->accept();
        return true;
    }
};

// The toolkit (6.4) lets a modal pop-up swallow the hover leave of a control below it: a
// button under the pointer when a pop-up opened over it stayed tinted after the pop-up had
// gone, the pointer long elsewhere. The controls the pointer entered are remembered; when the
// pointer moves in their window and one of them still counts itself hovered though the
// pointer is not over it, it gets its leave.
class SchwebeWaechter : public QObject {
public:
    using QObject::QObject;
    // Only items with a "hovered" property are remembered, each once; mouse moves count only while
    // the list is not empty and only when delivered to a window.
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (ereignis->type() == QEvent::HoverEnter) {
            auto* item = qobject_cast<QQuickItem*>(objekt);
            if (item && item->property("hovered").isValid() && !schwebend_.contains(item)) schwebend_.append(item);
        } else if (ereignis->type() == QEvent::MouseMove && !schwebend_.isEmpty()) {
            if (auto* fenster = qobject_cast<QQuickWindow*>(objekt))
                Pruefen(*fenster, static_cast<QMouseEvent*>(ereignis)->scenePosition());
        }
        return false;
    }

private:
    void Pruefen(QQuickWindow& fenster, QPointF wo) {
        // Walks backwards so that removeAt does not skip the entry after a removed one.
        for (qsizetype i = schwebend_.size() - 1; i >= 0; --i) {
            QQuickItem* item = schwebend_[i];
            // Items of another window wait for a move in their own window, since the position here
            // is in this window's scene.
            if (item && item->window() != &fenster) continue;
            // A destroyed item (null QPointer) or one no longer hovered is simply forgotten.
            if (!item || !item->property("hovered").toBool()) {
                schwebend_.removeAt(i);
            } else if (!item->isVisible() || !item->contains(item->mapFromScene(wo))) {
                schwebend_.removeAt(i);
                QHoverEvent weg(QEvent::HoverLeave, wo, fenster.mapToGlobal(wo), item->mapToScene(QPointF()));
                QCoreApplication::sendEvent(item, &weg);
            }
        }
    }

    QList<QPointer<QQuickItem>> schwebend_;
};

} // namespace

// Sizes 16 to 128 come from one file per size, named by its pixel width, e.g. symbol-48.png; the
// 256 pixel picture is a separate file.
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
    schrift.setPointSizeF(Thema::Punkte(13));
    QGuiApplication::setFont(schrift);
    QGuiApplication::setWindowIcon(Symbol());
    // The filters are made and installed once per process and owned by the application; a later
    // call resets palette, font and icon and adds the import path, but installs no second set.
    static PalettenWaechter* waechter = nullptr;
    if (!waechter) {
        waechter = new PalettenWaechter(qApp);
        qApp->installEventFilter(waechter);
        qApp->installEventFilter(new EingabetastenWaechter(qApp));
        qApp->installEventFilter(new SchwebeWaechter(qApp));
    }
    // Makes the module's QML, kept in the resources under qt/qml, importable on this engine.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace Sortello::Marke
