#pragma once
// Fakes of the drive list and the installed apps, and a search over a fake file system.
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Suche.h"
#include "gemeinsam/FakeDateiSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace SortelloTest {

class FakeLaufwerke : public Sortello::Kern::Plattform::ILaufwerke {
public:
    std::vector<Sortello::Kern::Plattform::Laufwerk> liste{
        {"/", "Dieser Mac", Sortello::Kern::Plattform::LaufwerkArt::Intern, false, "ext4", 0, 0}};
    std::vector<Sortello::Kern::Plattform::Laufwerk> Alle() override { return liste; }
    std::pair<int64_t, int64_t> Platz(const std::string&) override { return {0, 0}; }
    // Mount points of file systems: a path gets the deepest one it lies in (none when empty).
    std::vector<std::string> dateisysteme;
    std::optional<std::string> DateisystemVon(const std::string& pfad) override {
        std::optional<std::string> bester;
        for (const auto& d : dateisysteme)
            if (Sortello::Kern::Pfad::IstInnerhalb(pfad, d) && (!bester || d.size() > bester->size())) bester = d;
        return bester;
    }
};

class FakeApps : public Sortello::Kern::Plattform::IApps {
public:
    std::map<std::string, std::vector<std::string>> pfade;  // identifier -> app paths
    std::set<std::string> hersteller;                       // vendor prefixes ("com.foo")
    std::unordered_set<std::string> systemNamen;

    std::vector<std::string> Pfade(const std::string& kennung) override {
        auto it = pfade.find(kennung);
        return it == pfade.end() ? std::vector<std::string>{} : it->second;
    }
    std::optional<std::string> Name(const std::string& kennung) override {
        for (const auto& p : Pfade(kennung))
            if (p.size() > 4 && p.ends_with(".app")) return p.substr(p.rfind('/') + 1, p.size() - p.rfind('/') - 5);
        return std::nullopt;
    }
    bool HerstellerInstalliert(const std::string& kennung) override {
        auto zweiter = kennung.find('.', kennung.find('.') + 1);
        return hersteller.count(kennung.substr(0, zweiter)) > 0;
    }
    const std::unordered_set<std::string>& SystemNamen() override { return systemNamen; }
};

// The services a search needs; the Trash and the access service are never asked.
struct Testumgebung {
    std::shared_ptr<Sortello::Kern::Plattform::IDateiSystem> dateien;
    std::shared_ptr<FakeLaufwerke> laufwerke = std::make_shared<FakeLaufwerke>();
    std::shared_ptr<FakeApps> apps = std::make_shared<FakeApps>();

    Sortello::Kern::Plattform::Umgebung Umgebung(const std::string& heim) const {
        return {dateien, nullptr, laufwerke, apps, nullptr, heim};
    }
};

// A test whose searches look at an in-memory file system.
class MitFakeDateien : public ::testing::Test {
protected:
    std::shared_ptr<Gemeinsam::FakeDateiSystem> fs = std::make_shared<Gemeinsam::FakeDateiSystem>();
    Testumgebung umgebung{fs};
};

} // namespace SortelloTest
