// The walk of one root: the traversal is Gang's; what is done with each entry is decided here.
#include "Sortello.Kern/Bereich.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Gang.h"
#include "Sortello.Kern/Geduld.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Nativ.h"
#include "Sortello.Kern/Suche.h"

#include <algorithm>
#include <string_view>

namespace Sortello::Kern {

using Plattform::DateiArt;
using Plattform::DateiInfo;

namespace {
// Below this a find frees too little to be offered for its size alone.
constexpr int64_t kWenigFrei = 65'536;
} // namespace

// Which folders the walk enters, which files it counts, and which it keeps as finds in which
// of the result's lists.
class Suche::Entscheider final : public Gang::Besucher {
public:
    Entscheider(Suche& suche, Gang& gang, const Wurzel& wurzel, const DateiInfo& wurzelInfo, Suchergebnis& ergebnis,
                std::vector<FundPtr>& kandidaten, const FortschrittsMelder& melder, std::stop_token stop)
        : suche_(suche),
          gang_(gang),
          stop_(std::move(stop)),
          regeln_(*suche.regeln_),
          dateien_(*suche.umgebung_.Dateien),
          wurzel_(wurzel),
          wurzelGeraet_(wurzelInfo.Geraet),
          ergebnis_(ergebnis),
          kandidaten_(kandidaten),
          melder_(melder),
          duplikateAb_(suche.einstellungen_.DuplikateAb),
          downloads_(Pfad::Verbinden(suche.umgebung_.Heim, "Downloads")),
          laufwerk_(wurzel.Laufwerk),
          teiltGeraet_(wurzelInfo.Geraet),
          teilt_(dateien_.KannTeilen(wurzel.Pfad)) {}

    // The root, the first folder to walk.
    std::unique_ptr<Gang::Stelle> Anfang(const DateiInfo& wurzelInfo) const {
        auto o = std::make_unique<Ordner>(wurzel_.Pfad, suche_.CloudVon(wurzel_.Pfad), wurzelInfo);
        o->istWurzel = true;
        return o;
    }

    bool EintraegeNoetig(const std::string& ordner, const std::vector<std::string>& namen) const override {
        return !regeln_.ProjektOrdner(ordner, namen);
    }

    void NichtLesbar(Gang::Stelle& ordner) override {
        suche_.ort_ = ordner.Pfad;
        ergebnis_.OhneZugriff.push_back(ordner.Pfad);
    }

    bool Betreten(Gang::Stelle& stelle, const std::vector<std::string>& namen) override;

    std::unique_ptr<Gang::Stelle> Eintrag(Gang::Stelle& ordner, const std::string& name, const std::string& pfad,
                                          const DateiInfo& info) override {
        if (info.Art == DateiArt::Ordner) return Unterordner(name, pfad, info);
        if (info.Art == DateiArt::Datei) Datei(ordner, name, pfad, info);  // links are never followed
        return nullptr;
    }

private:
    // A folder to walk, with what the finds in it carry of it.
    struct Ordner final : Gang::Stelle {
        Ordner(std::string pfad, std::optional<std::string> anbieter, const DateiInfo& info)
            : Stelle(std::move(pfad)), cloud(std::move(anbieter)), geraet(info.Geraet), inode(info.Inode) {}
        std::optional<std::string> cloud;
        int64_t geraet, inode;  // its identity, recorded with each find in it
        bool istWurzel = false;
    };

    std::unique_ptr<Gang::Stelle> Unterordner(const std::string& name, const std::string& pfad, const DateiInfo& info);
    void Datei(Gang::Stelle& ordner, const std::string& name, const std::string& pfad, const DateiInfo& info);
    DateiInfo MitKlon(Gang::Stelle& ordner, const std::string& name, const std::string& pfad, const DateiInfo& info);
    bool Teilt(const std::string& pfad, int64_t geraet);
    bool NurLesbar(const std::string& pfad, const DateiInfo& info);
    template <typename Antwort, typename Frage>
    Antwort MitGeduld(const std::string& pfad, Antwort ohneDeskriptor, Frage&& frage);
    FundPtr Behalten(const std::string& pfad, const DateiInfo& info);

    Suche& suche_;
    Gang& gang_;
    const std::stop_token stop_;
    const Schutzregeln& regeln_;
    const Plattform::IDateiSystem& dateien_;
    const Wurzel& wurzel_;
    const int64_t wurzelGeraet_;
    Suchergebnis& ergebnis_;
    std::vector<FundPtr>& kandidaten_;
    const FortschrittsMelder& melder_;
    const int64_t duplikateAb_;
    const std::string downloads_;
    const GeteilterText laufwerk_;
    // Whether files of the device met last can share blocks (clones): the root's, a subvolume's.
    int64_t teiltGeraet_;
    bool teilt_;

    // The folder whose turn it is, and what holds for every entry in it.
    const Ordner* ordner_ = nullptr;
    bool systemWurzel_ = false;
    bool dateienErlaubt_ = false;
    bool inDownloads_ = false;
    bool cloudOrtMoeglich_ = false;
    // Made for the folder's first find and shared by all of them.
    GeteilterText ortText_;
    bool ortGemacht_ = false;
};

bool Suche::Entscheider::Betreten(Gang::Stelle& stelle, const std::vector<std::string>& namen) {
    const auto& ordner = static_cast<const Ordner&>(stelle);
    suche_.ort_ = ordner.Pfad;
    if (regeln_.ProjektOrdner(ordner.Pfad, namen)) {
        ++ergebnis_.Entwicklungsordner;
        return false;
    }
    ordner_ = &ordner;
    systemWurzel_ = ordner.istWurzel && wurzel_.SystemLaufwerk;
    // A system drive's root holds no files of the user.
    dateienErlaubt_ = !systemWurzel_ && regeln_.DateienErlaubt(ordner.Pfad);
    inDownloads_ = Schutzregeln::IstUnter(ordner.Pfad, downloads_);
    // Known cloud places lie at most three levels below the home folder.
    const auto imHeim = regeln_.ImHeim(ordner.Pfad);
    cloudOrtMoeglich_ =
        !ordner.cloud && imHeim && (imHeim->empty() || std::count(imHeim->begin(), imHeim->end(), '/') < 2);
    ortText_ = GeteilterText();
    ortGemacht_ = false;
    return true;
}

std::unique_ptr<Gang::Stelle> Suche::Entscheider::Unterordner(const std::string& name, const std::string& pfad,
                                                               const DateiInfo& info) {
    // Another drive is mounted there. A folder of another device that is no mount root (a
    // btrfs subvolume) belongs to the folder that holds it; where the system does not tell
    // mount roots, another device counts as another drive.
    if (info.IstMountWurzel) return nullptr;
    if (!info.MountWurzelBekannt && wurzelGeraet_ != 0 && info.Geraet != wurzelGeraet_) return nullptr;
    // A subvolume made read-only (a read-only snapshot) is left out as a read-only drive is:
    // nothing in it can be moved. Asked only where the device changes.
    if (info.Geraet != ordner_->geraet && NurLesbar(pfad, info)) return nullptr;
    if (info.NurOnline) {
        ++ergebnis_.NurOnline;
        return nullptr;
    }
    const bool istPaket = name.find('.') != std::string::npos && name.front() != '.' && dateien_.IstPaket(pfad, name);
    if (regeln_.OrdnerSperre(pfad, name, istPaket, systemWurzel_)) return nullptr;
    // A protected place met under another spelling is judged as that place.
    std::string unterOrdner = pfad;
    if (info.Inode != 0) {
        if (auto ort = regeln_.BekannterOrt(info.Geraet, info.Inode); ort && *ort != pfad) {
            if (regeln_.OrdnerSperre(*ort, Pfad::Name(*ort), istPaket, false)) return nullptr;
            unterOrdner = std::move(*ort);
        }
        if (!suche_.gesehen_.ordner.Dazu(info.Geraet, info.Inode)) return nullptr;
    }
    std::optional<std::string> cloud = ordner_->cloud;
    if (!cloud && cloudOrtMoeglich_) cloud = suche_.BekannterCloudOrt(unterOrdner);
    if (!cloud && dateien_.HatAttribut(unterOrdner, DateiAnbieterAttribut)) cloud = suche_.CloudName(unterOrdner);
    return std::make_unique<Ordner>(std::move(unterOrdner), std::move(cloud), info);
}

void Suche::Entscheider::Datei(Gang::Stelle& ordner, const std::string& name, const std::string& pfad,
                               const DateiInfo& info) {
    ++suche_.dateien_;
    if (info.NurOnline) {
        ++ergebnis_.NurOnline;
        return;
    }
    suche_.bytes_ += info.Groesse;
    if (!dateienErlaubt_ || name.front() == '.') return;
    if (info.Links >= 2) {
        ++ergebnis_.Hardlinks;
        return;
    }
    const auto punkt = name.rfind('.');
    const bool istInstaller = punkt != std::string::npos && IstInstallerEndung(std::string_view(name).substr(punkt));
    const bool istKandidat = info.Groesse >= duplikateAb_;
    const bool istGross = info.Groesse >= GrossStufen.front();
    if (!(istKandidat || istGross || inDownloads_ || istInstaller)) {
        suche_.Schritt(melder_);
        return;
    }
    if (info.Inode != 0 && !suche_.gesehen_.paare.Dazu(info.Geraet, info.Inode)) return;

    // Whether it shares its blocks (a clone) is asked at the walk only of what may land in a
    // list beside the duplicates, where the file system can share blocks; a duplicate candidate
    // is asked once it is in a group of equal content. Elsewhere the walk costs nothing more.
    const bool inListe = istGross || inDownloads_ || istInstaller;
    FundPtr f = Behalten(pfad, inListe && Teilt(pfad, info.Geraet) ? MitKlon(ordner, name, pfad, info) : info);
    if (istKandidat) kandidaten_.push_back(f);
    if (!inListe) {
        suche_.Schritt(melder_);
        return;
    }
    // What frees next to nothing though its size says more (a clone, a file of holes) is no
    // large file; a download or an installer stays out only as a clone that frees next to
    // nothing, and is otherwise offered for what moving it frees, however little. Either may
    // still be compared as a duplicate.
    const bool wenig = f->Frei < kWenigFrei;
    if (istGross && !wenig) ergebnis_.Gross.push_back(f);
    if (!(f->IstKlon && wenig)) {
        if (inDownloads_)
            ergebnis_.Downloads.push_back(f);
        else if (istInstaller)
            ergebnis_.Installer.push_back(f);
    }
    suche_.Schritt(melder_);
}

bool Suche::Entscheider::Teilt(const std::string& pfad, int64_t geraet) {
    if (geraet != teiltGeraet_) {
        teiltGeraet_ = geraet;
        teilt_ = dateien_.KannTeilen(pfad);
    }
    return teilt_;
}

// frage() until it finds a descriptor. No descriptor free says nothing about the entry: the
// walk gives back what it holds and asks again, then after pauses while its patience lasts;
// still none ends the walk with the error, never with a wrong answer.
template <typename Antwort, typename Frage>
Antwort Suche::Entscheider::MitGeduld(const std::string& pfad, Antwort ohneDeskriptor, Frage&& frage) {
    Antwort antwort = frage();
    if (antwort == ohneDeskriptor) {
        gang_.Entlasten();
        Geduld geduld(gang_.Geduldsmasse());
        do antwort = frage();
        while (antwort == ohneDeskriptor && geduld.Warten(stop_));
    }
    if (antwort == ohneDeskriptor) WirfErrno(EMFILE, pfad);
    return antwort;
}

// Whether the folder is a read-only subvolume.
bool Suche::Entscheider::NurLesbar(const std::string& pfad, const DateiInfo& info) {
    using Plattform::Nativ::Schreibschutz;
    return MitGeduld(pfad, Schreibschutz::OhneDeskriptor, [&] {
               return Plattform::Nativ::NurLesbaresUntervolumen(pfad, info.Geraet, info.Inode);
           }) == Schreibschutz::Ja;
}

// The facts with what the file shares, asked relative to its open folder.
DateiInfo Suche::Entscheider::MitKlon(Gang::Stelle& ordner, const std::string& name, const std::string& pfad,
                                      const DateiInfo& info) {
    static const Plattform::IDateiSystem::Griff ohne;
    const Plattform::IDateiSystem::Griff& griff = ordner.Griff() ? *ordner.Griff() : ohne;
    DateiInfo fakten;
    const auto antwort = MitGeduld(pfad, Plattform::Klonantwort::OhneDeskriptor, [&] {
        fakten = info;
        return dateien_.KlonIn(griff, name, pfad, fakten);
    });
    return antwort == Plattform::Klonantwort::Beantwortet ? fakten : info;
}

FundPtr Suche::Entscheider::Behalten(const std::string& pfad, const DateiInfo& info) {
    if (!ortGemacht_) {
        ortText_ = suche_.OrtText(wurzel_, ordner_->Pfad);
        ortGemacht_ = true;
    }
    auto fund = Fund::Aus(pfad, info);
    fund->ElternGeraet = ordner_->geraet;
    fund->ElternInode = ordner_->inode;
    fund->Cloud = ordner_->cloud;
    fund->Laufwerk = laufwerk_;
    fund->Ort = ortText_;
    return fund;
}

void Suche::Durchgehen(const Wurzel& wurzel, Suchergebnis& ergebnis, std::vector<FundPtr>& kandidaten,
                       const FortschrittsMelder& melder, std::stop_token stop) {
    const Plattform::IDateiSystem& dateien = *umgebung_.Dateien;
    DateiInfo wurzelInfo;
    if (!dateien.Info(wurzel.Pfad, wurzelInfo) || wurzelInfo.Art != DateiArt::Ordner) return;
    // A folder another root or spelling reached first is not walked again.
    if (wurzelInfo.Inode != 0 && !gesehen_.ordner.Dazu(wurzelInfo.Geraet, wurzelInfo.Inode)) return;
    Gang gang(dateien);
    Entscheider entscheider(*this, gang, wurzel, wurzelInfo, ergebnis, kandidaten, melder, stop);
    gang.Laufen(entscheider.Anfang(wurzelInfo), entscheider, stop);
}

} // namespace Sortello::Kern
