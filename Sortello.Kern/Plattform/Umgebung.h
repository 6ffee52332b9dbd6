#pragma once
#include "Sortello.Kern/Plattform/Dienste.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Sortello::Kern::Plattform {

// The bundle of services the core uses, and the folder the search treats as home.
struct Umgebung {
    std::shared_ptr<IDateiSystem> Dateien;
    std::shared_ptr<IPapierkorb> Papierkorb;
    std::shared_ptr<ILaufwerke> Laufwerke;
    std::shared_ptr<IApps> Apps;
    std::shared_ptr<IZugriff> Zugriff;
    std::string Heim;

    // Services compare by identity.
    bool operator==(const Umgebung&) const = default;

    // The services of this computer; heim is a sample home or none for the real one.
    static Umgebung FuerDiesenComputer(const std::optional<std::string>& heim);
};

// The real home folder of the user running the program ($HOME, else the password entry).
std::string EchtesHeim();

// The home of the account with this user id in the password database, whatever $HOME
// says; none when there is no such account or its home is no absolute path.
std::optional<std::string> KontoHeim(uint32_t uid);

// The user's data home: $XDG_DATA_HOME when it holds an absolute path, else
// "<real home>/.local/share".
std::string DatenHeim();

} // namespace Sortello::Kern::Plattform
