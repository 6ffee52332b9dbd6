/*
 * Implements the duplicate-test helpers: a file-system view whose Info answers from a per-path
 * table filled by Setze and otherwise asks the real Linux view, builders for finds from real files
 * or from bare fields, and seeded file content. A mutex guards the table so that Info and Setze
 * calls from different threads do not race on the map.
 */
#include "duplikate/DuplikateHilfen.h"

#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "gemeinsam/TestHilfen.h"

#include <stdexcept>

using namespace Sortello::Kern;
using Plattform::DateiInfo;

namespace SortelloTest {

std::vector<std::string> TestDateiSystem::Namen(const std::string&) const {
    // Any test path that lists a folder through this view fails loudly instead of getting an empty
    // listing.
    throw std::logic_error("not used by the duplicate search");
}

bool TestDateiSystem::Info(const std::string& pfad, DateiInfo& info) const {
    {
        // The lock lives in an inner block, so it is released before the slower disk query below.
        std::lock_guard lock(sperre_);
        if (auto it = fest_.find(pfad); it != fest_.end()) {
            info = it->second;
            return true;
        }
    }
    // Paths without an override get the facts of a fresh real view on each call.
    return Plattform::LinuxDateiSystem().Info(pfad, info);
}

void TestDateiSystem::Setze(const std::string& pfad, const DateiInfo& info) {
    std::lock_guard lock(sperre_);
    fest_[pfad] = info;
}

DateiInfo InfoVon(const std::string& pfad) {
    DateiInfo info;
    // Throwing here makes a test fail at setup rather than build a find from empty facts.
    if (!Plattform::LinuxDateiSystem().Info(pfad, info)) throw std::runtime_error("Info " + pfad);
    return info;
}

FundPtr FundVon(const std::string& pfad, const std::string& laufwerk) {
    auto f = Fund::Aus(pfad, InfoVon(pfad));
    f->Laufwerk = laufwerk;
    return f;
}

FundPtr NeuerFund(const std::string& pfad, const std::string& laufwerk, std::optional<std::string> cloud,
                  int64_t geaendert, std::optional<int64_t> hinzugefuegt, const std::string& ort) {
    auto f = std::make_shared<Sortello::Kern::Fund>();
    f->Pfad = pfad;
    f->Laufwerk = laufwerk;
    f->Cloud = std::move(cloud);
    f->Ort = ort;
    f->Geaendert = Zeit::AusSekunden(geaendert);
    if (hinzugefuegt) f->Hinzugefuegt = Zeit::AusSekunden(*hinzugefuegt);
    // Every bare find claims 1000 bytes, both as size and as what it frees.
    f->Groesse = f->Frei = 1000;
    return f;
}

std::string Inhalt(std::size_t laenge, unsigned seed) {
    std::string s(laenge, '\0');
    // Using seed + 1 keeps seed 0 from a zero state, which the shift-and-xor steps below would
    // never leave.
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (std::size_t i = 0; i < laenge; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Each byte is the low byte of the state after three shift-and-xor steps, so equal seeds
        // give equal content.
        s[i] = static_cast<char>(x);
    }
    return s;
}

} // namespace SortelloTest
