/*
 * Paints the receipt's zigzag edge and the check box tick as paths through Geometrie's points; the
 * edge is filled white and outlined in ink.
 */
#include "FlinkwerkSortello/Marke/Zacken.h"

#include "FlinkwerkSortello/Marke/Geometrie.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace Sortello::Marke {

namespace {

// Made once and shared by every edge.
const QBrush& Fuellung() {
    static const QBrush b(Qt::white);
    return b;
}

const QPen& Linie() {
    static const QPen p = [] {
        // Flat caps and mitre joins with a limit of 10 keep the tooth tips sharp; the colour has
        // the same value as Thema's Tinte.
        QPen pen(QBrush(QColor::fromRgba(0xFF161514)), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        return pen;
    }();
    return p;
}

} // namespace

Zacken::Zacken(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The teeth reach 7 deep and half the 1.5 pen goes 0.75 beyond that, so a height of 9 leaves
    // the outline uncut.
    setHeight(9);
}

void Zacken::paint(QPainter* painter) {
    const auto punkte = Geometrie::Zacken(width());
    // Two paths run over the same points: the fill closes back along the top edge, while the
    // outline stays open, so no line runs along the top.
    QPainterPath flaeche(punkte.front());
    QPainterPath linie(punkte.front());
    for (std::size_t i = 1; i < punkte.size(); ++i) {
        flaeche.lineTo(punkte[i]);
        linie.lineTo(punkte[i]);
    }
    flaeche.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(flaeche, Fuellung());
    painter->strokePath(linie, Linie());
}

Haekchen::Haekchen(QQuickItem* parent) : QQuickPaintedItem(parent), farbe_(QColor::fromRgba(0xFF7FDCA0)) {
    setAntialiasing(true);
}

void Haekchen::SetzeFarbe(const QColor& farbe) {
    if (farbe == farbe_) return;
    farbe_ = farbe;
    emit FarbeGeaendert();
    update();
}

void Haekchen::paint(QPainter* painter) {
    const auto punkte = Geometrie::Haekchen(width(), height());
    QPainterPath pfad(punkte.front());
    for (std::size_t i = 1; i < punkte.size(); ++i) pfad.lineTo(punkte[i]);
    painter->setRenderHint(QPainter::Antialiasing);
    // Square caps extend the stroke half its width past both ends of the tick.
    painter->strokePath(pfad, QPen(farbe_, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

} // namespace Sortello::Marke
