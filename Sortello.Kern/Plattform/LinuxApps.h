#pragma once
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Text.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Sortello::Kern::Plattform {

// Installed applications ("*.app" bundles in the application folders) and the names of the
// system's own programs. Every lookup is made once per object and then remembered.
class LinuxApps final : public IApps {
public:
    // Where to look; tests give their own folders.
    struct Orte {
        std::vector<std::string> Programme;  // application folders, Nativ::ProgrammOrdner()
        std::vector<std::string> System;     // folders of programs and services
        std::vector<std::string> Frameworks; // folders of frameworks
        static Orte DiesesComputers();
    };

    LinuxApps();
    explicit LinuxApps(Orte orte);

    // The bundles registered for the identifier (ignoring case); "?" alone when the folders
    // could not be read. The answer is kept for the object's life.
    std::vector<std::string> Pfade(const std::string& kennung) override;
    // The name of the first ".app" path of Pfade without its extension.
    std::optional<std::string> Name(const std::string& kennung) override;
    // Whether some installed application comes from the same vendor; true for every
    // identifier when the installed ones could not be read completely.
    bool HerstellerInstalliert(const std::string& kennung) override;
    // Built on first use; folders that cannot be read are skipped.
    const std::unordered_set<std::string>& SystemNamen() override;

    // The first two "."-separated parts of the identifier ("com.apple" for
    // "com.apple.Safari"); an identifier without "." is its own vendor.
    static std::string Hersteller(const std::string& kennung);
    // The system name set of the given folders.
    static std::unordered_set<std::string> SystemNamenAus(const Orte& orte);

private:
    using MengeOhneFall = std::unordered_set<std::string, Text::HashOhneFall, Text::GleichOhneFallVgl>;

    // The scan of the application folders stands in for the system's registry: made once,
    // made again only after it failed.
    const std::vector<Nativ::Programm>& Programme();

    Orte orte_;
    std::mutex pfadSperre_;
    std::unordered_map<std::string, std::vector<std::string>, Text::HashOhneFall, Text::GleichOhneFallVgl> pfade_;
    std::once_flag programmeEinmal_;
    std::vector<Nativ::Programm> programme_;
    std::once_flag herstellerEinmal_;
    MengeOhneFall hersteller_;
    std::once_flag systemEinmal_;
    std::unordered_set<std::string> system_;
};

} // namespace Sortello::Kern::Plattform
