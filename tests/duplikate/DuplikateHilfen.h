#pragma once
// Test helpers of the duplicate suites: the real file-system view, whose answers can be
// overridden per path (what Linux cannot produce, or a file that changed after its check),
// and finds made from real files.
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/Dienste.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace SortelloTest {

class TestDateiSystem : public Sortello::Kern::Plattform::IDateiSystem {
public:
    std::vector<std::string> Namen(const std::string& ordner) const override;
    bool Info(const std::string& pfad, Sortello::Kern::Plattform::DateiInfo& info) const override;
    bool IstPaket(const std::string&, const std::string&) const override { return false; }
    bool HatAttribut(const std::string&, const std::string&) const override { return false; }

    // From now on Info answers this for the path instead of asking the disk.
    void Setze(const std::string& pfad, const Sortello::Kern::Plattform::DateiInfo& info);

private:
    mutable std::mutex sperre_;
    std::map<std::string, Sortello::Kern::Plattform::DateiInfo> fest_;
};

// The facts of a real item as the walk records them.
Sortello::Kern::Plattform::DateiInfo InfoVon(const std::string& pfad);

// A find for a real file; Laufwerk "/" unless given.
Sortello::Kern::FundPtr FundVon(const std::string& pfad, const std::string& laufwerk = "/");

// A find made only of the fields the proposal reads.
Sortello::Kern::FundPtr NeuerFund(const std::string& pfad, const std::string& laufwerk = "/",
                                  std::optional<std::string> cloud = std::nullopt, int64_t geaendert = 1'000'000,
                                  std::optional<int64_t> hinzugefuegt = std::nullopt, const std::string& ort = "");

// Writes the file through to the disk, so that it has its place there, and when asked lets
// it go from memory where the file system can (the next read then waits for the drive). A
// file that is gone is left as it is.
void AufDiePlatte(const std::string& pfad, bool ausDemSpeicher);

// Content of the given length, deterministic for the seed.
std::string Inhalt(std::size_t laenge, unsigned seed);

} // namespace SortelloTest
