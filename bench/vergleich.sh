#!/bin/sh
# Whole-search comparison on the generated benchmark tree, warm cache: our read-only search
# (--lesen --nur TREE) against jdupes and rmlint over the same files (from 1,000,000 bytes,
# the default duplicate threshold), wall-time ratios from one hyperfine run, peak memory
# and CPU from /usr/bin/time -v; find over the same tree is the yardstick of the walk.
#
#   bench/vergleich.sh [BUILD-FOLDER [TREE]]
#
# BUILD-FOLDER defaults to ./build. TREE is built by bench_Baumgenerator when it does not
# hold a finished tree yet; it defaults to $SORTELLO_BENCH_ORDNER/vergleich and must not lie
# in a folder the search refuses (such as /tmp). The tools come from Debian packages (jdupes,
# rmlint, hyperfine, time); when they are missing and cannot be installed, the comparison
# is skipped with a message. Set LAEUFE for the number of timed runs (default 5).
set -eu

bau=${1:-build}
baum=${2:-${SORTELLO_BENCH_ORDNER:-${TMPDIR:-/tmp}/sortello-bench}/vergleich}
laeufe=${LAEUFE:-5}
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

"$generator" "$baum" >/dev/null
arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
mkdir -p "$arbeit/heim" "$arbeit/daten" "$arbeit/xdg"

# The search reads only; its home, data folder and Trash lie in the work folder.
unser="env HOME=$arbeit/heim XDG_DATA_HOME=$arbeit/xdg $programm --lesen $arbeit/bericht.txt --nur $baum --daten $arbeit/daten"
jd="jdupes -r -q -X size+=:1000000 $baum"
rl="rmlint -T df --size 1000000-1000000000000000 -o json:/dev/null $baum"
# The walk's yardstick: find asks for the same facts of every entry, single-threaded.
finde="find $baum -printf %s_%i\n"

$unser >/dev/null
if grep -q "wird nicht durchsucht" "$arbeit/bericht.txt"; then
    echo "Der Baum liegt in einem Ordner, den die Suche nicht durchsucht: $baum" >&2
    grep "wird nicht durchsucht" "$arbeit/bericht.txt" >&2
    exit 1
fi

echo "Last vorher: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine -N --warmup 2 --runs "$laeufe" --export-json "$arbeit/zeiten.json" \
    -n sortello "$unser" -n jdupes "$jd" -n rmlint "$rl" -n find "$finde" >&2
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
print(f"{'':10} {'Median s':>9} {'Mittel s':>9} {'± s':>6} {'Verhältnis':>10} {'Spitze MiB':>11} {'CPU %':>6}")
for name in ("sortello", "jdupes", "rmlint", "find"):
    r = ergebnisse[name]
    spitze = wert(name, r"Maximum resident set size \(kbytes\): (\d+)")
    spitze = f"{int(spitze) / 1024:.1f}" if spitze != "?" else spitze
    cpu = wert(name, r"Percent of CPU this job got: (\d+)%")
    print(f"{name:10} {r['median']:9.3f} {r['mean']:9.3f} {r['stddev']:6.3f} "
          f"{unser['median'] / r['median']:10.2f} {spitze:>11} {cpu:>6}")
print("Verhältnis: Median der Suche geteilt durch den Median des Werkzeugs (kleiner ist besser).")
PY
grep -E "^(Dauer|Dateien):|^== Doppelte" "$arbeit/bericht.txt"
