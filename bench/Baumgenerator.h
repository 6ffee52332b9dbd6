#pragma once
// Deterministic generator of a large home-like tree for the benchmarks: the same plan gives
// the same tree (names, sizes, contents, times, links) on every machine.
//
// At scale 1 the tree holds about 315,000 files in 9,600 nested folders: documents, photos,
// music, developer projects with node_modules, hidden folders, a Library with app caches
// (Library/Caches/<bundle-id>/...), logs, application data, leftovers of removed apps,
// Xcode's DerivedData and an iPhone backup, a Trash, duplicate sets of several sizes
// (some only telling apart in the full pass), hard links, and large old files. Large files
// are sparse, so the tree has about 12.5 GB of logical size but only about 4 GB written
// (some 15 s to build). Names, sizes, contents and links are the same for the same plan;
// modification times are ages counted back from the time of building.
//
// A tree is built once and reused: a finished tree carries a marker with its plan. The
// generator only ever removes a folder that carries one of its own markers.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SortelloBench {

// splitmix64: small, fast and the same everywhere (the standard distributions are not).
class Zufall {
public:
    explicit Zufall(uint64_t saat) : zustand_(saat) {}
    uint64_t Naechste() {
        uint64_t z = (zustand_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [a, b].
    int64_t Zwischen(int64_t a, int64_t b) {
        return a + static_cast<int64_t>(Naechste() % static_cast<uint64_t>(b - a + 1));
    }
    bool Chance(int prozent) { return Zwischen(1, 100) <= prozent; }

private:
    uint64_t zustand_;
};

struct BaumPlan {
    std::string Wurzel;  // the generated home folder; created if missing
    uint64_t Saat = 1;
    double Faktor = 1.0; // scales the number of files and duplicate sets, not the large files
};

struct BaumInhalt {
    int64_t Dateien = 0;         // file names (a hard link counts once per name)
    int64_t Ordner = 0;
    int64_t Bytes = 0;           // logical size of all files, each inode once
    int64_t Geschrieben = 0;     // bytes actually written (sparse files only hold a header)
    int64_t Hardlinks = 0;       // extra names of hard-linked files
    int64_t DuplikatSaetze = 0;  // sets of identical files (hard links not counted)
    int64_t DuplikatDateien = 0; // files in those sets
    int64_t GrosseAlte = 0;      // files of at least 50,000,000 bytes older than a year

    std::string Text() const {
        std::ostringstream o;
        o << "Dateien=" << Dateien << "\nOrdner=" << Ordner << "\nBytes=" << Bytes << "\nGeschrieben="
          << Geschrieben << "\nHardlinks=" << Hardlinks << "\nDuplikatSaetze=" << DuplikatSaetze
          << "\nDuplikatDateien=" << DuplikatDateien << "\nGrosseAlte=" << GrosseAlte << "\n";
        return o.str();
    }
    static BaumInhalt AusText(const std::string& text) {
        BaumInhalt b;
        std::istringstream ein(text);
        std::string zeile;
        while (std::getline(ein, zeile)) {
            auto gleich = zeile.find('=');
            if (gleich == std::string::npos) continue;
            std::string k = zeile.substr(0, gleich);
            int64_t v = std::strtoll(zeile.c_str() + gleich + 1, nullptr, 10);
            if (k == "Dateien") b.Dateien = v;
            else if (k == "Ordner") b.Ordner = v;
            else if (k == "Bytes") b.Bytes = v;
            else if (k == "Geschrieben") b.Geschrieben = v;
            else if (k == "Hardlinks") b.Hardlinks = v;
            else if (k == "DuplikatSaetze") b.DuplikatSaetze = v;
            else if (k == "DuplikatDateien") b.DuplikatDateien = v;
            else if (k == "GrosseAlte") b.GrosseAlte = v;
        }
        return b;
    }
};

// The folder the benchmarks write into: $SORTELLO_BENCH_ORDNER, else $TMPDIR (or /tmp)
// joined with "sortello-bench". Never the repository or the real home.
inline std::string BenchOrdner() {
    if (const char* o = std::getenv("SORTELLO_BENCH_ORDNER"); o && *o) return o;
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/sortello-bench";
}

// The plan of the shared benchmark tree: BenchOrdner()/baum-<seed>-<scale>, seed and scale
// from $SORTELLO_BENCH_SAAT and $SORTELLO_BENCH_FAKTOR (default 1 and 1).
inline BaumPlan PlanAusUmgebung() {
    BaumPlan p;
    if (const char* s = std::getenv("SORTELLO_BENCH_SAAT"); s && *s) p.Saat = std::strtoull(s, nullptr, 10);
    if (const char* f = std::getenv("SORTELLO_BENCH_FAKTOR"); f && *f) p.Faktor = std::strtod(f, nullptr);
    char name[96];
    std::snprintf(name, sizeof name, "baum-%llu-%g", static_cast<unsigned long long>(p.Saat), p.Faktor);
    p.Wurzel = BenchOrdner() + "/" + name;
    return p;
}

class Baumgenerator {
public:
    explicit Baumgenerator(BaumPlan plan) : plan_(std::move(plan)), zufall_(plan_.Saat) {}

    // Builds the tree, or returns what an earlier build of the same plan left.
    BaumInhalt Bauen() {
        PruefeWurzel();
        const std::string marke = plan_.Wurzel + "/" + kMarke;
        const std::string unfertig = plan_.Wurzel + "/" + kUnfertig;
        if (Existiert(marke)) {
            std::string text = Lies(marke);
            if (text.rfind(Kopf(), 0) == 0) return BaumInhalt::AusText(text.substr(Kopf().size()));
        }
        if (Existiert(plan_.Wurzel)) {
            if (!Existiert(marke) && !Existiert(unfertig) && !std::filesystem::is_empty(plan_.Wurzel))
                throw std::runtime_error(plan_.Wurzel + " ist nicht leer und kein erzeugter Baum");
            std::filesystem::remove_all(plan_.Wurzel);
        }
        std::filesystem::create_directories(plan_.Wurzel);
        Schreibe(unfertig, "");
        jetzt_ = static_cast<int64_t>(std::time(nullptr));
        MachPool();

        Dokumente();
        Bilder();
        Musik();
        Filme();
        Entwicklung();
        Versteckt();
        Bibliothek();
        Papierkorb();
        Hardlinks();
        Duplikate();
        Downloads();

        std::string text = Kopf() + inhalt_.Text();
        Schreibe(marke, text);
        ::unlink(unfertig.c_str());
        return inhalt_;
    }

private:
    static constexpr const char* kMarke = ".sortello-baum";
    static constexpr const char* kUnfertig = ".sortello-baum-unfertig";
    static constexpr int64_t kTag = 86'400;
    static constexpr std::size_t kPool = 16u << 20;
    static constexpr std::size_t kBlock = 1u << 20;

    std::string Kopf() const {
        char k[128];
        std::snprintf(k, sizeof k, "Sortello-Baum 1 Saat=%llu Faktor=%g\n",
                      static_cast<unsigned long long>(plan_.Saat), plan_.Faktor);
        return k;
    }
    int64_t Anzahl(int64_t basis) const {
        return std::max<int64_t>(1, std::llround(static_cast<double>(basis) * plan_.Faktor));
    }

    void PruefeWurzel() const {
        namespace fs = std::filesystem;
        if (plan_.Wurzel.empty() || plan_.Wurzel[0] != '/' || plan_.Wurzel == "/")
            throw std::runtime_error("Baum braucht einen absoluten Ordner: " + plan_.Wurzel);
        fs::path wurzel = fs::weakly_canonical(plan_.Wurzel);
        if (const char* h = std::getenv("HOME"); h && *h) {
            fs::path heim = fs::weakly_canonical(h);
            auto [a, b] = std::mismatch(wurzel.begin(), wurzel.end(), heim.begin(), heim.end());
            if (a == wurzel.end()) throw std::runtime_error("Baum nie über das echte Heim: " + plan_.Wurzel);
        }
    }

    static bool Existiert(const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0;
    }
    static std::string Lies(const std::string& p) {
        std::ifstream ein(p, std::ios::binary);
        std::ostringstream o;
        o << ein.rdbuf();
        return o.str();
    }
    static void Schreibe(const std::string& p, const std::string& text) {
        std::ofstream aus(p, std::ios::binary | std::ios::trunc);
        aus << text;
        if (!aus) throw std::runtime_error("kann nicht schreiben: " + p);
    }
    [[noreturn]] static void Fehler(const std::string& was, const std::string& p) {
        throw std::runtime_error(was + " " + p + ": " + std::strerror(errno));
    }

    void MachPool() {
        pool_.resize(kPool);
        Zufall z(plan_.Saat ^ 0xA5A5A5A5u);
        for (std::size_t i = 0; i < kPool; i += 8) {
            uint64_t w = z.Naechste();
            std::memcpy(pool_.data() + i, &w, 8);
        }
    }

    void Ordner(const std::string& p) {
        if (::mkdir(p.c_str(), 0755) == 0) {
            ++inhalt_.Ordner;
            return;
        }
        if (errno != EEXIST) Fehler("mkdir", p);
    }
    // Creates every missing folder of rel (relative to the root); returns the full path.
    std::string Pfad(const std::string& rel) {
        std::string p = plan_.Wurzel;
        std::size_t start = 0;
        while (start < rel.size()) {
            std::size_t ende = rel.find('/', start);
            if (ende == std::string::npos) ende = rel.size();
            p += "/" + rel.substr(start, ende - start);
            Ordner(p);
            start = ende + 1;
        }
        return p;
    }

    // One file: content from the pool chosen by inhalt (equal inhalt and size give equal
    // bytes), the first 8 bytes the content number itself. Sparse files get only that header.
    void Datei(const std::string& pfad, int64_t groesse, uint64_t inhalt, int64_t alterTage, bool duenn = false) {
        int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) Fehler("open", pfad);
        auto schreib = [&](const char* d, std::size_t n) {
            while (n > 0) {
                ssize_t w = ::write(fd, d, n);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    ::close(fd);
                    Fehler("write", pfad);
                }
                d += w;
                n -= static_cast<std::size_t>(w);
                inhalt_.Geschrieben += w;
            }
        };
        char kopf[8];
        std::memcpy(kopf, &inhalt, 8);
        if (duenn) {
            schreib(kopf, static_cast<std::size_t>(std::min<int64_t>(groesse, 8)));
            if (::ftruncate(fd, groesse) != 0) Fehler("ftruncate", pfad);
        } else {
            std::size_t start = static_cast<std::size_t>((inhalt * 0x9E3779B97F4A7C15ull) % (kPool - kBlock));
            int64_t rest = groesse;
            bool erster = true;
            while (rest > 0) {
                std::size_t n = static_cast<std::size_t>(std::min<int64_t>(rest, kBlock));
                const char* d = pool_.data() + start;
                if (erster && n >= 8) {
                    schreib(kopf, 8);
                    schreib(d + 8, n - 8);
                } else {
                    schreib(d, n);
                }
                erster = false;
                rest -= static_cast<int64_t>(n);
                start = (start + 4099 * 64) % (kPool - kBlock);
            }
        }
        struct timespec zeiten[2];
        zeiten[0].tv_sec = zeiten[1].tv_sec = jetzt_ - alterTage * kTag - zufall_.Zwischen(0, kTag - 1);
        zeiten[0].tv_nsec = zeiten[1].tv_nsec = 0;
        ::futimens(fd, zeiten);
        if (::close(fd) != 0) Fehler("close", pfad);
        ++inhalt_.Dateien;
        inhalt_.Bytes += groesse;
        if (groesse >= 50'000'000 && alterTage > 365) ++inhalt_.GrosseAlte;
    }

    // A unique content number (never equal to a duplicate set's).
    uint64_t Einmalig() { return (1ull << 62) + naechsterInhalt_++; }

    // Fills rel with `anzahl` small files in a nested tree of the given breadth and depth.
    void Streue(const std::string& rel, int64_t anzahl, int breite, int tiefe, const std::vector<std::string>& endungen,
                int64_t minGroesse, int64_t maxGroesse, int64_t maxAlter, const char* stamm = "datei") {
        std::string basis = Pfad(rel);
        // Leaves get about 40 files; folders above them `breite` sub-folders.
        int64_t blaetter = std::max<int64_t>(1, anzahl / 40);
        for (int64_t b = 0, erzeugt = 0; b < blaetter; ++b) {
            std::string ordner = basis;
            int64_t rest = b;
            for (int t = 0; t < tiefe; ++t) {
                char n[48];
                std::snprintf(n, sizeof n, "/%s-%lld", t % 2 ? "teil" : "ordner", static_cast<long long>(rest % breite));
                rest /= breite;
                ordner += n;
                Ordner(ordner);
            }
            int64_t hier = (b == blaetter - 1) ? anzahl - erzeugt : anzahl / blaetter;
            for (int64_t i = 0; i < hier; ++i, ++erzeugt) {
                const std::string& e = endungen[static_cast<std::size_t>(zufall_.Zwischen(0, static_cast<int64_t>(endungen.size()) - 1))];
                // Numbered across the whole call: leaves may repeat when there are few folders.
                char n[64];
                std::snprintf(n, sizeof n, "/%s-%05lld.%s", stamm, static_cast<long long>(erzeugt), e.c_str());
                Datei(ordner + n, zufall_.Zwischen(minGroesse, maxGroesse), Einmalig(), zufall_.Zwischen(0, maxAlter));
            }
        }
    }

    void Dokumente() {
        int64_t projekte = Anzahl(60);
        for (int64_t p = 0; p < projekte; ++p) {
            char n[64];
            std::snprintf(n, sizeof n, "Documents/Projekte/Projekt-%03lld", static_cast<long long>(p));
            Streue(n, 2'500, 4, 3, {"txt", "md", "docx", "xlsx", "pdf", "csv"}, 120, 7'000, 2'000);
        }
        Streue("Documents/Übersicht Ärzte", Anzahl(400), 3, 2, {"pdf", "txt"}, 500, 9'000, 900, "Brief");
        Streue("Desktop", Anzahl(300), 2, 1, {"png", "txt", "pdf"}, 200, 8'000, 200, "Notiz");
    }

    void Bilder() {
        int64_t jahre = 8;
        int64_t proMonat = std::max<int64_t>(1, Anzahl(40'000) / (jahre * 12));
        for (int64_t j = 0; j < jahre; ++j)
            for (int m = 1; m <= 12; ++m) {
                char rel[64];
                std::snprintf(rel, sizeof rel, "Pictures/Fotos/%lld/%02d", static_cast<long long>(2017 + j), m);
                std::string ordner = Pfad(rel);
                for (int64_t i = 0; i < proMonat; ++i) {
                    char n[32];
                    std::snprintf(n, sizeof n, "/IMG_%05lld.jpg", static_cast<long long>(i));
                    Datei(ordner + n, zufall_.Zwischen(2'000, 20'000), Einmalig(), (7 - j) * 365 + (12 - m) * 30);
                }
            }
        // Two names that differ only in case: two files on this file system.
        std::string o = Pfad("Pictures/Ferien");
        Datei(o + "/Foto.jpg", 250'000, Einmalig(), 400);
        Datei(o + "/foto.jpg", 260'000, Einmalig(), 400);
    }

    void Musik() {
        int64_t kuenstler = Anzahl(200);
        for (int64_t k = 0; k < kuenstler; ++k)
            for (int a = 0; a < 5; ++a) {
                char rel[96];
                std::snprintf(rel, sizeof rel, "Music/Sammlung/Künstler %03lld/Album %d", static_cast<long long>(k), a);
                std::string ordner = Pfad(rel);
                for (int t = 1; t <= 10; ++t) {
                    char n[32];
                    std::snprintf(n, sizeof n, "/%02d Titel.mp3", t);
                    Datei(ordner + n, zufall_.Zwischen(3'000, 20'000), Einmalig(), zufall_.Zwischen(100, 3'000));
                }
            }
    }

    void Filme() {
        std::string o = Pfad("Movies");
        Datei(o + "/Ferien 2019.mov", 1'500'000'000, Einmalig(), 5 * 365, true);
        Datei(o + "/Hochzeit.mp4", 800'000'000, Einmalig(), 4 * 365, true);
        Datei(o + "/Neu geschnitten.mov", 300'000'000, Einmalig(), 20, true);
        std::string a = Pfad("Documents/Archiv/Gross");
        Datei(a + "/Sicherung 2018.zip", 1'200'000'000, Einmalig(), 6 * 365, true);
        Datei(a + "/Datenbank-Export.sql", 400'000'000, Einmalig(), 2 * 365, true);
        Datei(a + "/Rohdaten.bin", 120'000'000, Einmalig(), 3 * 365, true);
    }

    void Entwicklung() {
        int64_t projekte = Anzahl(6);
        for (int64_t p = 0; p < projekte; ++p) {
            char rel[64];
            std::snprintf(rel, sizeof rel, "Developer/web-app-%lld", static_cast<long long>(p));
            std::string o = Pfad(rel);
            Datei(o + "/package.json", 600, Einmalig(), 30);
            Pfad(std::string(rel) + "/.git/objects");
            Datei(o + "/.git/HEAD", 23, Einmalig(), 30);
            Streue(std::string(rel) + "/node_modules", 5'000, 5, 3, {"js", "json", "map", "ts"}, 100, 6'000, 60, "modul");
            Streue(std::string(rel) + "/src", 200, 3, 2, {"ts", "tsx", "css"}, 200, 9'000, 30, "quelle");
        }
    }

    void Versteckt() {
        Streue(".cache/programm", Anzahl(5'000), 4, 2, {"bin", "json"}, 100, 12'000, 90, "eintrag");
        Streue(".config/werkzeug", Anzahl(2'000), 3, 2, {"conf", "json", "ini"}, 50, 2'000, 400, "einstellung");
        Streue(".local/share/daten", Anzahl(3'000), 3, 2, {"db", "dat"}, 100, 8'000, 300, "daten");
    }

    void Bibliothek() {
        // App caches: many small files, some large ones; a few apps no longer installed.
        int64_t apps = Anzahl(60);
        for (int64_t a = 0; a < apps; ++a) {
            char rel[96];
            std::snprintf(rel, sizeof rel, "Library/Caches/com.hersteller%lld.app%lld", static_cast<long long>(a % 17),
                          static_cast<long long>(a));
            std::string o = Pfad(rel);
            Datei(o + "/Cache.db", zufall_.Zwischen(200'000, 4'000'000), Einmalig(), zufall_.Zwischen(0, 60));
            Streue(std::string(rel) + "/fsCachedData", 800, 4, 2, {"dat"}, 200, 6'000, 120, "objekt");
        }
        Streue("Library/Caches/com.apple.Safari", 1'000, 4, 2, {"dat"}, 200, 5'000, 30, "objekt");
        Streue("Library/Caches/Sortello", 20, 1, 1, {"dat"}, 200, 5'000, 30, "objekt");

        // Logs and crash reports.
        for (int a = 0; a < 20; ++a) {
            std::string o = Pfad("Library/Logs/App" + std::to_string(a));
            for (int l = 0; l < 20; ++l)
                Datei(o + "/protokoll-" + std::to_string(l) + ".log", zufall_.Zwischen(10'000, 200'000), Einmalig(),
                      zufall_.Zwischen(0, 400));
        }
        std::string berichte = Pfad("Library/Logs/DiagnosticReports");
        for (int b = 0; b < 100; ++b)
            Datei(berichte + "/Absturz-" + std::to_string(b) + ".crash", zufall_.Zwischen(5'000, 60'000), Einmalig(),
                  zufall_.Zwischen(0, 700));

        // Application data with web caches.
        int64_t daten = Anzahl(40);
        for (int64_t a = 0; a < daten; ++a) {
            std::string rel = "Library/Application Support/Programm " + std::to_string(a);
            Streue(rel + "/Daten", 300, 3, 2, {"db", "json", "plist"}, 100, 8'000, 500, "daten");
            if (a % 3 == 0) {
                Streue(rel + "/Cache", 150, 2, 1, {"dat"}, 2'000, 30'000, 20, "cache");
                Streue(rel + "/Code Cache", 50, 2, 1, {"js"}, 2'000, 30'000, 20, "code");
                Streue(rel + "/GPUCache", 20, 1, 1, {"bin"}, 2'000, 60'000, 20, "gpu");
            }
        }
        // Leftovers of removed apps: old containers and data.
        for (int r = 0; r < 10; ++r) {
            std::string id = "com.entfernt" + std::to_string(r) + ".programm";
            std::string o = Pfad("Library/Containers/" + id + "/Data/Library");
            Datei(o + "/Daten.sqlite", zufall_.Zwischen(300'000, 3'000'000), Einmalig(), 400 + r * 30);
            Datei(o + "/Einstellungen.plist", 4'000, Einmalig(), 400 + r * 30);
            std::string w = Pfad("Library/WebKit/" + id);
            Datei(w + "/speicher.db", zufall_.Zwischen(100'000, 600'000), Einmalig(), 300);
        }
        // Xcode's derived data.
        for (int p = 0; p < 5; ++p)
            Streue("Library/Developer/Xcode/DerivedData/Projekt" + std::to_string(p) + "-abcdef/Build", Anzahl(1'000), 4,
                   3, {"o", "swiftmodule", "d"}, 500, 40'000, 40, "objekt");
        // An old iPhone backup.
        std::string backup = Pfad("Library/Application Support/MobileSync/Backup/0123456789abcdef0123456789abcdef01234567");
        Schreibe(backup + "/Info.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                 "<key>Device Name</key><string>Annas iPhone</string>\n"
                 "<key>Last Backup Date</key><date>2021-03-14T09:26:53Z</date>\n</dict>\n</plist>\n");
        ++inhalt_.Dateien;
        for (int h = 0; h < 16; ++h) {
            char rel[8];
            std::snprintf(rel, sizeof rel, "/%02x", h);
            std::string o = backup + rel;
            Ordner(o);
            for (int i = 0; i < 60; ++i) {
                char n[24];
                std::snprintf(n, sizeof n, "/%02x%06d", h, i);
                Datei(o + n, zufall_.Zwischen(1'000, 80'000), Einmalig(), 3 * 365);
            }
        }
    }

    void Papierkorb() {
        std::string o = Pfad(".Trash");
        for (int i = 0; i < 50; ++i)
            Datei(o + "/weg-" + std::to_string(i) + ".tmp", zufall_.Zwischen(1'000, 400'000), Einmalig(), 10);
    }

    void Hardlinks() {
        std::string archiv = Pfad("Documents/Archiv/Belege");
        std::string kopie = Pfad("Documents/Archiv/Belege verlinkt");
        int64_t n = Anzahl(500);
        for (int64_t i = 0; i < n; ++i) {
            std::string name = "/Beleg-" + std::to_string(i) + ".pdf";
            Datei(archiv + name, zufall_.Zwischen(100'000, 400'000), Einmalig(), zufall_.Zwischen(30, 1'500));
            if (::link((archiv + name).c_str(), (kopie + name).c_str()) != 0) Fehler("link", kopie + name);
            ++inhalt_.Dateien;
            ++inhalt_.Hardlinks;
        }
    }

    // Places duplicates go to, and the names copies get.
    std::string Ort(int64_t i) {
        static const char* const orte[] = {"Documents/Projekte/Projekt-000", "Documents/Ablage", "Desktop",
                                           "Pictures/Ferien", "Pictures/Sortiert", "Documents/Übersicht Ärzte",
                                           "Music/Importiert", "Documents/Ablage/Alt"};
        return Pfad(orte[i % 8]);
    }
    static std::string KopieName(const std::string& stamm, const std::string& endung, int kopie) {
        switch (kopie % 4) {
        case 0: return stamm + "." + endung;
        case 1: return stamm + " Kopie." + endung;
        case 2: return stamm + " (" + std::to_string(kopie) + ")." + endung;
        default: return "Kopie von " + stamm + "." + endung;
        }
    }

    void Satz(const std::string& stamm, const std::string& endung, int64_t groesse, int kopien) {
        uint64_t inhalt = naechsterSatz_++;
        int64_t alter = zufall_.Zwischen(10, 1'500);
        int64_t start = zufall_.Zwischen(0, 7);
        for (int k = 0; k < kopien; ++k) {
            std::string name = KopieName(stamm, endung, k);
            Datei(Ort(start + k) + "/" + name, groesse, inhalt, alter + k);
        }
        ++inhalt_.DuplikatSaetze;
        inhalt_.DuplikatDateien += kopien;
    }

    void Duplikate() {
        // Photo-sized sets.
        for (int64_t s = 0, n = Anzahl(300); s < n; ++s)
            Satz("Bild " + std::to_string(s), "jpg", zufall_.Zwischen(100'000, 600'000), static_cast<int>(zufall_.Zwischen(2, 3)));
        // Song- and document-sized sets.
        for (int64_t s = 0, n = Anzahl(40); s < n; ++s)
            Satz("Aufnahme " + std::to_string(s), "m4a", zufall_.Zwischen(1'000'000, 8'000'000), static_cast<int>(zufall_.Zwischen(2, 4)));
        // A few large ones.
        for (int s = 0; s < 4; ++s) Satz("Video " + std::to_string(s), "mp4", zufall_.Zwischen(40'000'000, 120'000'000), 2);

        // Same size, different start: told apart by the partial hash.
        std::string o = Pfad("Documents/Ablage/Gleich gross");
        for (int64_t s = 0, n = Anzahl(100); s < n; ++s) {
            int64_t g = zufall_.Zwischen(200'000, 1'000'000);
            Datei(o + "/a-" + std::to_string(s) + ".dat", g, Einmalig(), 100);
            Datei(o + "/b-" + std::to_string(s) + ".dat", g, Einmalig(), 100);
        }
        // Same windows, different bytes between them: only the full pass tells them apart.
        std::string f = Pfad("Documents/Ablage/Fast gleich");
        for (int64_t s = 0, n = Anzahl(20); s < n; ++s) {
            int64_t g = 2'000'000 + s;
            uint64_t inhalt = naechsterSatz_++;
            std::string a = f + "/a-" + std::to_string(s) + ".dat";
            std::string b = f + "/b-" + std::to_string(s) + ".dat";
            Datei(a, g, inhalt, 100);
            Datei(b, g, inhalt, 100);
            int fd = ::open(b.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 || ::pwrite(fd, "x", 1, 20'000) != 1) Fehler("pwrite", b);
            ::close(fd);
        }
    }

    void Downloads() {
        std::string o = Pfad("Downloads");
        static const char* const installer[] = {"dmg", "pkg", "zip", "iso"};
        for (int i = 0; i < 12; ++i)
            Datei(o + "/Installer-" + std::to_string(i) + "." + installer[i % 4], zufall_.Zwischen(50'000'000, 600'000'000),
                  Einmalig(), zufall_.Zwischen(40, 1'000), true);
        for (int64_t i = 0, n = Anzahl(300); i < n; ++i)
            Datei(o + "/Anhang-" + std::to_string(i) + ".pdf", zufall_.Zwischen(20'000, 900'000), Einmalig(),
                  zufall_.Zwischen(0, 800));
        // Downloaded again: the same file as in Documents.
        for (int s = 0; s < 20; ++s) {
            uint64_t inhalt = naechsterSatz_++;
            int64_t g = zufall_.Zwischen(150'000, 3'000'000);
            Datei(Pfad("Documents/Ablage") + "/Rechnung " + std::to_string(s) + ".pdf", g, inhalt, 200);
            Datei(o + "/Rechnung " + std::to_string(s) + ".pdf", g, inhalt, 190);
            ++inhalt_.DuplikatSaetze;
            inhalt_.DuplikatDateien += 2;
        }
    }

    BaumPlan plan_;
    Zufall zufall_;
    BaumInhalt inhalt_;
    std::string pool_;
    int64_t jetzt_ = 0;
    uint64_t naechsterInhalt_ = 0;
    uint64_t naechsterSatz_ = 1;
};

} // namespace SortelloBench
