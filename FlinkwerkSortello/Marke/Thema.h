#pragma once
// The colour and font vocabulary of the whole interface. Views and brand components read
// these by name (Thema.Mint, Thema.SchriftFett) and repeat no colour value of their own.
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Sortello::Marke {

class Thema : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor Mint MEMBER Mint CONSTANT)
    Q_PROPERTY(QColor Tinte MEMBER Tinte CONSTANT)
    Q_PROPERTY(QColor Bleistift MEMBER Bleistift CONSTANT)
    Q_PROPERTY(QColor Kreide MEMBER Kreide CONSTANT)
    Q_PROPERTY(QColor Thermopapier MEMBER Thermopapier CONSTANT)
    Q_PROPERTY(QColor Leuchtstift MEMBER Leuchtstift CONSTANT)
    Q_PROPERTY(QColor Gruen MEMBER Gruen CONSTANT)
    Q_PROPERTY(QColor GruenSanft MEMBER GruenSanft CONSTANT)
    Q_PROPERTY(QColor LeuchtstiftSanft MEMBER LeuchtstiftSanft CONSTANT)
    Q_PROPERTY(QColor Rahmen MEMBER Rahmen CONSTANT)
    Q_PROPERTY(QColor Linie MEMBER Linie CONSTANT)
    Q_PROPERTY(QColor Flaeche MEMBER Flaeche CONSTANT)
    Q_PROPERTY(QColor Schleier MEMBER Schleier CONSTANT)
    Q_PROPERTY(QColor Fehlerrot MEMBER Fehlerrot CONSTANT)
    Q_PROPERTY(QColor FehlerSanft MEMBER FehlerSanft CONSTANT)
    Q_PROPERTY(QColor Wolke MEMBER Wolke CONSTANT)
    Q_PROPERTY(QColor WolkeSanft MEMBER WolkeSanft CONSTANT)
    Q_PROPERTY(QString Schrift READ Schrift CONSTANT)
    Q_PROPERTY(QString SchriftFett READ SchriftFett CONSTANT)
    Q_PROPERTY(qreal ControlCornerRadius MEMBER ControlCornerRadius CONSTANT)
    Q_PROPERTY(qreal OverlayCornerRadius MEMBER OverlayCornerRadius CONSTANT)
    Q_PROPERTY(QColor SystemAccentColor MEMBER SystemAccentColor CONSTANT)
    Q_PROPERTY(QColor SystemAccentColorDark1 MEMBER SystemAccentColorDark1 CONSTANT)
    Q_PROPERTY(QColor SystemAccentColorLight1 MEMBER SystemAccentColorLight1 CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundFillChecked MEMBER CheckBoxCheckBackgroundFillChecked CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundFillCheckedPointerOver MEMBER CheckBoxCheckBackgroundFillCheckedPointerOver CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundFillCheckedPressed MEMBER CheckBoxCheckBackgroundFillCheckedPressed CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundStrokeChecked MEMBER CheckBoxCheckBackgroundStrokeChecked CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundStrokeUnchecked MEMBER CheckBoxCheckBackgroundStrokeUnchecked CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundFillUnchecked MEMBER CheckBoxCheckBackgroundFillUnchecked CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckGlyphForegroundChecked MEMBER CheckBoxCheckGlyphForegroundChecked CONSTANT)
    // Not a key of the vocabulary: the program's fixed-pitch face, for the licence notices
    // and the mono text field.
    Q_PROPERTY(QString Mono READ Mono CONSTANT)

public:
    explicit Thema(QObject* parent = nullptr);

    // A font size of the brand sheet, in device-independent pixels with its fraction (10.5,
    // 12.5 …), as the point size that gives that many pixels. Every font size of the
    // interface goes through here, so a size means the same in a style class and in a view.
    Q_INVOKABLE static qreal Punkte(qreal pixel);

    // Loads the program's font files once (idempotent) and answers the family each file
    // reports. Ersatz is the face for characters the others lack; it stands behind each of
    // them as its first substitute, before any font of the machine.
    static QString Schrift();
    static QString SchriftFett();
    static QString Mono();
    static QString Ersatz();

    const QColor Mint = QColor::fromRgba(0xFFEEF8F1);
    const QColor Tinte = QColor::fromRgba(0xFF161514);
    const QColor Bleistift = QColor::fromRgba(0xFF545454);
    const QColor Kreide = QColor::fromRgba(0xFFCCCCCC);
    const QColor Thermopapier = QColor::fromRgba(0xFFFFFFFF);
    const QColor Leuchtstift = QColor::fromRgba(0xFF7FDCA0);
    const QColor Gruen = QColor::fromRgba(0xFF1A8A55);
    const QColor GruenSanft = QColor::fromRgba(0x2E1A8A55);
    const QColor LeuchtstiftSanft = QColor::fromRgba(0x597FDCA0);
    const QColor Rahmen = QColor::fromRgba(0x66161514);
    const QColor Linie = QColor::fromRgba(0x26161514);
    const QColor Flaeche = QColor::fromRgba(0x0F161514);
    const QColor Schleier = QColor::fromRgba(0xB3161514);
    const QColor Fehlerrot = QColor::fromRgba(0xFFA8321E);
    const QColor FehlerSanft = QColor::fromRgba(0x1FA8321E);
    const QColor Wolke = QColor::fromRgba(0xFF1F5F9E);
    const QColor WolkeSanft = QColor::fromRgba(0x1A1F5F9E);
    const qreal ControlCornerRadius = 0;
    const qreal OverlayCornerRadius = 0;
    const QColor SystemAccentColor = QColor::fromRgba(0xFF1A8A55);
    const QColor SystemAccentColorDark1 = QColor::fromRgba(0xFF157246);
    const QColor SystemAccentColorLight1 = QColor::fromRgba(0xFF2CA36B);
    const QColor CheckBoxCheckBackgroundFillChecked = QColor::fromRgba(0xFF161514);
    const QColor CheckBoxCheckBackgroundFillCheckedPointerOver = QColor::fromRgba(0xFF2C2A28);
    const QColor CheckBoxCheckBackgroundFillCheckedPressed = QColor::fromRgba(0xFF000000);
    const QColor CheckBoxCheckBackgroundStrokeChecked = QColor::fromRgba(0xFF161514);
    const QColor CheckBoxCheckBackgroundStrokeUnchecked = QColor::fromRgba(0xFF161514);
    const QColor CheckBoxCheckBackgroundFillUnchecked = QColor::fromRgba(0xFFFFFFFF);
    const QColor CheckBoxCheckGlyphForegroundChecked = QColor::fromRgba(0xFF7FDCA0);
};

} // namespace Sortello::Marke
