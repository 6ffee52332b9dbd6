#!/usr/bin/python3
"""Builds the faces the interface carries, so that no text of the window depends on the
fonts of the machine it runs on.

Montserrat, the two text faces, from the variable font of the npm package
@fontsource-variable/montserrat (OFL):

    cd "$(mktemp -d)" && npm pack @fontsource-variable/montserrat
    /usr/bin/python3 werkzeuge/schriften.py --montserrat <that folder>/fontsource-variable-montserrat-*.tgz

DejaVu, the fixed-pitch face of the licence notices and the face for characters Montserrat
lacks (names in other scripts), from Debian's fonts-dejavu-core (Bitstream Vera licence
with the DejaVu and Arev additions); needs Montserrat-400.ttf built first:

    /usr/bin/python3 werkzeuge/schriften.py --dejavu /usr/share/fonts/truetype/dejavu

Needs Debian's python3-fonttools and python3-brotli. Writes into
FlinkwerkSortello/Assets/Schriften; the generated files are committed, the build never runs
this. After a change, FlinkwerkSortello/Assets/Lizenzen.txt must still name every face and
hold its licence (tests/oberflaeche/AssetsTest.cpp checks it).

Each face is a static instance with its own family name in every name field, so
fontconfig never merges it with a face of the machine or the two Montserrat faces into one
"Montserrat" family. All say style "Regular": heavy text is reached through the family
"Montserrat 610", not through a bold weight. The heavy face carries tabular figures in its
character map, because Qt 6.4 cannot switch OpenType features on at run time and amounts
must line up digit under digit.
"""
import argparse
import io
import pathlib
import tarfile

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

QUELLE = "package/files/montserrat-latin-wght-normal.woff2"
LIZENZ = "package/LICENSE"
ZIEL = pathlib.Path(__file__).resolve().parent.parent / "FlinkwerkSortello" / "Assets" / "Schriften"
OFL_HINWEIS = "This Font Software is licensed under the SIL Open Font License, Version 1.1."

# (file, family, instance weight, weight class, tabular figures baked in)
FACES = [
    ("Montserrat-400.ttf", "Montserrat 400", 400, 400, False),
    ("Montserrat-610.ttf", "Montserrat 610", 610, 600, True),
]

# The fallback face keeps the scripts and signs file names in European languages use: Latin
# with every extension, IPA and combining marks (names in decomposed form), Greek,
# Cyrillic, punctuation, super- and subscripts, currency, letter-like signs, number forms,
# arrows, and U+FFFD, which stands for bytes of a name that are no UTF-8.
ERSATZ_BEREICHE = [
    (0x0020, 0x007E), (0x00A0, 0x036F), (0x0370, 0x03FF), (0x0400, 0x052F), (0x1E00, 0x1EFF),
    (0x2000, 0x206F), (0x2070, 0x209F), (0x20A0, 0x20CF), (0x2100, 0x218F), (0x2190, 0x21FF),
    (0xFFFD, 0xFFFD),
]

# (file written, source file, family). The fixed-pitch face maps the characters of the text
# faces; the fallback face the ranges above.
DEJAVU = [
    ("DejaVuSansMono-400.ttf", "DejaVuSansMono.ttf", "DejaVu Sans Mono 400"),
    ("DejaVuSans-400.ttf", "DejaVuSans.ttf", "DejaVu Sans 400"),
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


def benenne(font, familie, lizenz=OFL_HINWEIS):
    """Gives the face its own family in every name field; lizenz None keeps the source's
    licence description."""
    postscript = familie.replace(" ", "") + "-Regular"
    name = font["name"]
    copyright_ = name.getDebugName(0)
    version = name.getDebugName(5)
    lizenz = lizenz if lizenz is not None else name.getDebugName(13)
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
        (13, lizenz),
        (14, lizenz_url),
    ]:
        if text:
            name.setName(text, nid, 3, 1, 0x409)
            name.setName(text, nid, 1, 0, 0)
    if "STAT" in font:
        del font["STAT"]


def regulaer(font, klasse):
    os2 = font["OS/2"]
    os2.usWeightClass = klasse
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b1000000  # regular, neither italic nor bold
    font["head"].macStyle = 0
    font["post"].italicAngle = 0


def speichere(font, datei):
    ausgabe = ZIEL / datei
    font.save(ausgabe)
    print(f"{ausgabe}: {ausgabe.stat().st_size} bytes")


def baue(woff2, datei, familie, gewicht, klasse, tnum):
    font = TTFont(io.BytesIO(woff2))
    font.flavor = None
    font = instancer.instantiateVariableFont(font, {"wght": gewicht})
    benenne(font, familie)
    regulaer(font, klasse)
    if tnum:
        tabellarisch(font)
    speichere(font, datei)


def montserrat(paket):
    woff2, lizenz = lies_paket(paket)
    for datei, familie, gewicht, klasse, tnum in FACES:
        baue(woff2, datei, familie, gewicht, klasse, tnum)
    (ZIEL / "OFL.txt").write_bytes(lizenz)


def dejavu(ordner):
    ordner = pathlib.Path(ordner)
    zeichen = {
        "DejaVuSansMono-400.ttf": sorted(TTFont(ZIEL / FACES[0][0]).getBestCmap()),
        "DejaVuSans-400.ttf": [c for von, bis in ERSATZ_BEREICHE for c in range(von, bis + 1)],
    }
    lizenz = None
    for datei, quelle, familie in DEJAVU:
        font = TTFont(ordner / quelle)
        # The same bytes for the same source: keep the source's time stamp.
        font.recalcTimestamp = False
        optionen = subset.Options()
        optionen.layout_features = ["*"]
        optionen.name_IDs = ["*"]
        optionen.name_languages = ["*"]
        optionen.notdef_outline = True
        optionen.glyph_names = False
        optionen.drop_tables += ["MATH", "FFTM"]
        teiler = subset.Subsetter(optionen)
        teiler.populate(unicodes=zeichen[datei])
        teiler.subset(font)
        benenne(font, familie, lizenz=None)
        regulaer(font, 400)
        speichere(font, datei)
        # The Sans text is the whole licence: Bitstream Vera and the Arev additions.
        if quelle == "DejaVuSans.ttf":
            lizenz = font["name"].getDebugName(13)
    (ZIEL / "DejaVu.txt").write_text(lizenz.rstrip() + "\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--montserrat", metavar="PAKET", help="the npm package, as .tgz or unpacked folder")
    parser.add_argument("--dejavu", metavar="ORDNER", help="the folder holding DejaVuSans.ttf and DejaVuSansMono.ttf")
    argumente = parser.parse_args()
    if not argumente.montserrat and not argumente.dejavu:
        parser.error("nothing to build: give --montserrat, --dejavu or both")
    ZIEL.mkdir(parents=True, exist_ok=True)
    if argumente.montserrat:
        montserrat(argumente.montserrat)
    if argumente.dejavu:
        dejavu(argumente.dejavu)


if __name__ == "__main__":
    main()
