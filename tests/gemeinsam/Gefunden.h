#pragma once
// A find of a real item as the walk records it, for tests and benchmarks: the item's facts
// and those of the folder holding it, on the root drive "/".
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"

#include <stdexcept>
#include <string>

namespace SortelloTest {

inline Sortello::Kern::FundPtr Gefunden(const Sortello::Kern::Plattform::LinuxDateiSystem& ds, const std::string& pfad) {
    namespace Pl = Sortello::Kern::Plattform;
    Pl::DateiInfo info, eltern;
    if (ds.Erreichen(pfad, info, eltern) != Pl::IDateiSystem::Weg::Erreicht) throw std::runtime_error("fehlt: " + pfad);
    auto f = Sortello::Kern::Fund::Aus(pfad, info);
    f->Laufwerk = "/";
    f->ElternGeraet = eltern.Geraet;
    f->ElternInode = eltern.Inode;
    return f;
}

} // namespace SortelloTest
