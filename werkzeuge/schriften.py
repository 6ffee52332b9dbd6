#!/usr/bin/python3
"""Builds the two Montserrat faces of the interface from the variable font of the npm
package @fontsource-variable/montserrat (OFL).

    cd "$(mktemp -d)" && npm pack @fontsource-variable/montserrat
    /usr/bin/python3 werkzeuge/schriften.py <that folder>/fontsource-variable-montserrat-*.tgz

Needs Debian's python3-fonttools and python3-brotli. Writes Montserrat-400.ttf,
Montserrat-610.ttf and OFL.txt into FlinkwerkSortello/Assets/Schriften; the generated files
are committed, the build never runs this.

Each face is a static instance with its own family name in every name field, so
fontconfig never merges the two into one "Montserrat" family. Both say style "Regular":
heavy text is reached through the family "Montserrat 610", not through a bold weight.
The heavy face carries tabular figures in its character map, because Qt 6.4 cannot switch
OpenType features on at run time and amounts must line up digit under digit.
"""
import io
import pathlib
import sys
import tarfile

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

QUELLE = "package/files/montserrat-latin-wght-normal.woff2"
LIZENZ = "package/LICENSE"
ZIEL = pathlib.Path(__file__).resolve().parent.parent / "FlinkwerkSortello" / "Assets" / "Schriften"

# (file, family, instance weight, weight class, tabular figures baked in)
FACES = [
    ("Montserrat-400.ttf", "Montserrat 400", 400, 400, False),
    ("Montserrat-610.ttf", "Montserrat 610", 610, 600, True),
]


def lies_paket(pfad):
    pfad = pathlib.Path(pfad)
    if pfad.is_dir():
        return (pfad / QUELLE).read_bytes(), (pfad / LIZENZ).read_bytes()
    with tarfile.open(pfad) as tar:
        return tar.extractfile(QUELLE).read(), tar.extractfile(LIZENZ).read()


def tabellarisch(font):
    """Maps every character whose glyph has a tnum substitute straight to that substitute."""
    gsub = font["GSUB"].table
    lookups = set()
    for rec in gsub.FeatureList.FeatureRecord:
        if rec.FeatureTag == "tnum":
            lookups.update(rec.Feature.LookupListIndex)
    ersatz = {}
    for index in sorted(lookups):
        lookup = gsub.LookupList.Lookup[index]
        for sub in lookup.SubTable:
            if lookup.LookupType == 7:
                sub = sub.ExtSubTable
            ersatz.update(getattr(sub, "mapping", {}))
    if not ersatz:
        raise SystemExit("no tnum substitutions in the source font")
    for table in font["cmap"].tables:
        for code, glyph in list(table.cmap.items()):
            if glyph in ersatz:
                table.cmap[code] = ersatz[glyph]


def benenne(font, familie):
    postscript = familie.replace(" ", "") + "-Regular"
    name = font["name"]
    copyright_ = name.getDebugName(0)
    version = name.getDebugName(5)
    lizenz_url = name.getDebugName(14)
    name.names = []
    for nid, text in [
        (0, copyright_),
        (1, familie),
        (2, "Regular"),
        (3, f"{version};{postscript}"),
        (4, familie),
        (5, version),
        (6, postscript),
        (13, "This Font Software is licensed under the SIL Open Font License, Version 1.1."),
        (14, lizenz_url),
    ]:
        if text:
            name.setName(text, nid, 3, 1, 0x409)
            name.setName(text, nid, 1, 0, 0)
    if "STAT" in font:
        del font["STAT"]


def baue(woff2, datei, familie, gewicht, klasse, tnum):
    font = TTFont(io.BytesIO(woff2))
    font.flavor = None
    font = instancer.instantiateVariableFont(font, {"wght": gewicht})
    benenne(font, familie)
    os2 = font["OS/2"]
    os2.usWeightClass = klasse
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b1000000  # regular, neither italic nor bold
    font["head"].macStyle = 0
    font["post"].italicAngle = 0
    if tnum:
        tabellarisch(font)
    ausgabe = ZIEL / datei
    font.save(ausgabe)
    print(f"{ausgabe}: {ausgabe.stat().st_size} bytes")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    woff2, lizenz = lies_paket(sys.argv[1])
    ZIEL.mkdir(parents=True, exist_ok=True)
    for datei, familie, gewicht, klasse, tnum in FACES:
        baue(woff2, datei, familie, gewicht, klasse, tnum)
    (ZIEL / "OFL.txt").write_bytes(lizenz)


if __name__ == "__main__":
    main()
