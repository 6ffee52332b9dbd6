#include "Sortello.Kern/Plattform/Umgebung.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxApps.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Plattform/LinuxLaufwerke.h"
#include "Sortello.Kern/Plattform/LinuxZugriff.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Sortello::Kern::Plattform {

std::optional<std::string> KontoHeim(uint32_t uid) {
    long groesse = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> puffer(groesse > 0 ? static_cast<size_t>(groesse) : 16384);
    for (;;) {
        struct passwd pw;
        struct passwd* treffer = nullptr;
        const int fehler = ::getpwuid_r(static_cast<uid_t>(uid), &pw, puffer.data(), puffer.size(), &treffer);
        // A long entry needs a larger buffer than the system suggests.
        if (fehler == ERANGE && puffer.size() < (1u << 20)) {
            puffer.resize(puffer.size() * 2);
            continue;
        }
        if (fehler != 0 || !treffer || !treffer->pw_dir || treffer->pw_dir[0] != '/') return std::nullopt;
        return Pfad::Normalisieren(treffer->pw_dir);
    }
}

std::string EchtesHeim() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        if (auto n = Pfad::Normalisieren(h)) return *n;
    return KontoHeim(::getuid()).value_or("/");
}

std::string DatenHeim() {
    // The base directory spec: a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        if (auto n = Pfad::Normalisieren(x)) return *n;
    return Pfad::Verbinden(EchtesHeim(), ".local/share");
}

Umgebung Umgebung::FuerDiesenComputer(const std::optional<std::string>& heim) {
    std::string echt = EchtesHeim();
    std::string suchHeim = heim ? *heim : echt;
    Umgebung u;
    u.Dateien = std::make_shared<LinuxDateiSystem>();
    // The Trash, the app folders and the openers always belong to the real user, also when
    // the search looks at a sample home.
    u.Papierkorb = std::make_shared<FreedesktopPapierkorb>();
    u.Laufwerke = std::make_shared<LinuxLaufwerke>(suchHeim);
    u.Apps = std::make_shared<LinuxApps>();
    u.Zugriff = std::make_shared<LinuxZugriff>(echt);
    u.Heim = std::move(suchHeim);
    return u;
}

} // namespace Sortello::Kern::Plattform
