#pragma once
// The maker's web site: opened by the web-site buttons and named in the user texts. Change
// it here only.
#include <string_view>

namespace Sortello::Kern::Plattform {

inline constexpr std::string_view Webseite = "https://flinkwerk.ch";

// The host name of an address ("flinkwerk.ch" for "https://flinkwerk.ch/x").
constexpr std::string_view HostVon(std::string_view adresse) {
    if (auto k = adresse.find("://"); k != std::string_view::npos) adresse.remove_prefix(k + 3);
    return adresse.substr(0, adresse.find_first_of("/?#"));
}

inline constexpr std::string_view WebseiteHost = HostVon(Webseite);

} // namespace Sortello::Kern::Plattform
