#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"

#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Plattform/Pakete.h"

namespace Sortello::Kern::Plattform {

std::vector<std::string> LinuxDateiSystem::Namen(const std::string& ordner) const { return Ordner::Namen(ordner); }

bool LinuxDateiSystem::Info(const std::string& pfad, DateiInfo& info) const { return Nativ::Info(pfad, info); }

bool LinuxDateiSystem::IstPaket(const std::string& pfad, const std::string& name) const {
    if (Pakete::IstPaketEndung(name)) return true;
    if (name.find('.') == std::string::npos || name.starts_with('.')) return false;
    try {
        return Nativ::IstPaket(pfad);
    } catch (...) {
        return false;
    }
}

bool LinuxDateiSystem::HatAttribut(const std::string& pfad, const std::string& attribut) const {
    return Nativ::HatAttribut(pfad, attribut);
}

} // namespace Sortello::Kern::Plattform
