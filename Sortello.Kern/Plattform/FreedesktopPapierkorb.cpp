#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"

#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Sortello::Kern::Plattform {

namespace {

constexpr int kMaxVersuche = 100000;
constexpr size_t kInfoEndung = sizeof(".trashinfo") - 1;
constexpr size_t kNameMax = 255;

std::string Grund(const std::string& text) { return "konnte nicht in den Papierkorb: " + text; }
std::string GrundErrno(int e) { return Grund(ErrnoText(e)); }

PapierkorbErgebnis Fehlschlag(const std::string& text) { return PapierkorbErgebnis::Misserfolg(text); }

// A folder below an open folder, made with mode 0700 when missing, never through a link.
// With besitzer set, the folder must belong to that user.
Deskriptor Unterordner(int basis, const char* name, std::optional<uid_t> besitzer = std::nullopt) {
    if (::mkdirat(basis, name, 0700) != 0 && errno != EEXIST) return Deskriptor();
    Deskriptor fd(::openat(basis, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fd;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) return Deskriptor();
    if (besitzer && st.st_uid != *besitzer) {
        errno = EPERM;
        return Deskriptor();
    }
    return fd;
}

// Makes the folder and its missing parents (mode 0700) and opens it.
Deskriptor OrdnerKette(const std::string& pfad) {
    for (size_t i = 1; i <= pfad.size(); ++i) {
        if (i < pfad.size() && pfad[i] != '/') continue;
        std::string teil = pfad.substr(0, i);
        if (::mkdir(teil.c_str(), 0700) != 0 && errno != EEXIST) return Deskriptor();
    }
    return Deskriptor(::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool IstHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexWert(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::optional<std::string> PfadAusInfo(std::string_view text) {
    bool inGruppe = false;
    while (!text.empty()) {
        size_t ende = text.find('\n');
        std::string_view zeile = text.substr(0, ende);
        text.remove_prefix(ende == std::string_view::npos ? text.size() : ende + 1);
        if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
        if (zeile.starts_with('[')) {
            inGruppe = zeile == "[Trash Info]";
            continue;
        }
        if (inGruppe && zeile.starts_with("Path=")) return FreedesktopPapierkorb::PfadDekodieren(zeile.substr(5));
    }
    return std::nullopt;
}

} // namespace

struct FreedesktopPapierkorb::Ergebnis {
    PapierkorbErgebnis Antwort;
    bool AnderesLaufwerk = false; // the rename met another file system: try the next Trash
};

FreedesktopPapierkorb::FreedesktopPapierkorb() : FreedesktopPapierkorb(Optionen{}) {}

FreedesktopPapierkorb::FreedesktopPapierkorb(Optionen optionen)
    : heim_(optionen.HeimPapierkorb ? *optionen.HeimPapierkorb : HeimPapierkorbAusUmgebung()),
      geraet_(std::move(optionen.Geraet)) {
    if (!geraet_) {
        geraet_ = [](const std::string& pfad) -> std::optional<uint64_t> {
            struct stat st;
            if (::stat(pfad.c_str(), &st) != 0) return std::nullopt;
            return static_cast<uint64_t>(st.st_dev);
        };
    }
}

std::string FreedesktopPapierkorb::HeimPapierkorbAusUmgebung() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        if (auto n = Pfad::Normalisieren(x)) return Pfad::Verbinden(*n, "Trash");
    return Pfad::Verbinden(EchtesHeim(), ".local/share/Trash");
}

std::string FreedesktopPapierkorb::PfadKodieren(std::string_view pfad) {
    static const char hex[] = "0123456789ABCDEF";
    std::string aus;
    aus.reserve(pfad.size());
    for (unsigned char c : pfad) {
        bool frei = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (frei) {
            aus.push_back(static_cast<char>(c));
        } else {
            aus.push_back('%');
            aus.push_back(hex[c >> 4]);
            aus.push_back(hex[c & 15]);
        }
    }
    return aus;
}

std::optional<std::string> FreedesktopPapierkorb::PfadDekodieren(std::string_view wert) {
    std::string aus;
    aus.reserve(wert.size());
    for (size_t i = 0; i < wert.size(); ++i) {
        if (wert[i] != '%') {
            aus.push_back(wert[i]);
            continue;
        }
        if (i + 2 >= wert.size() || !IstHex(wert[i + 1]) || !IstHex(wert[i + 2])) return std::nullopt;
        aus.push_back(static_cast<char>(HexWert(wert[i + 1]) * 16 + HexWert(wert[i + 2])));
        i += 2;
    }
    return aus;
}

std::string FreedesktopPapierkorb::Kandidat(std::string_view name, int n) {
    std::string_view stamm = name, endung;
    size_t k = name.rfind('.');
    // A very long "extension" is treated as part of the name so the cut below has room.
    if (k != std::string_view::npos && k > 0 && name.size() - k <= 32) {
        stamm = name.substr(0, k);
        endung = name.substr(k);
    }
    std::string zahl = n > 1 ? "." + std::to_string(n) : std::string();
    size_t max = kNameMax - kInfoEndung;
    if (stamm.size() + zahl.size() + endung.size() > max) {
        size_t platz = max - zahl.size() - endung.size();
        // Cut only between whole UTF-8 characters.
        while (platz > 0 && (static_cast<unsigned char>(stamm[platz]) & 0xC0) == 0x80) --platz;
        stamm = stamm.substr(0, platz);
    }
    std::string aus(stamm);
    aus += zahl;
    aus += endung;
    return aus;
}

std::optional<uint64_t> FreedesktopPapierkorb::GeraetVonNaechstem(std::string pfad) const {
    for (;;) {
        if (auto g = geraet_(pfad)) return g;
        auto e = Pfad::Eltern(pfad);
        if (!e) return std::nullopt;
        pfad = std::move(*e);
    }
}

std::string FreedesktopPapierkorb::Mountwurzel(const std::string& ordner, uint64_t geraet) const {
    std::string jetzt = ordner;
    while (jetzt != "/") {
        std::string eltern = *Pfad::Eltern(jetzt);
        auto g = geraet_(eltern);
        if (!g || *g != geraet) break;
        jetzt = std::move(eltern);
    }
    return jetzt;
}

FreedesktopPapierkorb::Ergebnis FreedesktopPapierkorb::Versuchen(int papierkorbFd, const std::string& papierkorb,
                                                                const std::string& pfad,
                                                                const std::string& pfadWert) const {
    Deskriptor dateien = Unterordner(papierkorbFd, "files");
    if (!dateien) return {Fehlschlag(GrundErrno(errno))};
    Deskriptor infos = Unterordner(papierkorbFd, "info");
    if (!infos) return {Fehlschlag(GrundErrno(errno))};

    const std::string name(Pfad::Name(pfad));
    const std::string inhaltAnfang = "[Trash Info]\nPath=" + PfadKodieren(pfadWert) + "\nDeletionDate=";
    for (int n = 1; n <= kMaxVersuche; ++n) {
        std::string kandidat = Kandidat(name, n);
        std::string infoName = kandidat + ".trashinfo";
        // The info file reserves the name: whoever creates it first owns it.
        Deskriptor info(
            ::openat(infos.Get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info) {
            if (errno == EEXIST) continue;
            return {Fehlschlag(GrundErrno(errno))};
        }
        std::string inhalt = inhaltAnfang + Zeit::LokalText(Zeit::Jetzt(), "%Y-%m-%dT%H:%M:%S") + "\n";
        int fehler = AllesSchreiben(info.Get(), inhalt);
        info = Deskriptor();
        if (fehler) {
            ::unlinkat(infos.Get(), infoName.c_str(), 0);
            return {Fehlschlag(GrundErrno(fehler))};
        }
        if (::renameat2(AT_FDCWD, pfad.c_str(), dateien.Get(), kandidat.c_str(), RENAME_NOREPLACE) == 0)
            return {PapierkorbErgebnis::Erfolg(Pfad::Verbinden(Pfad::Verbinden(papierkorb, "files"), kandidat))};
        fehler = errno;
        ::unlinkat(infos.Get(), infoName.c_str(), 0);
        if (fehler == EEXIST) continue; // a file without info file holds the name
        return {Fehlschlag(GrundErrno(fehler)), fehler == EXDEV};
    }
    return {Fehlschlag(Grund("kein freier Name im Papierkorb"))};
}

PapierkorbErgebnis FreedesktopPapierkorb::InDenPapierkorb(const std::string& pfad) {
    try {
        if (!Pfad::IstNormal(pfad) || pfad == "/") return Fehlschlag(Grund("ungültiger Pfad"));
        struct stat st;
        if (::lstat(pfad.c_str(), &st) != 0) return Fehlschlag(GrundErrno(errno));
        const std::string eltern = *Pfad::Eltern(pfad);
        auto geraet = geraet_(eltern);
        if (!geraet) return Fehlschlag(GrundErrno(errno ? errno : EIO));

        if (auto heimGeraet = GeraetVonNaechstem(heim_); heimGeraet && *heimGeraet == *geraet) {
            Deskriptor korb = OrdnerKette(heim_);
            if (!korb) return Fehlschlag(GrundErrno(errno));
            auto e = Versuchen(korb.Get(), heim_, pfad, pfad);
            if (!e.AnderesLaufwerk) return e.Antwort;
        }

        // Another file system: its own Trash at the top of the mount, with paths relative to it.
        const std::string top = Mountwurzel(eltern, *geraet);
        const std::string relativ = top == "/" ? pfad.substr(1) : pfad.substr(top.size() + 1);
        const uid_t uid = ::getuid();
        const std::string uidText = std::to_string(uid);
        Deskriptor topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!topFd) return Fehlschlag(GrundErrno(errno));
        int letzterFehler = 0;

        // The shared .Trash is checked on the folder we opened, not on its name: swapped for
        // another folder between a check and the open, it would pass unchecked.
        Deskriptor trash(::openat(topFd.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat gemeinsam;
        if (trash && ::fstat(trash.Get(), &gemeinsam) == 0 && S_ISDIR(gemeinsam.st_mode) &&
            (gemeinsam.st_mode & S_ISVTX)) {
            Deskriptor korb = Unterordner(trash.Get(), uidText.c_str(), uid);
            if (korb) {
                auto e = Versuchen(korb.Get(), Pfad::Verbinden(top, ".Trash/" + uidText), pfad, relativ);
                if (e.Antwort.Ok || !e.AnderesLaufwerk) return e.Antwort;
            }
            letzterFehler = errno;
        }
        std::string eigener = ".Trash-" + uidText;
        if (Deskriptor korb = Unterordner(topFd.Get(), eigener.c_str(), uid)) {
            auto e = Versuchen(korb.Get(), Pfad::Verbinden(top, eigener), pfad, relativ);
            if (e.Antwort.Ok || !e.AnderesLaufwerk) return e.Antwort;
        } else {
            letzterFehler = errno;
        }
        std::string text = "auf diesem Laufwerk gibt es keinen Papierkorb";
        if (letzterFehler) text += " (" + ErrnoText(letzterFehler) + ")";
        return Fehlschlag(Grund(text));
    } catch (...) {
        return Fehlschlag(Grund("unerwarteter Fehler"));
    }
}

PapierkorbErgebnis FreedesktopPapierkorb::Zuruecklegen(const std::string& imPapierkorb) {
    auto nein = [](const std::string& text) { return Fehlschlag("konnte nicht zurückgelegt werden: " + text); };
    try {
        if (!Pfad::IstNormal(imPapierkorb)) return nein("ungültiger Pfad");
        auto dateien = Pfad::Eltern(imPapierkorb);
        if (!dateien || Pfad::Name(*dateien) != "files") return nein("liegt nicht im Papierkorb");
        const std::string korb = *Pfad::Eltern(*dateien);
        const std::string name(Pfad::Name(imPapierkorb));
        const std::string infoPfad = Pfad::Verbinden(korb, "info/" + name + ".trashinfo");

        auto inhalt = Ordner::KleineDatei(infoPfad, 65536);
        if (!inhalt) return nein("keine Angaben im Papierkorb");
        auto wert = PfadAusInfo(*inhalt);
        if (!wert || wert->empty()) return nein("die Angaben im Papierkorb nennen keinen Ort");
        std::string basis;
        if ((*wert)[0] != '/') {
            // Relative to the top of the mount: the folder that holds .Trash-$uid, or .Trash.
            auto ueber = Pfad::Eltern(korb);
            if (!ueber) return nein("liegt nicht im Papierkorb");
            basis = *ueber;
            if (Pfad::Name(basis) == ".Trash" && Pfad::Name(korb) == std::to_string(::getuid())) basis = *Pfad::Eltern(basis);
        }
        auto ziel = Pfad::Normalisieren(*wert, basis);
        if (!ziel || *ziel == "/") return nein("ungültiger Ort");

        if (::renameat2(AT_FDCWD, imPapierkorb.c_str(), AT_FDCWD, ziel->c_str(), RENAME_NOREPLACE) != 0) {
            int e = errno;
            if (e == EEXIST) return nein("«" + Text::GueltigesUtf8(*ziel) + "» gibt es schon");
            return nein(ErrnoText(e));
        }
        ::unlink(infoPfad.c_str());
        return PapierkorbErgebnis::Erfolg(*ziel);
    } catch (...) {
        return nein("unerwarteter Fehler");
    }
}

bool FreedesktopPapierkorb::Verfuegbar() const {
    std::string p = heim_;
    for (;;) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && ::access(p.c_str(), W_OK | X_OK) == 0;
        if (errno != ENOENT) return false;
        auto e = Pfad::Eltern(p);
        if (!e) return false;
        p = std::move(*e);
    }
}

std::optional<std::string> FreedesktopPapierkorb::Hinweis() const {
    if (Verfuegbar()) return std::nullopt;
    return "Der Papierkorb «" + Text::GueltigesUtf8(heim_) +
           "» lässt sich nicht anlegen oder beschreiben. So kann nichts verschoben werden.";
}

} // namespace Sortello::Kern::Plattform
