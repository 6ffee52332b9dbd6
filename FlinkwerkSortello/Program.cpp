/*
 * Reads the command line and runs the self-test, a read pass over one file, or the window, in that
 * order of precedence. Every path option is made absolute and normal first. The window path also
 * sets up the data folder and log, may lay sample data into a test home, and records the start
 * options before it checks for a display. Main turns any exception into one line on stderr and
 * exit code 2.
 */
#include "FlinkwerkSortello/Program.h"

#include "FlinkwerkSortello/Befehlszeile.h"
#include "FlinkwerkSortello/Bildschirm.h"
#include "FlinkwerkSortello/Datenordner.h"
#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/Lesedurchlauf.h"
#include "FlinkwerkSortello/Selbsttest.h"
#include "FlinkwerkSortello/Startoptionen.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Musterdaten.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Sortello::App::Program {

namespace {

using Kern::ArgumentFehler;

void Melde(const std::string& text) {
    // Names in it are outside data: a control character must not reach the terminal.
    std::fprintf(stderr, "FlinkwerkSortello: %s\n", Kern::Text::Sichtbar(text).c_str());
    std::fflush(stderr);
}

// getcwd fails with ERANGE while the buffer is too small; the buffer then doubles, starting from
// 4096, until the path fits.
std::string AktuellerOrdner() {
    std::string puffer(4096, '\0');
    while (::getcwd(puffer.data(), puffer.size()) == nullptr) {
        if (errno != ERANGE) throw ArgumentFehler("Der aktuelle Ordner lässt sich nicht bestimmen.");
        puffer.resize(puffer.size() * 2);
    }
    // Cuts the buffer back to the path, which ends at its first NUL.
    puffer.resize(puffer.find('\0'));
    return puffer;
}

// Every path from the command line is made absolute and normal before anything uses it.
std::string Absolut(const char* option, const std::string& wert) {
    if (wert.empty()) throw ArgumentFehler(std::string("Der Wert von ") + option + " ist leer.");
    std::string basis;
    // A relative value is resolved against the current folder; an absolute one gets an empty
    // basis.
    if (wert[0] != '/') basis = AktuellerOrdner();
    auto normal = Kern::Pfad::Normalisieren(wert, basis);
    if (!normal) throw ArgumentFehler(std::string("Der Wert von ") + option + " ist kein gültiger Pfad: «" + wert + "»");
    return *normal;
}

std::optional<std::string> Absolut(const char* option, const std::optional<std::string>& wert) {
    if (!wert) return std::nullopt;
    return Absolut(option, *wert);
}

std::vector<std::string> NurOrdner(const Befehlszeile& b) {
    std::vector<std::string> nur;
    for (const auto& n : b.Nur) nur.push_back(Absolut("--nur", n));
    return nur;
}

int Fenster(const Befehlszeile& b, const std::vector<std::string>& fremde) {
    const auto daten = Absolut("--daten", b.Daten);
    const auto testheim = Absolut("--testheim", b.Testheim);
    const auto nur = NurOrdner(b);

    // A data folder that cannot be made does not stop the start: the log keeps its
    // fallback file and the window reports the folder itself. It comes first, so anything
    // that fails later (the sample home too) has its log.
    const std::string ordner = daten ? *daten : Datenordner::Standard();
    // Errors land in ec instead of being thrown; only a folder that exists afterwards becomes the
    // log's folder.
    std::error_code ec;
    std::filesystem::create_directories(ordner, ec);
    if (!ec) Fehlerprotokoll::Festlegen(ordner);
    Fehlerprotokoll::Anmelden();

    Startoptionen::Ordner = daten;
    if (testheim) {
        // Sample data goes only into a test home that is missing or holds nothing but folders; a
        // test home with files is used as it is.
        if (OhneEigenes(*testheim, ordner)) Kern::Musterdaten::Anlegen(*testheim, b.Gross, 2026);
        Startoptionen::Testheim = testheim;
    }
    if (!nur.empty()) Startoptionen::NurOrdner = nur;

    // Without a display the program ends with exit code 3, after the options above have already
    // been recorded.
    if (!Bildschirm::IstKonfiguriert()) {
        Melde("Kein Bildschirm: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt, und QT_QPA_PLATFORM ist nicht "
              "«offscreen». Das Fenster kann nicht starten.");
        return 3;
    }
    Bildschirm::WarteAufAktiven([] { Melde("Warte auf den Bildschirm …"); });
    // With no window starter set, the program ends with exit code 1 and names the modes that
    // remain.
    if (!FensterStarten) {
        Melde("Das Fenster ist nicht Teil dieses Builds. Verfügbar sind --lesen DATEI und --selbsttest.");
        return 1;
    }
    return FensterStarten(fremde);
}

int Ablauf(const std::vector<std::string>& argumente) {
    std::vector<std::string> fremde;
    const Befehlszeile b = Befehlszeile::Lies(argumente, &fremde);
    // The self-test wins over --lesen, and both win over the window.
    if (b.Selbsttest) return Selbsttest::Laufen(Absolut("--daten", b.Daten), Absolut("--ergebnis", b.Ergebnis));
    if (b.Lesen) return Lesedurchlauf::Laufen(Absolut("--lesen", *b.Lesen), Absolut("--daten", b.Daten), NurOrdner(b));
    return Fenster(b, fremde);
}

} // namespace

// True when ordner is missing or holds, at any depth, only folders; the data folder, matched by
// device and inode, is skipped with its content. Any file, symbolic link or entry that cannot be
// examined makes it false. A root that is a file throws ArgumentFehler, and a root that stat or
// open rejects goes to WirfErrno.
bool OhneEigenes(const std::string& ordner, const std::string& datenordner) {
    struct stat st {};
    if (::stat(ordner.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        Kern::WirfErrno(errno, ordner);
    }
    if (!S_ISDIR(st.st_mode)) throw ArgumentFehler("--testheim nennt eine Datei, keinen Ordner: «" + ordner + "»");
    struct stat daten {};
    const bool mitDaten = ::stat(datenordner.c_str(), &daten) == 0 && S_ISDIR(daten.st_mode);

    std::vector<std::string> offen{ordner};
    bool wurzel = true;
    while (!offen.empty()) {
        const std::string jetzt = std::move(offen.back());
        offen.pop_back();
        // Below the root, O_NOFOLLOW stops a subfolder that has turned into a symbolic link since
        // it was listed from being followed; that failure only gives false.
        const int fd = ::open(jetzt.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (wurzel ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            if (wurzel) Kern::WirfErrno(errno, jetzt);
            return false;
        }
        wurzel = false;
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return false;
        }
        bool fremd = false;
        while (dirent* e = ::readdir(d)) {
            const std::string_view n(e->d_name);
            if (n == "." || n == "..") continue;
            struct stat eintrag {};
            // Entries are examined without following links, so a symbolic link to a folder counts
            // as foreign.
            if (::fstatat(::dirfd(d), e->d_name, &eintrag, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(eintrag.st_mode)) {
                fremd = true;
                break;
            }
            if (mitDaten && eintrag.st_dev == daten.st_dev && eintrag.st_ino == daten.st_ino) continue;
            offen.push_back(jetzt + "/" + std::string(n));
        }
        ::closedir(d);
        if (fremd) return false;
    }
    return true;
}

// Any exception becomes one line on stderr and exit code 2; the wording depends on the exception's
// type.
int Main(const std::vector<std::string>& argumente) {
    try {
        return Ablauf(argumente);
    } catch (const ArgumentFehler& e) {
        Melde(e.what());
    } catch (const Kern::ZuVieleOffen& e) {
        // Says itself what happened and what to do.
        Melde(e.what());
    } catch (const Kern::Fehler& e) {
        Melde("Unerwarteter Fehler: " + std::string(e.what()));
    } catch (const std::exception& e) {
        Melde("Unerwarteter Fehler: " + Fehlerprotokoll::FehlerText(e));
    } catch (...) {
        Melde("Unerwarteter Fehler.");
    }
    return 2;
}

} // namespace Sortello::App::Program
