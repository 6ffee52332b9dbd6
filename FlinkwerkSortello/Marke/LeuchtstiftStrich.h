#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Sortello::Marke {

// A slanted highlighter stroke laid behind a heading or a number. Its stroke reaches 3 px
// left of the box it stands for, and an item cannot paint beyond its own edges: so the item
// is 3 px wider than that box and begins 3 px further left (x: box - ueberhang,
// width: box + ueberhang).
class LeuchtstiftStrich : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor Farbe READ Farbe WRITE SetzeFarbe RESET KeineFarbe NOTIFY FarbeGeaendert)
    Q_PROPERTY(qreal ueberhang READ Ueberhang CONSTANT)

public:
    explicit LeuchtstiftStrich(QQuickItem* parent = nullptr);

    // Without a colour (reset, or an invalid one) nothing is drawn.
    QColor Farbe() const { return farbe_; }
    void SetzeFarbe(const QColor& farbe);
    void KeineFarbe() { SetzeFarbe(QColor()); }
    static qreal Ueberhang();

    void paint(QPainter* painter) override;

signals:
    void FarbeGeaendert();

private:
    QColor farbe_;
};

} // namespace Sortello::Marke
