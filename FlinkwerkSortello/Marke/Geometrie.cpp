/*
 * Builds the point lists of the brand shapes; only the zigzag is built step by step.
 */
#include "FlinkwerkSortello/Marke/Geometrie.h"

#include <algorithm>

namespace Sortello::Marke::Geometrie {

std::vector<QPointF> Leuchtstift(qreal w, qreal h) {
    return {{0, 0.2 * h}, {w, 0.04 * h}, {w - LeuchtstiftUeberhang, 0.84 * h}, {-LeuchtstiftUeberhang, h}};
}

// For w = 20: ende is 19.25, and the points are (0.75,0), (6.75,7), (12.75,0), (18.75,7),
// (19.25,0) and then (19.25,0) again; a w of 1.5 or less gives only the two end points.
std::vector<QPointF> Zacken(qreal w) {
    const qreal ende = w - 0.75;
    qreal x = 0.75;
    bool abwaerts = true;
    std::vector<QPointF> punkte{{x, 0}};
    while (ende > x) {
        x = std::min(x + 6, ende);
        punkte.emplace_back(x, abwaerts ? 7 : 0);
        abwaerts = !abwaerts;
    }
    punkte.emplace_back(ende, 0);
    return punkte;
}

std::vector<QPointF> Haekchen(qreal w, qreal h) {
    return {{0.22 * w, 0.52 * h}, {0.42 * w, 0.72 * h}, {0.78 * w, 0.30 * h}};
}

} // namespace Sortello::Marke::Geometrie
