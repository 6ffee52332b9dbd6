#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Fortschritt.h"
#include "Sortello.Kern/Suchergebnis.h"

#include <gtest/gtest.h>

#include <locale>

using namespace Sortello::Kern;

namespace {
FundPtr Datei(std::string laufwerk, int64_t frei) {
    auto f = std::make_shared<Fund>();
    f->Pfad = "/x/" + std::to_string(frei);
    f->Laufwerk = std::move(laufwerk);
    f->Frei = frei;
    return f;
}
} // namespace

TEST(Fund, ZuletztNimmtDasSpaetereDatum) {
    Fund f;
    EXPECT_EQ(f.Anzahl, 1);
    f.Geaendert = Zeit::AusSekunden(1000);
    EXPECT_EQ(f.Zuletzt(), f.Geaendert);
    f.Hinzugefuegt = Zeit::AusSekunden(1000);
    EXPECT_EQ(f.Zuletzt(), f.Geaendert);
    f.Hinzugefuegt = Zeit::AusSekunden(999);
    EXPECT_EQ(f.Zuletzt(), f.Geaendert);
    f.Hinzugefuegt = Zeit::AusSekunden(1001);
    EXPECT_EQ(f.Zuletzt(), Zeit::AusSekunden(1001));
}

// What the proposed copies free: the copy that stays is the proposal's, not the one that
// frees most. Per drive one copy stays, so copies alone on their drive are never counted.
TEST(DuplikatGruppe, MoeglichIstWasDerVorschlagFreigibt) {
    DuplikatGruppe leer;
    EXPECT_EQ(leer.Moeglich(), 0);
    DuplikatGruppe zwei;
    zwei.Dateien = {Datei("/", 10), Datei("/media/x", 10)};
    EXPECT_EQ(zwei.Moeglich(), 0);
    DuplikatGruppe drei;
    drei.Dateien = {Datei("/", 5), Datei("/", 7), Datei("/", 8)};
    drei.Vorschlag = {{"/x/7", "neuere Kopie"}, {"/x/8", "liegt in Downloads"}};
    EXPECT_EQ(drei.Moeglich(), 15);
    // The copy that stays is a clone (frees 0 by itself): the two plain copies still go.
    DuplikatGruppe klon;
    klon.Dateien = {Datei("/", 0), Datei("/", 7), Datei("/", 8)};
    klon.Vorschlag = {{"/x/7", "neuere Kopie"}, {"/x/8", "liegt in Downloads"}};
    EXPECT_EQ(klon.Moeglich(), 15);
}

TEST(Suchergebnis, NeuIstLeer) {
    Suchergebnis s;
    EXPECT_TRUE(s.Duplikate.empty() && s.Gross.empty() && s.Downloads.empty() && s.Installer.empty() &&
                s.CachesUndReste.empty() && s.OhneZugriff.empty() && s.Hinweise.empty() && s.Wurzeln.empty());
    EXPECT_EQ(s.Dateien + s.Bytes + s.NurOnline + s.Hardlinks + s.PapierkorbBytes, 0);
    EXPECT_EQ(s.Entwicklungsordner + s.NeuereBackups + s.KlonGruppen, 0);
    EXPECT_FALSE(s.Abgebrochen);
    EXPECT_EQ(s.Dauer.count(), 0);
}

TEST(Fortschritt, TextUndGleichheit) {
    Fortschritt a{"Dateien anschauen", 3, 400, std::string("/h"), std::nullopt};
    EXPECT_EQ(a.Text(), "Fortschritt { Phase = Dateien anschauen, Dateien = 3, Bytes = 400, Ort = /h, Anteil =  }");
    Fortschritt b = a;
    EXPECT_EQ(a, b);
    b.Anteil = 0.5;
    EXPECT_NE(a, b);
}

namespace {
// A locale that writes "," before the fraction and groups thousands with ".".
struct Komma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST(Fortschritt, AnteilInEinerFestenForm) {
    const std::locale vorher = std::locale::global(std::locale(std::locale::classic(), new Komma));
    struct Fall {
        double anteil;
        const char* text;
    } faelle[] = {
        {0.123456789, "0.123456789"}, // not cut to six digits
        {0.5, "0.5"},
        {1.0, "1"},
        {0.0, "0"},
        {1234.5, "1234.5"},           // no grouping either
        {1e-9, "1e-09"},
    };
    for (auto f : faelle) {
        Fortschritt p{"Duplikate vergleichen", 1, 2, std::nullopt, f.anteil};
        EXPECT_EQ(p.Text(),
                  "Fortschritt { Phase = Duplikate vergleichen, Dateien = 1, Bytes = 2, Ort = , Anteil = " +
                      std::string(f.text) + " }");
    }
    std::locale::global(vorher);
}
