import QtQuick
import Sortello

// The maker's mark: a quick bolt, drawn in ink into its box.
Canvas {
    id: zeichen

    implicitWidth: 14
    implicitHeight: 28
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        // The outline lives in a 14 x 28 box and is stretched uniformly into ours.
        const s = Math.min(width / 14, height / 28)
        ctx.translate((width - 14 * s) / 2, (height - 28 * s) / 2)
        ctx.scale(s, s)
        ctx.fillStyle = Thema.Tinte
        ctx.beginPath()
        ctx.moveTo(6, 0)
        ctx.lineTo(14, 0)
        ctx.lineTo(9.5, 10.5)
        ctx.lineTo(13.5, 10.5)
        ctx.lineTo(2.5, 28)
        ctx.lineTo(5.5, 15.5)
        ctx.lineTo(0.5, 15.5)
        ctx.closePath()
        ctx.fill()
    }
}
