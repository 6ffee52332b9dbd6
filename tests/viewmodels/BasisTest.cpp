// The observable base and the command type.
#include "viewmodels/VmHilfen.h"

#include "FlinkwerkSortello/viewmodels/Befehl.h"
#include "FlinkwerkSortello/viewmodels/BereichVm.h"
#include "Sortello.Kern/Fehler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Sortello::App::Modelle;
using namespace SortelloTest;

namespace {

// Counts a property's own signal and the generic one.
struct Zaehler {
    // eigen counts AktivGeaendert; namen collects each name sent by the generic signal.
    int eigen = 0;
    std::vector<QString> namen;
};

// Both connections use b as context, so they end when b is destroyed.
void Verbinden(BereichVm& b, Zaehler& z) {
    QObject::connect(&b, &BereichVm::AktivGeaendert, &b, [&z] { ++z.eigen; });
    QObject::connect(&b, &Beobachtbar::EigenschaftGeaendert, &b, [&z](const QString& n) { z.namen.push_back(n); });
}

} // namespace

// NaN to NaN and 0.0 to -0.0 are expected to count as unchanged. Only a real change returns true
// and sends both signals.
TEST(Beobachtbar, GleichheitJeWerttyp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fall {
        double alt, neu;
        bool geaendert;
    };
    for (const auto& f : std::vector<Fall>{{nan, nan, false}, {0.0, -0.0, false}, {1.0, 1.0, false}, {nan, 1.0, true},
                                           {1.0, nan, true}, {1.0, 2.0, true}}) {
        SCOPED_TRACE(std::to_string(f.alt) + " -> " + std::to_string(f.neu));
        BereichVm b(0, "1", "t", "e");
        Zaehler z;
        Verbinden(b, z);
        double feld = f.alt;
        // The name passed to Setze picks the property signal: "Aktiv" fires AktivGeaendert, even
        // though feld is a local variable.
        EXPECT_EQ(b.Setze(feld, f.neu, "Aktiv"), f.geaendert);
        EXPECT_EQ(z.eigen, f.geaendert ? 1 : 0);
        EXPECT_EQ(z.namen.size(), f.geaendert ? 1u : 0u);
    }
    BereichVm b(0, "1", "t", "e");
    Zaehler z;
    Verbinden(b, z);
    // Empty to false changes, false to false does not, and false back to empty changes again.
    std::optional<bool> flag;
    EXPECT_TRUE(b.Setze(flag, std::optional<bool>(false), "Aktiv"));
    EXPECT_FALSE(b.Setze(flag, std::optional<bool>(false), "Aktiv"));
    EXPECT_TRUE(b.Setze(flag, std::optional<bool>(), "Aktiv"));
    QString text = QStringLiteral("a");
    // Text is compared by content, not by how it was built, and is case-sensitive.
    EXPECT_FALSE(b.Setze(text, QString::fromUtf8("a"), "Aktiv"));
    EXPECT_TRUE(b.Setze(text, QStringLiteral("A"), "Aktiv"));
    // Three changes: two from the optional and one from the text.
    EXPECT_EQ(z.eigen, 3);
    EXPECT_EQ(z.namen, (std::vector<QString>(3, QStringLiteral("Aktiv"))));
}

TEST(Beobachtbar, GeaendertSendetDasEigeneSignalUndDasAllgemeine) {
    BereichVm b(0, "1", "t", "e");
    int betrag = 0, aktiv = 0;
    std::vector<QString> namen;
    QObject::connect(&b, &BereichVm::BetragGeaendert, &b, [&] { ++betrag; });
    QObject::connect(&b, &BereichVm::AktivGeaendert, &b, [&] { ++aktiv; });
    QObject::connect(&b, &Beobachtbar::EigenschaftGeaendert, &b, [&](const QString& n) { namen.push_back(n); });
    // The second call sets the same value and sends nothing. Geaendert sends both signals without
    // comparing, so betrag ends at 2.
    b.SetzeBetrag(QStringLiteral("5 MB"));
    b.SetzeBetrag(QStringLiteral("5 MB"));
    b.Geaendert("Betrag");
    EXPECT_EQ(betrag, 2);
    EXPECT_EQ(aktiv, 0);
    EXPECT_EQ(namen, (std::vector<QString>(2, QStringLiteral("Betrag"))));
}

// The predicate is asked again on every call, and Ausfuehren skips the action while it is false.
TEST(Befehl, PraedikatWirdJedesMalGefragtUndVonAusfuehrenBeachtet) {
    int laeufe = 0;
    bool erlaubt = false;
    std::unique_ptr<Befehl> ohne(Befehl::Sync([&] { ++laeufe; }));
    std::unique_ptr<Befehl> mit(Befehl::Sync([&] { ++laeufe; }, [&] { return erlaubt; }));
    EXPECT_TRUE(ohne->KannAusfuehren());
    EXPECT_FALSE(mit->KannAusfuehren());
    mit->Ausfuehren();
    EXPECT_EQ(laeufe, 0);
    erlaubt = true;
    EXPECT_TRUE(mit->KannAusfuehren());
    mit->Ausfuehren();
    ohne->Ausfuehren();
    EXPECT_EQ(laeufe, 2);
    int neu = 0;
    QObject::connect(mit.get(), &Befehl::KannAusfuehrenGeaendert, mit.get(), [&] { ++neu; });
    // NeuPruefen sends KannAusfuehrenGeaendert once.
    mit->NeuPruefen();
    EXPECT_EQ(neu, 1);

    QVariant gesehen;
    std::unique_ptr<Befehl> parameter(Befehl::MitParameter([&](const QVariant& v) { gesehen = v; }));
    parameter->Ausfuehren(QVariant(42));
    EXPECT_EQ(gesehen.toInt(), 42);
}

TEST(Befehl, FehlerWerdenProtokolliertUndGemeldetNieGeworfen) {
    std::vector<std::string> gemeldet;
    Befehl::BeiFehler = [&](const std::exception& e) { gemeldet.push_back(e.what()); };
    Befehl::Abschluss spaeter;
    // Every failure goes to BeiFehler as its what() text instead of escaping.
    std::unique_ptr<Befehl> sofort(Befehl::Sync([] { throw Sortello::Kern::IoFehler("Platte weg"); }));
    // The async action keeps its completion callback and fails only when the test calls it.
    std::unique_ptr<Befehl> async(Befehl::Async([&](Befehl::Abschluss f) { spaeter = std::move(f); }));
    // A thrown value that is not a std::exception is reported as "Unbekannter Fehler".
    std::unique_ptr<Befehl> fremd(Befehl::Sync([] { throw 7; }));
    std::unique_ptr<Befehl> praedikat(Befehl::Sync([] {}, []() -> bool { throw std::runtime_error("Frage kaputt"); }));

    EXPECT_NO_THROW(sofort->Ausfuehren());
    EXPECT_NO_THROW(async->Ausfuehren());
    // Only the synchronous failure has been reported so far.
    EXPECT_EQ(gemeldet.size(), 1u);
    // The asynchronous action fails after its pause.
    spaeter(std::make_exception_ptr(Sortello::Kern::UngueltigeOperation("später kaputt")));
    // A second call to the same completion is neither reported nor logged.
    spaeter(std::make_exception_ptr(Sortello::Kern::UngueltigeOperation("zweimal")));
    EXPECT_NO_THROW(fremd->Ausfuehren());
    // A predicate that throws makes KannAusfuehren false, and the failure is reported.
    EXPECT_FALSE(praedikat->KannAusfuehren());
    EXPECT_EQ(gemeldet, (std::vector<std::string>{"Platte weg", "später kaputt", "Unbekannter Fehler", "Frage kaputt"}));

    // Without a callback the failures are only logged.
    Befehl::BeiFehler = nullptr;
    std::unique_ptr<Befehl> still(Befehl::Sync([] { throw Sortello::Kern::IoFehler("nur ins Protokoll"); }));
    EXPECT_NO_THROW(still->Ausfuehren());
    // Each logged line carries "[Knopf]" and the exception type's name.
    std::string log = LiesDatei(Protokoll());
    for (const char* text : {"[Knopf] IoFehler: Platte weg", "[Knopf] UngueltigeOperation: später kaputt",
                             "[Knopf] IoFehler: nur ins Protokoll"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
    EXPECT_EQ(log.find("zweimal"), std::string::npos);
}

// An async command does not block a second start while the first has not completed.
TEST(Befehl, ZweiKlicksAufEineLaufendeAktionStartenSieZweimal) {
    int starts = 0;
    std::unique_ptr<Befehl> b(Befehl::Async([&](Befehl::Abschluss) { ++starts; }));
    b->Ausfuehren();
    b->Ausfuehren();
    EXPECT_EQ(starts, 2);
}
