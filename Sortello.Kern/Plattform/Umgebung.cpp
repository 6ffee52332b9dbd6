#include "Sortello.Kern/Plattform/Umgebung.h"

#include "Sortello.Kern/Pfad.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Sortello::Kern::Plattform {

std::string EchtesHeim() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        if (auto n = Pfad::Normalisieren(h)) return *n;
    long groesse = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> puffer(groesse > 0 ? static_cast<size_t>(groesse) : 16384);
    struct passwd pw;
    struct passwd* treffer = nullptr;
    if (::getpwuid_r(::getuid(), &pw, puffer.data(), puffer.size(), &treffer) == 0 && treffer && treffer->pw_dir &&
        treffer->pw_dir[0] == '/')
        if (auto n = Pfad::Normalisieren(treffer->pw_dir)) return *n;
    return "/";
}

} // namespace Sortello::Kern::Plattform
