#pragma once
// Loads components of the "Sortello" module offscreen (software renderer) and grabs
// what they draw. One QGuiApplication for the whole test program; HOME and the XDG
// folders point into a temporary folder so no cache or setting lands in the real home.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <memory>

namespace SortelloTest {

QQmlEngine& Engine();

// Everything Qt reported as a warning or a QML error since the last call.
QStringList Warnungen();

// Builds the QML text (which imports what it needs) as the content of an offscreen window
// of the given size. The object stays alive until the next call.
QQuickItem* Laden(const QString& qml, int breite = 400, int hoehe = 200);

// The offscreen window that Laden fills (made by the first Laden).
class QQuickWindow* Fenster();

// Renders the current window and returns its picture.
QImage Bild();

// Moves the pointer over a point of the window (scene coordinates) or away from it.
void ZeigerAuf(QPointF punkt);
void Druecken(QPointF punkt);
void Loslassen(QPointF punkt);

// Lets queued events and bindings settle.
void Warten(int ms = 0);

// A colour as #AARRGGBB for readable failure messages.
QString Hex(QColor farbe);

// True when a and b differ by at most toleranz in each channel.
bool Nahe(QColor a, QColor b, int toleranz = 2);

// b drawn over a with b's alpha (what a translucent brush gives on a plain ground).
QColor Ueber(QColor grund, QColor farbe);

} // namespace SortelloTest
