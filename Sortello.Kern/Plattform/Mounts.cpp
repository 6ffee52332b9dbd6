#include "Sortello.Kern/Plattform/Mounts.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Text.h"

#include <sys/stat.h>

#include <algorithm>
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
        m.Pfad = Entschluesseln(f[4]);
        if (m.Pfad.empty() || m.Pfad[0] != '/') continue;
        if (auto n = Pfad::Normalisieren(m.Pfad)) m.Pfad = *n;
        OptionenHinzu(f[5], m.Optionen);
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

std::string TabellenText() {
    return Ordner::KleineDatei("/proc/self/mountinfo", kTabelleHoechstens).value_or("");
}

std::vector<Mount> Aktuelle() { return Lesen(TabellenText()); }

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
