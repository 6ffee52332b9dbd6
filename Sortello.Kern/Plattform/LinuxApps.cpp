/*
 * Answers application questions from one lazy scan of the application folders and gathers the base
 * names of system programs and framework contents. Programme, the vendor set and the system names
 * are each built under their own once_flag, so concurrent first calls wait for one build. Pfade
 * and HerstellerInstalliert both read the shared scan from Programme. Pfade also keeps each answer
 * in a case-insensitive map under pfadSperre_.
 */
#include "Sortello.Kern/Plattform/LinuxApps.h"

#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Ordner.h"

#include <sys/stat.h>

namespace Sortello::Kern::Plattform {

namespace {

// One collecting step: every entry of the folder, by its name without extension. With
// nurPakete only ".app", ".xpc", ".framework" and ".bundle" entries count. A folder that
// cannot be read ends the step quietly.
void Aus(const std::string& ordner, bool nurPakete, std::unordered_set<std::string>& menge) {
    std::vector<std::string> namen;
    try {
        namen = Ordner::Namen(ordner, true);
    } catch (const ZugriffVerweigert&) {
        return;
    } catch (const DateiFehlt&) {
        return;
    } catch (const IoFehler&) {
        return;
    }
    for (auto& name : namen) {
        // The last dot splits: "Foo.bar.app" gives the extension ".app" and adds "Foo.bar".
        size_t k = name.rfind('.');
        // A name without a dot is added whole, even when only packages count.
        if (k == std::string::npos) {
            menge.insert(std::move(name));
            continue;
        }
        std::string_view endung = std::string_view(name).substr(k);
        if (nurPakete && endung != ".app" && endung != ".xpc" && endung != ".framework" && endung != ".bundle") continue;
        // A name that is all extension (".hidden") leaves nothing to add.
        if (k > 0) menge.insert(name.substr(0, k));
    }
}

bool IstOrdner(const std::string& pfad) {
    struct stat st;
    // stat follows links, so a link to a folder also counts as one.
    return ::stat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

LinuxApps::Orte LinuxApps::Orte::DiesesComputers() {
    return {Nativ::ProgrammOrdner(),
            {"/usr/libexec", "/usr/sbin", "/usr/bin", "/bin", "/sbin", "/System/Library/CoreServices",
             "/System/Applications", "/System/Applications/Utilities"},
            {"/System/Library/Frameworks", "/System/Library/PrivateFrameworks"}};
}

LinuxApps::LinuxApps() : LinuxApps(Orte::DiesesComputers()) {}

LinuxApps::LinuxApps(Orte orte) : orte_(std::move(orte)) {}

const std::vector<Nativ::Programm>& LinuxApps::Programme() {
    // If the scan throws, call_once leaves the flag unset, so the next call scans again.
    std::call_once(programmeEinmal_, [this] { programme_ = Nativ::Programme(orte_.Programme); });
    return programme_;
}

std::vector<std::string> LinuxApps::Pfade(const std::string& kennung) {
    std::lock_guard g(pfadSperre_);
    // The lock is held through the scan as well, so a second caller with a new identifier waits; a
    // hit returns a copy of the kept vector.
    if (auto it = pfade_.find(kennung); it != pfade_.end()) return it->second;
    std::vector<std::string> pfade;
    try {
        // An empty identifier matches nothing, and its empty answer is kept like any other.
        for (const auto& p : Programme())
            if (!kennung.empty() && Text::GleichOhneFall(p.Kennung, kennung)) pfade.push_back(p.Pfad);
    } catch (...) {
        // Any failure yields the single path "?", and that answer is kept too.
        pfade = {"?"};
    }
    pfade_.emplace(kennung, pfade);
    return pfade;
}

std::optional<std::string> LinuxApps::Name(const std::string& kennung) {
    for (const auto& p : Pfade(kennung)) {
        // "?" and non-bundle paths are passed over, so a failed scan gives nullopt.
        if (!Text::EndetOhneFall(p, ".app")) continue;
        std::string_view name = Pfad::Name(p);
        // The suffix test ignores case, so "Mail.APP" also loses its last four characters.
        return std::string(name.substr(0, name.size() - 4));
    }
    return std::nullopt;
}

std::string LinuxApps::Hersteller(const std::string& kennung) {
    size_t erster = kennung.find('.');
    if (erster == std::string::npos) return kennung;
    size_t zweiter = kennung.find('.', erster + 1);
    // "com.apple.Safari": erster 3, zweiter 9, giving "com.apple"; for "com.apple" zweiter is npos
    // and the whole identifier returns.
    return kennung.substr(0, zweiter);
}

bool LinuxApps::HerstellerInstalliert(const std::string& kennung) {
    std::call_once(herstellerEinmal_, [this] {
        try {
            for (const auto& p : Programme()) hersteller_.insert(Hersteller(p.Kennung));
        } catch (...) {
            hersteller_.insert("*");
        }
    });
    return hersteller_.count("*") > 0 || hersteller_.count(Hersteller(kennung)) > 0;
}

std::unordered_set<std::string> LinuxApps::SystemNamenAus(const Orte& orte) {
    // Subfolders looked into inside each ".framework" bundle, both directly and under Versions/A.
    static constexpr const char* kOrte[] = {"Resources",          "Support",           "XPCServices",
                                            "Versions/A/Resources", "Versions/A/Support", "Versions/A/XPCServices"};
    std::unordered_set<std::string> menge;
    for (const auto& o : orte.System) Aus(o, false, menge);
    for (const auto& fw : orte.Frameworks) {
        // The frameworks folder itself counts only with package extensions.
        Aus(fw, true, menge);
        std::vector<Ordner::Eintrag> eintraege;
        try {
            eintraege = Ordner::Eintraege(fw, true);
        } catch (const ZugriffVerweigert&) {
            continue;
        } catch (const DateiFehlt&) {
            continue;
        } catch (const IoFehler&) {
            continue;
        }
        for (const auto& e : eintraege) {
            // Only folders ending in ".framework", in any case, are searched deeper.
            if (!e.IstOrdner || !Text::EndetOhneFall(e.Name, ".framework")) continue;
            for (const char* ort : kOrte) {
                std::string p = Pfad::Verbinden(Pfad::Verbinden(fw, e.Name), ort);
                // Missing subfolders are skipped here, so Aus is not asked to read them.
                if (IstOrdner(p)) Aus(p, true, menge);
            }
        }
    }
    return menge;
}

const std::unordered_set<std::string>& LinuxApps::SystemNamen() {
    std::call_once(systemEinmal_, [this] { system_ = SystemNamenAus(orte_); });
    return system_;
}

} // namespace Sortello::Kern::Plattform
