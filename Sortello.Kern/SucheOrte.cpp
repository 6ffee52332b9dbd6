// Location texts of finds and the names of cloud providers.
#include "Sortello.Kern/Suche.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Sortello::Kern {

namespace {

// Joins the first anzahl parts, or fewer if there are not that many, with trenner between them.
// For example, {"a","b","c"} with 2 and "/" gives "a/b", and 0 gives an empty string.
template <typename Teil>
std::string Verbunden(const std::vector<Teil>& teile, std::size_t anzahl, std::string_view trenner) {
    std::string aus;
    for (std::size_t i = 0; i < anzahl && i < teile.size(); ++i) {
        if (i > 0) aus.append(trenner);
        aus.append(teile[i]);
    }
    return aus;
}

} // namespace

// Example: root /home/u and folder /home/u/Documents/Projekte share 2 segments, so teile is
// {"Documents","Projekte"}, which becomes "Dokumente › Projekte".
std::string Suche::OrtText(const Wurzel& wurzel, const std::string& ordner) const {
    // The folder's segments relative to the root's, the common start compared ignoring case.
    auto w = Pfad::Segmente(wurzel.Pfad, "/\\");
    auto o = Pfad::Segmente(ordner, "/\\");
    std::size_t gemeinsam = 0;
    while (gemeinsam < w.size() && gemeinsam < o.size() && Text::GleichOhneFall(w[gemeinsam], o[gemeinsam]))
        ++gemeinsam;
    // A folder outside the root gets one ".." for each root segment it does not share.
    std::vector<std::string> teile(w.size() - gemeinsam, "..");
    teile.insert(teile.end(), o.begin() + static_cast<std::ptrdiff_t>(gemeinsam), o.end());

    // Cloud and standard folder names are rewritten only for finds below the home root.
    if (wurzel.Pfad == umgebung_.Heim && !teile.empty()) {
        if (teile.size() >= 3 && teile[0] == "Library" && teile[1] == "CloudStorage") {
            std::string anbieter =
                CloudName(Pfad::Verbinden(Pfad::Verbinden(umgebung_.Heim, "Library/CloudStorage"), teile[2]));
            // The "Library" and "CloudStorage" segments are dropped, and the provider's folder
            // name is replaced by its display name.
            teile.erase(teile.begin(), teile.begin() + 2);
            teile[0] = std::move(anbieter);
        } else if (teile.size() >= 3 && teile[0] == "Library" && teile[1] == "Mobile Documents") {
            std::string behaelter = teile[2];
            teile.erase(teile.begin(), teile.begin() + 3);
            teile.insert(teile.begin(), "iCloud Drive");
            // An app's iCloud folder shows the app's name.
            if (behaelter != "com~apple~CloudDocs" && teile.size() >= 2 && teile[1] == "Documents") {
                // A container such as "iCloud~org~Beispiel" followed by "Documents" shows as
                // "Beispiel"; a container without "~" shows whole.
                auto tilde = behaelter.rfind('~');
                teile[1] = tilde == std::string::npos ? behaelter : behaelter.substr(tilde + 1);
            }
        } else {
            teile[0] = StandardName(teile[0]);
        }
    }
    // Drive roots put their display name in front; the home root's is empty.
    if (!wurzel.Anzeige.empty()) teile.insert(teile.begin(), wurzel.Anzeige);
    return Verbunden(teile, teile.size(), " › ");
}

std::string Suche::StandardName(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamen{{
        {"Desktop", "Schreibtisch"},
        {"Documents", "Dokumente"},
        {"Movies", "Filme"},
        {"Music", "Musik"},
        {"Pictures", "Bilder"},
        {"Public", "Öffentlich"},
    }};
    // The match is exact and case-sensitive; any other name comes back unchanged.
    for (const auto& [englisch, deutsch] : kNamen)
        if (name == englisch) return std::string(deutsch);
    return name;
}

// Only the provider folder itself is recognised, not a path below it; anything outside the home
// gives nullopt.
std::optional<std::string> Suche::BekannterCloudOrt(const std::string& pfad) const {
    auto rel = regeln_->ImHeim(pfad);
    if (!rel) return std::nullopt;
    auto teile = Pfad::Teile(*rel);
    if (teile.size() == 3 && teile[0] == "Library" && teile[1] == "CloudStorage") return CloudName(pfad);
    if (teile.size() == 2 && teile[0] == "Library" && teile[1] == "Mobile Documents") return "iCloud Drive";
    if (teile.size() == 1 && (teile[0] == "Dropbox" || teile[0] == "Google Drive" || teile[0] == "Box" ||
                              Text::BeginntOhneFall(teile[0], "OneDrive")))
        return CloudName(pfad);
    return std::nullopt;
}

std::optional<std::string> Suche::CloudVon(const std::string& wurzelPfad) const {
    auto rel = regeln_->ImHeim(wurzelPfad);
    if (!rel) return std::nullopt;
    auto teile = Pfad::Teile(*rel);
    // The longest prefix is tried first, from three segments down to one, so a root deep inside a
    // provider folder still finds it. With no segments the loop does not run.
    for (std::size_t n = std::min<std::size_t>(3, teile.size()); n >= 1; --n) {
        std::string anfang = Verbunden(teile, n, "/");
        std::string ort = anfang.empty() ? umgebung_.Heim : Pfad::Verbinden(umgebung_.Heim, anfang);
        if (auto anbieter = BekannterCloudOrt(ort)) return anbieter;
    }
    // Desktop and Documents count as iCloud Drive only while the folder carries the file-provider
    // attribute.
    for (const char* standard : {"Desktop", "Documents"}) {
        std::string ordner = Pfad::Verbinden(umgebung_.Heim, standard);
        if (Schutzregeln::IstUnter(wurzelPfad, ordner) &&
            umgebung_.Dateien->HatAttribut(ordner, DateiAnbieterAttribut))
            return "iCloud Drive";
    }
    return std::nullopt;
}

std::string Suche::CloudName(const std::string& pfad) const {
    std::string rel = regeln_->ImHeim(pfad).value_or("");
    auto teile = Pfad::Teile(rel);
    // The name is the provider folder below CloudStorage, or else the first segment below the
    // home.
    std::string name(teile.size() >= 3 && teile[0] == "Library" && teile[1] == "CloudStorage" ? teile[2] : teile[0]);
    if (Text::BeginntOhneFall(rel, "Library/Mobile Documents") || name == "Desktop" || name == "Documents")
        return "iCloud Drive";
    if (Text::BeginntOhneFall(name, "OneDrive")) return "OneDrive";
    if (Text::BeginntOhneFall(name, "GoogleDrive") || Text::BeginntOhneFall(name, "Google Drive"))
        return "Google Drive";
    if (Text::BeginntOhneFall(name, "Dropbox")) return "Dropbox";
    if (Text::BeginntOhneFall(name, "Box")) return "Box";
    // A folder such as "Anbieter-Konto" gives "Anbieter"; a name starting with "-" is kept whole.
    auto strich = name.find('-');
    if (strich != std::string::npos && strich > 0) return name.substr(0, strich);
    // A path outside the home leaves the name empty, which falls back to "Cloud".
    if (name.empty()) return "Cloud";
    return name;
}

} // namespace Sortello::Kern
