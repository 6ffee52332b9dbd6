#pragma once
// The X server of a window test program: one Xvfb for the whole program, started before its
// first test on a free display number, with the toolkit on it; stopped after the last.
#include "FensterHilfe.h"

#include "FlinkwerkSortello/viewmodels/HauptVm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>

namespace SortelloTest {

// Which fonts fontconfig offers the test program: "ohne" none of the machine's, else all of
// them with other default faces. Set for a second run of the window pictures.
inline constexpr const char* kSchriftenVariable = "SORTELLO_TEST_SCHRIFTEN";
bool OhneSchriftenDesRechners();

// Before the toolkit starts, the server's environment also fixes what the machine would
// otherwise lend the window: fontconfig's configuration (XvfbServer.cpp), the user's folders,
// Qt's scaling and platform theme, and the screen's resolution.
class XvfbUmgebung : public ::testing::Environment {
public:
    // The display (":n") while the server runs.
    static inline std::string Anzeige;
    // Why there is no server (the tests skip then); empty when it runs.
    static inline std::string Fehlt;

    void SetUp() override;
    void TearDown() override;

private:
    pid_t pid_ = -1;
    std::unique_ptr<TempOrdner> ordner_;

    // Starts Xvfb on a free display number and answers it as ":n" (empty on failure).
    std::string Starte(const std::string& xvfb);
    void Beende();
};

// The full path of an installed program, empty when there is none.
std::string WoIst(const char* programm);

// A window test on the X server: a temporary world with a sample home, and the window started
// over it from Bausteine(), by default with the fixed drives and clock. Skipped when there is
// no server.
class XvfbFensterTest : public ::testing::Test {
protected:
    Testwelt welt;
    std::shared_ptr<FesteLaufwerke> laufwerke = std::make_shared<FesteLaufwerke>();

    virtual Sortello::App::App::Bausteine Bausteine() { return FesteBausteine(laufwerke); }
    void SetUp() override;
    void TearDown() override;
    QQuickWindow* Fenster() { return Anwendung().Hauptfenster(); }
    Sortello::App::Modelle::HauptVm& Vm() { return *Anwendung().Vm(); }
    // A click on the one visible button with this text.
    void Klick(const QString& text);
};

} // namespace SortelloTest
