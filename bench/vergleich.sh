#!/bin/sh
# Whole-search comparison on the generated benchmark tree, warm cache: our read-only search
# (--lesen --nur TREE) against jdupes and rmlint over the same files (from 1,000,000 bytes,
# the default duplicate threshold), wall-time ratios from one hyperfine run per tree, peak
# memory and CPU from /usr/bin/time -v. find over the same tree is the yardstick of the walk,
# and the search once more without duplicate candidates (DuplikateAb beyond every file) gives
# the split: walk and report, and what the duplicate phase adds.
#
#   bench/vergleich.sh [BUILD-FOLDER [TREE...]]
#
# BUILD-FOLDER defaults to ./build. Each TREE is built by bench_Baumgenerator when it does
# not hold a finished tree yet; it must lie where the search may look (not below /tmp or /var,
# nor in a developer project such as a checkout). Without a TREE two are measured below
# $SORTELLO_BENCH_ORDNER (default $TMPDIR/sortello-bench or /tmp/sortello-bench, which the
# search refuses: point it at a folder on the machine's own disk): "vergleich" on that disk,
# built once and kept, and, as root, "vergleich-ram" on a tmpfs mounted in a private mount
# namespace for the run only (built anew each time, some 15 s; nothing of it is visible
# outside or left behind but its empty mount point).
#
# The tools come from Debian packages (jdupes, rmlint, hyperfine, time); when they are
# missing and cannot be installed, the comparison is skipped with a message. Set LAEUFE for
# the number of timed runs (default 5, at least 1). Nothing is written outside a work folder
# made for each tree and the trees themselves: every tool's output lands in that folder.
set -eu

bau=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
laeufe=${LAEUFE:-5}
case $laeufe in
    ''|*[!0-9]*|0*) echo "LAEUFE muss eine ganze Zahl ab 1 sein, nicht «$laeufe»" >&2; exit 2 ;;
esac
programm=$bau/FlinkwerkSortello/FlinkwerkSortello
generator=$bau/bench/bench_Baumgenerator

fehlt() {
    for w in jdupes rmlint hyperfine; do command -v "$w" >/dev/null 2>&1 || echo "$w"; done
    [ -x /usr/bin/time ] || echo time
}

if [ -n "$(fehlt)" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installiere: $(fehlt | tr '\n' ' ')" >&2
    # shellcheck disable=SC2046
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $(fehlt) >/dev/null 2>&1 || true
fi
if [ -n "$(fehlt)" ]; then
    echo "Vergleich übersprungen: es fehlt $(fehlt | tr '\n' ' ')(Debian-Pakete, als root installierbar)" >&2
    exit 0
fi
for d in "$programm" "$generator"; do
    [ -x "$d" ] || { echo "fehlt: $d (zuerst bauen)" >&2; exit 1; }
done

arbeit=
trap 'rm -rf "$arbeit"' EXIT

# One tree: built if need be, then every tool in one hyperfine run.
messen() {
    baum=$1
    "$generator" "$baum" >/dev/null
    arbeit=$(mktemp -d)
    mkdir -p "$arbeit/heim" "$arbeit/daten" "$arbeit/xdg" "$arbeit/ohne"
    # No file is a duplicate candidate: the search without its duplicate phase.
    printf '{"DuplikateAb": 1000000000000000000}\n' >"$arbeit/ohne/Einstellungen.json"

    # The search reads only; its home, data folders and Trash lie in the work folder.
    umgebung="env HOME=$arbeit/heim XDG_DATA_HOME=$arbeit/xdg"
    unser="$umgebung $programm --lesen $arbeit/bericht.txt --nur $baum --daten $arbeit/daten"
    ohne="$umgebung $programm --lesen $arbeit/ohne.txt --nur $baum --daten $arbeit/ohne"
    jd="jdupes -r -q -X size+=:1000000 $baum"
    # rmlint renames an existing output file aside before it writes: its file lies in the
    # work folder, and with --no-backup it is simply written anew at every run.
    rl="rmlint -T df --size 1000000-1000000000000000 --no-backup -o json:$arbeit/rmlint.json $baum"
    # The walk's yardstick: find asks for the same facts of every entry, single-threaded.
    finde="find $baum -printf %s_%i\n"

    $unser >/dev/null
    $ohne >/dev/null
    if grep -q "wird nicht durchsucht" "$arbeit/bericht.txt"; then
        echo "Der Baum liegt in einem Ordner, den die Suche nicht durchsucht: $baum" >&2
        grep "wird nicht durchsucht" "$arbeit/bericht.txt" >&2
        return 1
    fi
    if ! grep -q "^== Doppelte Dateien: 0 Gruppen" "$arbeit/ohne.txt"; then
        echo "Die Suche ohne Duplikatphase hat doch Duplikate verglichen: $arbeit/ohne.txt" >&2
        return 1
    fi

    echo
    echo "== $baum ($(stat -f -c %T "$baum"), $(df --output=source "$baum" | tail -1))"
    echo "Last vorher: $(cut -d' ' -f1-3 /proc/loadavg)"
    hyperfine -N --warmup 2 --runs "$laeufe" --export-json "$arbeit/zeiten.json" \
        -n sortello "$unser" -n ohne-duplikate "$ohne" -n jdupes "$jd" -n rmlint "$rl" -n find "$finde" >&2
    echo "Last nachher: $(cut -d' ' -f1-3 /proc/loadavg)"

    for name in sortello jdupes rmlint find; do
        case $name in sortello) befehl=$unser ;; jdupes) befehl=$jd ;; rmlint) befehl=$rl ;; *) befehl=$finde ;; esac
        # shellcheck disable=SC2086
        /usr/bin/time -v $befehl >/dev/null 2>"$arbeit/zeit-$name.txt" || true
    done

    /usr/bin/python3 - "$arbeit" <<'PY'
import json, re, sys
arbeit = sys.argv[1]
ergebnisse = {r["command"]: r for r in json.load(open(arbeit + "/zeiten.json"))["results"]}
def wert(name, muster):
    m = re.search(muster, open(f"{arbeit}/zeit-{name}.txt").read())
    return m.group(1) if m else "?"
unser = ergebnisse["sortello"]
print(f"{'':15} {'Median s':>9} {'Mittel s':>9} {'± s':>6} {'Verhältnis':>10} {'Spitze MiB':>11} {'CPU %':>6}")
for name in ("sortello", "jdupes", "rmlint", "find"):
    r = ergebnisse[name]
    spitze = wert(name, r"Maximum resident set size \(kbytes\): (\d+)")
    spitze = f"{int(spitze) / 1024:.1f}" if spitze != "?" else spitze
    cpu = wert(name, r"Percent of CPU this job got: (\d+)%")
    # One run has no spread.
    streuung = f"{r['stddev']:6.3f}" if r.get("stddev") is not None else f"{'–':>6}"
    print(f"{name:15} {r['median']:9.3f} {r['mean']:9.3f} {streuung} "
          f"{unser['median'] / r['median']:10.2f} {spitze:>11} {cpu:>6}")
ohne = ergebnisse["ohne-duplikate"]["median"]
print(f"Aufteilung: Gang und Bericht {ohne:.3f} s, Duplikatphase {unser['median'] - ohne:.3f} s")
print("Verhältnis: Median der Suche geteilt durch den Median des Werkzeugs (kleiner ist besser).")
PY
    grep -E "^(Dauer|Dateien):|^== Doppelte" "$arbeit/bericht.txt"
    rm -rf "$arbeit"
    arbeit=
}

ordner=${SORTELLO_BENCH_ORDNER:-${TMPDIR:-/tmp}/sortello-bench}
if [ $# -gt 0 ]; then
    for baum in "$@"; do messen "$(cd "$(dirname "$baum")" && pwd)/$(basename "$baum")"; done
elif [ -n "${SORTELLO_VERGLEICH_RAM:-}" ]; then
    # Inside the private mount namespace: the tmpfs tree.
    mount -t tmpfs -o size=8g tmpfs "$SORTELLO_VERGLEICH_RAM"
    messen "$SORTELLO_VERGLEICH_RAM/baum"
else
    mkdir -p "$ordner"
    ordner=$(cd "$ordner" && pwd)
    messen "$ordner/vergleich"
    if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1; then
        mkdir -p "$ordner/vergleich-ram"
        SORTELLO_VERGLEICH_RAM=$ordner/vergleich-ram unshare -m --propagation private sh "$0" "$bau"
    else
        echo "tmpfs übersprungen: nur als root (eigener Mount-Namensraum); sonst einen Baum auf tmpfs als TREE angeben" >&2
    fi
fi
