#pragma once
// The X server of a window test program: one Xvfb for the whole program, started before its
// first test on a free display number, with the toolkit on it; stopped after the last.
#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

namespace SortelloTest {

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

    // Starts Xvfb on a free display number and answers it as ":n" (empty on failure).
    std::string Starte(const std::string& xvfb);
    void Beende();
};

// The full path of an installed program, empty when there is none.
std::string WoIst(const char* programm);

} // namespace SortelloTest
