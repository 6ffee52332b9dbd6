#pragma once
// Prepares the application and a QML engine for the brand module "Sortello".
#include <QIcon>
#include <QPalette>

class QQmlEngine;

namespace Sortello::Marke {

// The light palette every control, tool tip and dialog starts from, whatever the desktop's.
QPalette HellePalette();

// Gives a window (or an item) with a Qt Quick palette the light palette in all three colour
// groups. Qt Quick controls take their colours from the window's palette, not from the
// application's, so this is what keeps a dark desktop palette away from labels, tool tips
// and pop-ups. False when the object has no palette.
bool HellePaletteSetzen(QObject* fensterOderItem);

// The app symbol in all its sizes (16 to 256 pixels).
QIcon Symbol();

// Call once after the QGuiApplication exists and before the first QML is loaded: Basic
// style, light palette, regular face at 13 px as the default font, the app symbol as the
// icon of every window, the light palette on every Qt Quick window as it is first shown,
// Return and keypad Enter acting on a focused button as Space does, no control left hovered
// once the pointer has moved off it, and the module's
// import path on the engine.
void Einrichten(QQmlEngine& engine);

} // namespace Sortello::Marke
