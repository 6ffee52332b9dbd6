#pragma once
// The shapes of the custom-drawn brand items as plain point lists, so they can be checked
// without a window.
#include <QPointF>

#include <vector>

namespace Sortello::Marke::Geometrie {

// The slanted highlighter stroke in a box of w x h: (0, 0.2h), (w, 0.04h), (w - 3, 0.84h),
// (-3, h); the figure is filled and closed. It reaches 3 units left of its box.
std::vector<QPointF> Leuchtstift(qreal w, qreal h);
inline constexpr qreal LeuchtstiftUeberhang = 3;

// The zigzag receipt edge of width w: from (0.75, 0) teeth 7 deep every 6 units, the last
// one cut short at w - 0.75, then (w - 0.75, 0). Fill closes it along the top edge; the
// outline stays open.
std::vector<QPointF> Zacken(qreal w);

// The tick of a check box in a box of w x h.
std::vector<QPointF> Haekchen(qreal w, qreal h);

} // namespace Sortello::Marke::Geometrie
