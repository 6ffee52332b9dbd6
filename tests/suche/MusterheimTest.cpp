// A search of the sample home finds what the sample plants and nothing it protects.
#include "suche/SucheHilfen.h"

#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Musterdaten.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Sortello::Kern;
namespace Muster = Sortello::Kern::Musterdaten;
using SortelloTest::TempOrdner;

// The sample home is built and searched once per suite, and every test reads that one shared
// result.
class Musterheim : public ::testing::Test {
protected:
    // Raw static pointers, because they are set in the static setup and freed in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        temp = new TempOrdner;
        heim = new std::string(*temp / "heim");
        // These variables are locals, set only for the duration of the setup, which is when the
        // search runs.
        SortelloTest::UmgebungsVariable home{"HOME", *heim};
        SortelloTest::UmgebungsVariable daten{"XDG_DATA_HOME", *temp / "daten"};
        Muster::Anlegen(*heim, false, 2026);
        SortelloTest::Testumgebung umgebung{std::make_shared<Plattform::LinuxDateiSystem>()};
        Suche suche(umgebung.Umgebung(*heim), Einstellungen{});
        suche.NurHeim = true;
        ergebnis = new SuchergebnisPtr(suche.Laufen({}, {}));
    }
    static void TearDownTestSuite() {
        // Freed in reverse order of creation.
        delete ergebnis;
        delete heim;
        delete temp;
    }
    static TempOrdner* temp;
    static std::string* heim;
    static SuchergebnisPtr* ergebnis;

    const Suchergebnis& E() const { return **ergebnis; }
    std::string H(std::string_view rel) const { return *heim + "/" + std::string(rel); }

    // Matches on the exact path.
    static bool In(const std::vector<FundPtr>& liste, const std::string& pfad) {
        return std::any_of(liste.begin(), liste.end(), [&](const FundPtr& f) { return f->Pfad == pfad; });
    }
    // Returns the first group holding the path, or nullptr.
    DuplikatGruppePtr GruppeVon(const std::string& pfad) const {
        for (const auto& g : E().Duplikate)
            if (In(g->Dateien, pfad)) return g;
        return nullptr;
    }
    // The offered folder of area 3 that holds the path, if any.
    FundPtr OrdnerVon(const std::string& pfad) const {
        for (const auto& f : E().CachesUndReste)
            if (Pfad::IstInnerhalb(pfad, f->Pfad)) return f;
        return nullptr;
    }
    bool IrgendwoGefunden(const std::string& pfad) const {
        // A path counts as found if it appears in any of the five places.
        return In(E().Gross, pfad) || In(E().Downloads, pfad) || In(E().Installer, pfad) || GruppeVon(pfad) ||
               OrdnerVon(pfad);
    }
};

TempOrdner* Musterheim::temp = nullptr;
std::string* Musterheim::heim = nullptr;
SuchergebnisPtr* Musterheim::ergebnis = nullptr;

TEST_F(Musterheim, FindetJedeGepflanzteZeile) {
    EXPECT_FALSE(E().Abgebrochen);
    for (const auto& z : Muster::Zeilen) {
        // Only rows that expect an offer are checked; rows marked NurGross are skipped.
        if (z.NurGross || !z.Angebot) continue;
        const std::string p = H(z.Pfad);
        SCOPED_TRACE(std::string(z.Pfad));
        switch (*z.Angebot) {
        case Bereich::Duplikate: EXPECT_TRUE(GruppeVon(p)); break;
        case Bereich::GrossUndAlt: EXPECT_TRUE(In(E().Gross, p)); break;
        // A download may be offered as an installer instead.
        case Bereich::Downloads: EXPECT_TRUE(In(E().Downloads, p) || In(E().Installer, p)); break;
        case Bereich::CachesUndReste: EXPECT_TRUE(OrdnerVon(p)); break;
        }
    }
}

TEST_F(Musterheim, FindetNichtsGeschuetztes) {
    for (const auto& z : Muster::Zeilen) {
        // Only rows whose expectation starts with NieAngeboten are checked.
        if (z.NurGross || !z.Erwartung.starts_with(Muster::NieAngeboten)) continue;
        EXPECT_FALSE(IrgendwoGefunden(H(z.Pfad))) << z.Pfad;
    }
    EXPECT_FALSE(IrgendwoGefunden(H(Muster::HardlinkPfad)));
    EXPECT_FALSE(IrgendwoGefunden(H(Muster::VerknuepfungPfad)));
    EXPECT_EQ(E().Hardlinks, 2);
    EXPECT_EQ(E().Entwicklungsordner, 1);
    // Rows 7 and 8 differ only in the middle: no group.
    EXPECT_FALSE(GruppeVon(H("Documents/Bericht Version A.pdf")));
    EXPECT_FALSE(GruppeVon(H("Documents/Bericht Version B.pdf")));
}

TEST_F(Musterheim, DuplikateMitIhrenGruenden) {
    ASSERT_EQ(E().Duplikate.size(), 2u);
    auto a = GruppeVon(H("Documents/Projekte/Offerte Muster AG.pdf"));
    ASSERT_TRUE(a);
    // Four files, but the map below names three of them, each with its reason.
    EXPECT_EQ(a->Dateien.size(), 4u);
    EXPECT_EQ(a->Vorschlag.Karte(),
              (std::map<std::string, std::string>{
                  {H("Documents/Projekte/Offerte Muster AG.pdf"), "gleiche Datei liegt in OneDrive"},
                  {H("Downloads/Offerte Muster AG.pdf"), "liegt in Downloads"},
                  {H("Documents/Projekte/Offerte Muster AG Kopie.pdf"), "«Kopie» im Namen"}}));
    auto b = GruppeVon(H("Desktop/Strand.jpg"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Vorschlag.Karte(), (std::map<std::string, std::string>{{H("Desktop/Strand.jpg"), "neuere Kopie"}}));
}

TEST_F(Musterheim, CachesResteUndBackup) {
    std::vector<std::pair<std::string, std::string>> angebote;
    // Category and name of each offer, in result order.
    for (const auto& f : E().CachesUndReste) angebote.emplace_back(*f->Kategorie, *f->Name);
    EXPECT_EQ(angebote, (std::vector<std::pair<std::string, std::string>>{
                            {"App-Caches", "ch.musterfirma.browser"},
                            {"App-Caches", "Musterchat · Cache"},
                            {"Protokolle", "Musterprogramm"},
                            {"Reste entfernter Programme", "ch.musterfirma.notizen"},
                            {"Alte iPhone-Backups", "iPhone von Muster"}}));
    // The backup is expected last.
    const auto& backup = *E().CachesUndReste.back();
    // The reason carries the last backup's date, formatted by Format::Datum.
    EXPECT_EQ(backup.Grund, "letzte Sicherung " + Format::Datum(Zeit::AusUtc(2024, 3, 2, 18, 12, 0)));
    EXPECT_EQ(backup.Pfad, H(Muster::BackupOrdner));
    EXPECT_EQ(E().CachesUndReste[0]->Grund, "Programm nicht mehr installiert");
}

} // namespace
