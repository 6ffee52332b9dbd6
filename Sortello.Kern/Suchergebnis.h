/*
 * Holds what one search found: groups of duplicates, separate FundPtr lists (Gross, Downloads,
 * Installer, CachesUndReste), text lists of paths without access, notes and roots, plus counters
 * and the run's duration. It is shared through SuchergebnisPtr.
 */
#pragma once
#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Fund.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sortello::Kern {

// Everything one search found, with its counters.
struct Suchergebnis {
    std::vector<DuplikatGruppePtr> Duplikate;
    std::vector<FundPtr> Gross;
    std::vector<FundPtr> Downloads;
    std::vector<FundPtr> Installer;
    std::vector<FundPtr> CachesUndReste;
    std::vector<std::string> OhneZugriff;
    std::vector<std::string> Hinweise;
    std::vector<std::string> Wurzeln;
    // Every counter starts at zero, so a default-built result reads as an empty search.
    int64_t Dateien = 0;
    int64_t Bytes = 0;
    int64_t NurOnline = 0;
    int64_t Hardlinks = 0;
    int64_t PapierkorbBytes = 0;
    int32_t Entwicklungsordner = 0;
    int32_t NeuereBackups = 0;
    int32_t KlonGruppen = 0;
    bool Abgebrochen = false;
    std::chrono::nanoseconds Dauer{0};
};

using SuchergebnisPtr = std::shared_ptr<Suchergebnis>;

} // namespace Sortello::Kern
