/*
 * Paints Geometrie's filled highlighter polygon into an item that is wider by the overhang.
 */
#include "FlinkwerkSortello/Marke/LeuchtstiftStrich.h"

#include "FlinkwerkSortello/Marke/Geometrie.h"

#include <QPainter>
#include <QPolygonF>

namespace Sortello::Marke {

LeuchtstiftStrich::LeuchtstiftStrich(QQuickItem* parent)
    : QQuickPaintedItem(parent), farbe_(QColor::fromRgba(0xFF7FDCA0)) {
    setAntialiasing(true);
}

void LeuchtstiftStrich::SetzeFarbe(const QColor& farbe) {
    if (farbe == farbe_) return;
    farbe_ = farbe;
    emit FarbeGeaendert();
    update();
}

qreal LeuchtstiftStrich::Ueberhang() { return Geometrie::LeuchtstiftUeberhang; }

void LeuchtstiftStrich::paint(QPainter* painter) {
    // An invalid or fully transparent colour paints nothing.
    if (!farbe_.isValid() || farbe_.alpha() == 0) return;
    // The shape is built for the box without the overhang, then shifted right by it: an item 103
    // wide gives a box 100 wide, whose point at x = -3 lands on 0.
    const auto punkte = Geometrie::Leuchtstift(width() - Ueberhang(), height());
    QPolygonF figur(punkte.begin(), punkte.end());
    figur.translate(Ueberhang(), 0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(farbe_);
    painter->drawPolygon(figur);
}

} // namespace Sortello::Marke
