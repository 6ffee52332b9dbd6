#pragma once
// A file-system view that hands every call on to another one (this machine's own unless one is
// given), with hooks for what a test or a benchmark wants to count, slow down or withhold.
// Header only: the benchmarks use it too.
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SortelloTest::Gemeinsam {

class Weiterleitend : public Sortello::Kern::Plattform::IDateiSystem {
public:
    using DateiInfo = Sortello::Kern::Plattform::DateiInfo;

    explicit Weiterleitend(std::shared_ptr<const IDateiSystem> ziel =
                               std::make_shared<const Sortello::Kern::Plattform::LinuxDateiSystem>())
        : ziel_(std::move(ziel)) {}

    // Called before a folder is listed (Namen, NamenIn) and before an item's facts are asked for
    // (Info, InfoIn), on whichever thread asks. Set them before the view is used.
    std::function<void(const std::string& ordner)> BeimListen;
    std::function<void(const std::string& pfad)> BeiInfo;
    // Answered by Kann instead of what the target can.
    std::optional<Faehigkeiten> AndereFaehigkeiten;

    std::vector<std::string> Namen(const std::string& ordner) const override {
        if (BeimListen) BeimListen(ordner);
        return ziel_->Namen(ordner);
    }
    bool Info(const std::string& pfad, DateiInfo& info) const override {
        if (BeiInfo) BeiInfo(pfad);
        return ziel_->Info(pfad, info);
    }
    bool IstPaket(const std::string& pfad, const std::string& name) const override {
        return ziel_->IstPaket(pfad, name);
    }
    bool HatAttribut(const std::string& pfad, const std::string& attribut) const override {
        return ziel_->HatAttribut(pfad, attribut);
    }
    GriffPtr OrdnerOeffnen(const Griff* eltern, const std::string& name, const std::string& pfad) const override {
        return ziel_->OrdnerOeffnen(eltern, name, pfad);
    }
    std::vector<std::string> NamenIn(const Griff& ordner, const std::string& pfad) const override {
        if (BeimListen) BeimListen(pfad);
        return ziel_->NamenIn(ordner, pfad);
    }
    bool InfoIn(const Griff& ordner, const std::string& name, const std::string& pfad,
                DateiInfo& info) const override {
        if (BeiInfo) BeiInfo(pfad);
        return ziel_->InfoIn(ordner, name, pfad, info);
    }
    Weg Erreichen(const std::string& pfad, DateiInfo& info, DateiInfo& eltern) const override {
        return ziel_->Erreichen(pfad, info, eltern);
    }
    std::optional<std::string> EchterPfad(const std::string& pfad) const override { return ziel_->EchterPfad(pfad); }
    bool KannTeilen(const std::string& pfad) const override { return ziel_->KannTeilen(pfad); }
    bool Klon(const std::string& pfad, DateiInfo& info) const override { return ziel_->Klon(pfad, info); }
    Sortello::Kern::Plattform::Klonantwort KlonIn(const Griff& ordner, const std::string& name,
                                                 const std::string& pfad, DateiInfo& info) const override {
        return ziel_->KlonIn(ordner, name, pfad, info);
    }
    bool KlonOffen(const std::string& pfad, int fd, DateiInfo& info,
                   Sortello::Kern::Plattform::Teilbild& bild) const override {
        return ziel_->KlonOffen(pfad, fd, info, bild);
    }
    Faehigkeiten Kann() const override { return AndereFaehigkeiten ? *AndereFaehigkeiten : ziel_->Kann(); }

private:
    std::shared_ptr<const IDateiSystem> ziel_;
};

} // namespace SortelloTest::Gemeinsam
