#!/usr/bin/python3
"""Draws the app symbol: a receipt with a zigzag edge and a highlighter stroke on ink.

    /usr/bin/python3 werkzeuge/symbol.py

Writes FlinkwerkSortello/Assets/symbol.png (256 px) and Assets/Symbol/symbol-N.png for the
smaller icon sizes, each drawn at its own size (4 x 4 samples per pixel), with nothing but
the standard library. The generated files are committed.
"""
import pathlib
import struct
import zlib

ASSETS = pathlib.Path(__file__).resolve().parent.parent / "FlinkwerkSortello" / "Assets"

TINTE = (0x16, 0x15, 0x14, 255)
PAPIER = (255, 255, 255, 255)
LEUCHTSTIFT = (0x7F, 0xDC, 0xA0, 255)
MINT = (0xEE, 0xF8, 0xF1, 255)


def innen(px, py, punkte):
    """Even-odd point-in-polygon test."""
    drin = False
    n = len(punkte)
    for i in range(n):
        x1, y1 = punkte[i]
        x2, y2 = punkte[(i + 1) % n]
        if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1) + x1:
            drin = not drin
    return drin


def formen():
    """The shapes on a 256-unit canvas, painted in order."""
    beleg = [(60, 28), (196, 28), (196, 196)]
    x, unten = 196.0, True
    while x > 60:
        x = max(x - 17, 60)
        beleg.append((x, 214 if unten else 196))
        unten = not unten
    beleg.append((60, 196))
    strich = [(50, 112), (206, 104), (200, 146), (44, 152)]
    return [
        ([(0, 0), (256, 0), (256, 256), (0, 256)], TINTE),
        (beleg, PAPIER),
        (strich, LEUCHTSTIFT),
        ([(82, 60), (174, 60), (174, 70), (82, 70)], TINTE),
        ([(82, 80), (146, 80), (146, 88), (82, 88)], TINTE),
        ([(82, 122), (174, 122), (174, 134), (82, 134)], TINTE),
        ([(82, 164), (132, 164), (132, 172), (82, 172)], TINTE),
    ]


def zeichne(groesse):
    teile = formen()
    n = 4
    skala = 256.0 / groesse
    zeilen = []
    for y in range(groesse):
        zeile = bytearray([0])
        for x in range(groesse):
            summe = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    px = (x + (sx + 0.5) / n) * skala
                    py = (y + (sy + 0.5) / n) * skala
                    farbe = (0, 0, 0, 0)
                    for punkte, f in teile:
                        if innen(px, py, punkte):
                            farbe = f
                    for k in range(4):
                        summe[k] += farbe[k]
            zeile.extend(round(s / (n * n)) for s in summe)
        zeilen.append(bytes(zeile))
    return png(groesse, b"".join(zeilen))


def png(groesse, roh):
    def stueck(art, daten):
        return struct.pack(">I", len(daten)) + art + daten + struct.pack(">I", zlib.crc32(art + daten))

    kopf = struct.pack(">IIBBBBB", groesse, groesse, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + stueck(b"IHDR", kopf) + stueck(b"IDAT", zlib.compress(roh, 9)) + stueck(b"IEND", b"")


def main():
    (ASSETS / "Symbol").mkdir(parents=True, exist_ok=True)
    (ASSETS / "symbol.png").write_bytes(zeichne(256))
    for groesse in (16, 24, 32, 48, 64, 128):
        (ASSETS / "Symbol" / f"symbol-{groesse}.png").write_bytes(zeichne(groesse))


if __name__ == "__main__":
    main()
