#pragma once
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Sortello::Marke {

// The zigzag edge of the receipt column: white teeth 7 px deep hanging from its top edge,
// outlined in ink. 9 px high unless told otherwise.
class Zacken : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit Zacken(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

// The tick drawn inside a ticked check box.
class Haekchen : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor farbe READ Farbe WRITE SetzeFarbe NOTIFY FarbeGeaendert)

public:
    explicit Haekchen(QQuickItem* parent = nullptr);
    QColor Farbe() const { return farbe_; }
    void SetzeFarbe(const QColor& farbe);
    void paint(QPainter* painter) override;

signals:
    void FarbeGeaendert();

private:
    QColor farbe_;
};

} // namespace Sortello::Marke
