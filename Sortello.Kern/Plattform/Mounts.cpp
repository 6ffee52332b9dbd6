#include "Sortello.Kern/Plattform/Mounts.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>

namespace Sortello::Kern::Plattform::Mounts {

namespace {

// Far above any real table (a line is some hundred bytes).
constexpr std::size_t kTabelleHoechstens = 64 << 20;

// mountinfo writes blank, tab, newline and backslash as \ooo.
std::string Entschluesseln(std::string_view s) {
    std::string aus;
    aus.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        auto okt = [](char c) { return c >= '0' && c <= '7'; };
        if (s[i] == '\\' && i + 3 < s.size()) {
            if (okt(s[i + 1]) && okt(s[i + 2]) && okt(s[i + 3])) {
                int wert = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
                if (wert < 256) {
                    aus.push_back(static_cast<char>(wert));
                    i += 3;
                    continue;
                }
            }
        }
        aus.push_back(s[i]);
    }
    return aus;
}

// The fields of a line. The kernel writes exactly one blank between fields, so an empty
// field (a mount without a source) shows as two blanks and must stay a field of its own.
std::vector<std::string_view> Felder(std::string_view zeile) {
    std::vector<std::string_view> f;
    size_t i = 0;
    while (true) {
        size_t j = zeile.find(' ', i);
        if (j == std::string_view::npos) {
            f.push_back(zeile.substr(i));
            return f;
        }
        f.push_back(zeile.substr(i, j - i));
        i = j + 1;
    }
}

void OptionenHinzu(std::string_view liste, std::set<std::string>& ziel) {
    size_t i = 0;
    while (i <= liste.size()) {
        size_t j = liste.find(',', i);
        if (j == std::string_view::npos) j = liste.size();
        if (j > i) ziel.emplace(liste.substr(i, j - i));
        i = j + 1;
    }
}

} // namespace

std::vector<Mount> Lesen(std::string_view text) {
    std::vector<Mount> alle;
    // The index of the last line of each mount point; one pass, then one filter: an
    // over-mounted point costs no more than any other line.
    std::unordered_map<std::string, size_t> letzte;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view zeile = text.substr(i, j - i);
        i = j + 1;
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        auto f = Felder(zeile);
        if (f.size() < 9) continue;
        auto trenner = std::find(f.begin() + 6, f.end(), std::string_view("-"));
        if (trenner == f.end() || f.end() - trenner < 3) continue;
        Mount m;
        m.Id = std::strtoll(std::string(f[0]).c_str(), nullptr, 10);
        m.Pfad = Entschluesseln(f[4]);
        if (m.Pfad.empty() || m.Pfad[0] != '/') continue;
        if (auto n = Pfad::Normalisieren(m.Pfad)) m.Pfad = *n;
        OptionenHinzu(f[5], m.Optionen);
        m.Nummer = std::string(f[2]);
        m.Wurzel = Entschluesseln(f[3]);
        if (auto n = Pfad::Normalisieren(m.Wurzel); n && m.Wurzel.starts_with('/')) m.Wurzel = *n;
        m.Dateisystem = Entschluesseln(trenner[1]);
        m.Geraet = Entschluesseln(trenner[2]);
        if (trenner + 3 != f.end()) OptionenHinzu(trenner[3], m.Optionen);
        letzte.insert_or_assign(m.Pfad, alle.size());
        alle.push_back(std::move(m));
    }
    std::vector<Mount> liste;
    liste.reserve(letzte.size());
    for (size_t k = 0; k < alle.size(); ++k)
        if (letzte.at(alle[k].Pfad) == k) liste.push_back(std::move(alle[k]));
    return liste;
}

const Mount* Haelt(const std::vector<Mount>& alle, std::string_view pfad) {
    const Mount* bester = nullptr;
    for (const auto& m : alle)
        if (Pfad::IstInnerhalb(pfad, m.Pfad) && (!bester || m.Pfad.size() > bester->Pfad.size())) bester = &m;
    return bester;
}

const Mount* Vertreter(const std::vector<Mount>& alle, std::string_view pfad) {
    const Mount* hier = Haelt(alle, pfad);
    if (!hier || hier->Nummer.empty()) return hier;
    auto rang = [](const Mount& m) { return std::make_pair(!m.Sichtbar(), m.Wurzel == "/" ? 0 : m.Wurzel.size()); };
    const Mount* bester = nullptr;
    for (const auto& m : alle)
        if (m.Nummer == hier->Nummer && (!bester || rang(m) < rang(*bester))) bester = &m;
    return bester;
}

namespace {
// The part of p after basis, without its leading "/" ("" for basis itself).
std::string_view Rest(std::string_view p, std::string_view basis) {
    std::string_view rest = p.substr(std::min(basis.size(), p.size()));
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest;
}

std::string Anhaengen(const std::string& basis, std::string_view rest) {
    return rest.empty() ? basis : Pfad::Verbinden(basis, rest);
}
} // namespace

std::optional<std::string> AndereSchreibweise(const std::vector<Mount>& alle, std::string_view pfad) {
    if (!Pfad::IstNormal(pfad)) return std::nullopt;
    const Mount* hier = Haelt(alle, pfad);
    if (!hier || hier->Nummer.empty() || !Pfad::IstNormal(hier->Wurzel) || hier->Wurzel == "/") return std::nullopt;
    // The place inside the file system: the mount's root and what follows its mount point.
    const std::string imSystem = Anhaengen(hier->Wurzel, Rest(pfad, hier->Pfad));
    const Mount* bester = nullptr;
    std::string besterPfad;
    for (const auto& m : alle) {
        if (&m == hier || m.Nummer != hier->Nummer || !Pfad::IstNormal(m.Wurzel)) continue;
        if (!Pfad::IstInnerhalb(imSystem, m.Wurzel)) continue;
        std::string kandidat = Anhaengen(m.Pfad, Rest(imSystem, m.Wurzel));
        // Only where this mount really shows it: a deeper mount over the spot hides it.
        if (!Pfad::IstNormal(kandidat) || Haelt(alle, kandidat) != &m) continue;
        const bool besser = !bester || (bester->Wurzel != "/" && (m.Wurzel == "/" || m.Wurzel.size() > bester->Wurzel.size()));
        if (besser) {
            bester = &m;
            besterPfad = std::move(kandidat);
        }
    }
    if (!bester) return std::nullopt;
    return besterPfad;
}

std::string TabellenText() {
    return Ordner::KleineDatei("/proc/self/mountinfo", kTabelleHoechstens).value_or("");
}

std::vector<Mount> Aktuelle() { return Lesen(TabellenText()); }

Wache::Wache(std::string quelle) : quelle_(std::move(quelle)) {
    fd_ = ::open(quelle_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

Wache::~Wache() {
    if (fd_ >= 0) ::close(fd_);
}

bool Wache::Veraendert() {
    if (fd_ < 0) return true;
    struct pollfd p {};
    p.fd = fd_;
    p.events = POLLPRI;
    int n;
    do n = ::poll(&p, 1, 0);
    while (n < 0 && errno == EINTR);
    // A failed poll cannot promise anything: read again.
    return n < 0 || (p.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
}

void Wache::Lesen() {
    ++lesungen_;
    gelesen_ = true;
    std::string text;
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
        char puffer[16384];
        for (;;) {
            ssize_t n = ::read(fd_, puffer, sizeof puffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) text.clear();
                break;
            }
            text.append(puffer, static_cast<size_t>(n));
            if (text.size() > kTabelleHoechstens) {
                text.clear();
                break;
            }
        }
    } else {
        text = Ordner::KleineDatei(quelle_, kTabelleHoechstens).value_or("");
    }
    mounts_ = Kern::Plattform::Mounts::Lesen(text);
}

const std::vector<Mount>& Wache::Aktuelle() {
    // The first poll after opening reports every change since the open, so a reading made
    // before it may be repeated once; a change is never missed.
    if (Veraendert() || !gelesen_) Lesen();
    return mounts_;
}

namespace {
template <size_t N>
bool Enthaelt(const std::array<std::string_view, N>& tabelle, std::string_view typ) {
    return std::any_of(tabelle.begin(), tabelle.end(), [&](std::string_view t) { return Text::GleichOhneFall(t, typ); });
}
} // namespace

bool Mount::IstNetz() const { return Enthaelt(NetzDateisysteme, Dateisystem); }

bool Mount::KannHaengen() const { return IstNetz() || Text::BeginntOhneFall(Dateisystem, "fuse"); }

bool Mount::Sichtbar() const {
    if (Pfad == "/") return true;
    bool unterLaufwerken = Kern::Pfad::IstUnterhalb(Pfad, "/media") || Kern::Pfad::IstUnterhalb(Pfad, "/run/media") ||
                           Kern::Pfad::IstUnterhalb(Pfad, "/mnt");
    return unterLaufwerken && (Enthaelt(LokaleDateisysteme, Dateisystem) || IstNetz());
}

std::vector<std::string> Mountpunkte() {
    std::vector<std::string> aus;
    for (auto& m : Aktuelle()) aus.push_back(std::move(m.Pfad));
    return aus;
}

bool HatTimeMachineMerkmal(const std::string& ordner) {
    for (auto name : TimeMachineMarker) {
        struct stat st {};
        std::string p = Pfad::Verbinden(ordner, name);
        if (::lstat(p.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return true;
    }
    return false;
}

} // namespace Sortello::Kern::Plattform::Mounts
