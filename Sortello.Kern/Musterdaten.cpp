#include "Sortello.Kern/Musterdaten.h"

#include "Sortello.Kern/Datensatz.h"
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Zeit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace Sortello::Kern::Musterdaten {

std::string Teil::Text() const { return Datensatz::Bauer("Teil").Feld("Pfad", Pfad).Feld("Erwartung", Erwartung).Ende(); }

namespace {

// Bytes from a fully specified engine, each output taken in little-endian order, so the
// same seed gives the same bytes with every standard library.
class Zufall {
public:
    explicit Zufall(uint32_t saat) : motor_(saat) {}

    std::string Ziehen(size_t n) {
        std::string aus(n, '\0');
        size_t i = 0;
        while (i < n && vorrat_ > 0) aus[i++] = Naechstes();
        while (n - i >= 8) {
            uint64_t w = motor_();
            for (int k = 0; k < 8; ++k, w >>= 8) aus[i++] = static_cast<char>(w & 0xff);
        }
        while (i < n) aus[i++] = Naechstes();
        return aus;
    }

private:
    char Naechstes() {
        if (vorrat_ == 0) {
            wort_ = motor_();
            vorrat_ = 8;
        }
        char c = static_cast<char>(wort_ & 0xff);
        wort_ >>= 8;
        --vorrat_;
        return c;
    }

    std::mt19937_64 motor_;
    uint64_t wort_ = 0;
    int vorrat_ = 0;
};

// Opens the folder rel below the root, creating what is missing. No part is followed
// when it is a link: a link planted in a reused folder cannot redirect a write.
Deskriptor OeffneOrdner(int wurzelFd, const std::string& wurzel, std::string_view rel) {
    Deskriptor ordner(::fcntl(wurzelFd, F_DUPFD_CLOEXEC, 0));
    if (!ordner) WirfErrno(errno, wurzel);
    std::string weg = wurzel;
    for (auto teil : Pfad::Segmente(rel)) {
        const std::string name(teil);
        weg = Pfad::Verbinden(weg, name);
        if (::mkdirat(ordner.Get(), name.c_str(), 0755) != 0 && errno != EEXIST) WirfErrno(errno, weg);
        Deskriptor naechster(::openat(ordner.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!naechster) WirfErrno(errno, weg);
        ordner = std::move(naechster);
    }
    return ordner;
}

// Creates the file or opens the one that exists for rewriting; never through a link and
// never into anything but a regular file (a FIFO cannot block the open).
Deskriptor OeffneDatei(int ordnerFd, const std::string& name, const std::string& voll) {
    Deskriptor fd(::openat(ordnerFd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd) WirfErrno(errno, voll);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) WirfErrno(errno, voll);
    if (!S_ISREG(st.st_mode)) throw IoFehler(voll + ": keine gewöhnliche Datei");
    if (::ftruncate(fd.Get(), 0) != 0) WirfErrno(errno, voll);
    return fd;
}

struct Ort {
    Deskriptor ordner;
    std::string name;
    std::string voll;
};

Ort Platz(int wurzelFd, const std::string& wurzel, std::string_view rel) {
    size_t k = rel.rfind('/');
    std::string_view ordnerRel = k == std::string_view::npos ? std::string_view() : rel.substr(0, k);
    std::string name(k == std::string_view::npos ? rel : rel.substr(k + 1));
    return Ort{OeffneOrdner(wurzelFd, wurzel, ordnerRel), name, Pfad::Verbinden(wurzel, rel)};
}

void DatumSetzen(int fd, const std::string& voll, Zeitpunkt datum) {
    struct timespec zeiten[2];
    zeiten[0].tv_sec = 0;
    zeiten[0].tv_nsec = UTIME_OMIT;
    zeiten[1].tv_sec = static_cast<time_t>(Zeit::Sekunden(datum));
    zeiten[1].tv_nsec = 0;
    if (::futimens(fd, zeiten) != 0) WirfErrno(errno, voll);
}

} // namespace

std::vector<Teil> Anlegen(const std::string& wurzel, bool gross, int32_t saat, std::optional<Zeitpunkt> fest) {
    const Zeitpunkt jetzt = fest ? *fest : Zeit::Jetzt();
    auto datumVon = [&](Alter a) -> std::optional<Zeitpunkt> {
        switch (a) {
        case Alter::Alt: return Zeit::MinusTage(jetzt, AltTage);
        case Alter::Mitte: return Zeit::MinusTage(jetzt, MitteTage);
        case Alter::Neu: return Zeit::MinusTage(jetzt, NeuTage);
        case Alter::Jetzt: return fest;
        }
        return std::nullopt;
    };

    std::error_code ec;
    std::filesystem::create_directories(wurzel, ec);
    if (ec) WirfErrno(ec.value(), wurzel);
    Deskriptor wurzelFd(::open(wurzel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!wurzelFd) WirfErrno(errno, wurzel);

    Zufall zufall(static_cast<uint32_t>(saat));
    std::string a, b, c, c2;
    auto geteilt = [&](Inhalt art) -> const std::string& {
        switch (art) {
        case Inhalt::A:
            if (a.empty()) a = zufall.Ziehen(GroesseA);
            return a;
        case Inhalt::B:
            if (b.empty()) b = zufall.Ziehen(GroesseB);
            return b;
        default:
            if (c.empty()) {
                c = zufall.Ziehen(GroesseC);
                c2 = c;
                c2[C2Stelle] = static_cast<char>(~static_cast<unsigned char>(c2[C2Stelle]));
            }
            return art == Inhalt::C ? c : c2;
        }
    };

    std::vector<Teil> teile;
    bool infoGeschrieben = false;
    for (const auto& z : Zeilen) {
        if (z.NurGross && !gross) continue;
        if (!infoGeschrieben && z.Pfad.starts_with(BackupOrdner)) {
            auto info = Platz(wurzelFd.Get(), wurzel, std::string(BackupOrdner) + "/Info.plist");
            Deskriptor fd = OeffneDatei(info.ordner.Get(), info.name, info.voll);
            if (int e = AllesSchreiben(fd.Get(), BackupInfo)) WirfErrno(e, info.voll);
            if (int e = fd.Schliessen()) WirfErrno(e, info.voll);
            infoGeschrieben = true;
        }

        auto ort = Platz(wurzelFd.Get(), wurzel, z.Pfad);
        auto datum = datumVon(z.Datum);
        if (z.Art == Inhalt::Zufall && z.Groesse > BlockAb) {
            // One block, its first byte counted up before each write.
            std::string block = zufall.Ziehen(BlockGroesse);
            Deskriptor fd = OeffneDatei(ort.ordner.Get(), ort.name, ort.voll);
            for (int64_t geschrieben = 0; geschrieben < z.Groesse;) {
                block[0] = static_cast<char>(static_cast<unsigned char>(block[0]) + 1);
                auto n = static_cast<size_t>(std::min<int64_t>(BlockGroesse, z.Groesse - geschrieben));
                if (int e = AllesSchreiben(fd.Get(), std::string_view(block).substr(0, n))) WirfErrno(e, ort.voll);
                geschrieben += static_cast<int64_t>(n);
            }
            if (datum) DatumSetzen(fd.Get(), ort.voll, *datum);
            if (int e = fd.Schliessen()) WirfErrno(e, ort.voll);
        } else {
            std::string eigen;
            std::string_view inhalt;
            if (z.Art == Inhalt::Zufall) {
                eigen = zufall.Ziehen(static_cast<size_t>(z.Groesse));
                inhalt = eigen;
            } else if (z.Art == Inhalt::GitKopf) {
                inhalt = GitKopf;
            } else {
                inhalt = geteilt(z.Art);
            }
            Deskriptor fd = OeffneDatei(ort.ordner.Get(), ort.name, ort.voll);
            if (int e = AllesSchreiben(fd.Get(), inhalt)) WirfErrno(e, ort.voll);
            if (datum) DatumSetzen(fd.Get(), ort.voll, *datum);
            if (int e = fd.Schliessen()) WirfErrno(e, ort.voll);
        }
        // Linux keeps no date added: this reports false and the ages come from the
        // modification time alone.
        if (datum) (void)Plattform::Nativ::SetzeHinzugefuegt(ort.voll, *datum);
        teile.push_back(Teil{ort.voll, std::string(z.Erwartung)});
    }

    // The hard link shares the last row's content and dates; it is left out when the file
    // system refuses it or it exists from an earlier run.
    const auto& letzte = Zeilen.back();
    auto original = Platz(wurzelFd.Get(), wurzel, letzte.Pfad);
    auto hardlink = Platz(wurzelFd.Get(), wurzel, HardlinkPfad);
    if (::linkat(original.ordner.Get(), original.name.c_str(), hardlink.ordner.Get(), hardlink.name.c_str(), 0) == 0)
        teile.push_back(Teil{hardlink.voll, std::string(HardlinkErwartung)});

    // The symbolic link points at the full path of the first row; any failure leaves it out.
    auto verknuepfung = Platz(wurzelFd.Get(), wurzel, VerknuepfungPfad);
    std::string ziel = Pfad::Verbinden(wurzel, Zeilen.front().Pfad);
    if (::symlinkat(ziel.c_str(), verknuepfung.ordner.Get(), verknuepfung.name.c_str()) == 0)
        teile.push_back(Teil{verknuepfung.voll, std::string(VerknuepfungErwartung)});
    return teile;
}

} // namespace Sortello::Kern::Musterdaten
