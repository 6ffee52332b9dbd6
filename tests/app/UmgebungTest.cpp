// The data folder and the display check read the environment.
#include "FlinkwerkSortello/Bildschirm.h"
#include "FlinkwerkSortello/Datenordner.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Sortello::App;
using namespace SortelloTest;

TEST(Datenordner, StandardFolgtXdgDataHome) {
    UmgebungsVariable heim("HOME", std::string("/home/anna"));
    {
        UmgebungsVariable xdg("XDG_DATA_HOME", std::string("/daten/xdg/"));
        // A trailing slash in XDG_DATA_HOME does not produce a double slash.
        EXPECT_EQ(Datenordner::Standard(), "/daten/xdg/FlinkwerkSortello");
    }
    // Unset, empty and relative values all fall back to .local/share under HOME.
    for (std::optional<std::string> ungueltig : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("relativ/pfad")}) {
        UmgebungsVariable xdg("XDG_DATA_HOME", ungueltig);
        EXPECT_EQ(Datenordner::Standard(), "/home/anna/.local/share/FlinkwerkSortello") << ungueltig.value_or("-");
    }
    // A path given explicitly is kept as it is.
    EXPECT_EQ(Datenordner("/x").Pfad, "/x");
}

TEST(Bildschirm, IstKonfiguriertNurMitAnzeigeOderOffscreen) {
    // An empty string counts as unset. offscreen counts as an entry of a list separated by ';',
    // with or without ':' options, but not as a prefix of a longer name such as offscreenx.
    struct Fall {
        const char* display;
        const char* wayland;
        const char* qpa;
        bool erwartet;
    } faelle[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
        {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, "offscreen", true},
        {nullptr, nullptr, "xcb;offscreen", true},
        {nullptr, nullptr, "offscreen:fontengine=freetype", true},
        {nullptr, nullptr, "xcb", false},
        {nullptr, nullptr, "offscreenx", false},
    };
    // Each case sets or unsets all three variables, so its result does not depend on the outer
    // environment or on earlier cases.
    for (const auto& f : faelle) {
        auto wert = [](const char* w) { return w ? std::optional<std::string>(w) : std::nullopt; };
        UmgebungsVariable d("DISPLAY", wert(f.display));
        UmgebungsVariable w("WAYLAND_DISPLAY", wert(f.wayland));
        UmgebungsVariable q("QT_QPA_PLATFORM", wert(f.qpa));
        EXPECT_EQ(Bildschirm::IstKonfiguriert(), f.erwartet)
            << (f.display ? f.display : "-") << " " << (f.wayland ? f.wayland : "-") << " " << (f.qpa ? f.qpa : "-");
    }
}

// Only local displays map to a socket, with an empty host or unix. The number before any screen
// suffix picks X<n>, so ":12.1" gives X12. Remote hosts, localhost and malformed values give an
// empty string.
TEST(Bildschirm, XSocketNurFuerOertlicheAnzeigen) {
    struct Fall {
        const char* display;
        const char* socket;
    } faelle[] = {
        {":0", "/tmp/.X11-unix/X0"},        {":12.1", "/tmp/.X11-unix/X12"}, {"unix:3", "/tmp/.X11-unix/X3"},
        {"rechner:0", ""},                 {"localhost:10.0", ""},          {"", ""},
        {":", ""},                         {":x", ""},                      {"kaputt", ""},
    };
    for (const auto& f : faelle) EXPECT_EQ(Bildschirm::XSocket(f.display), f.socket) << f.display;
}

// A Wayland display counts as reachable only while its socket takes connections; the wait
// returns at once then.
TEST(Bildschirm, ErreichbarNurWennDerSocketAnnimmt) {
    TempOrdner t;
    UmgebungsVariable d("DISPLAY", std::nullopt), q("QT_QPA_PLATFORM", std::nullopt);
    UmgebungsVariable lauf("XDG_RUNTIME_DIR", t.Pfad());
    UmgebungsVariable w("WAYLAND_DISPLAY", std::string("wayland-test"));
    EXPECT_TRUE(Bildschirm::IstKonfiguriert());
    // Nothing listens yet at XDG_RUNTIME_DIR/wayland-test, so the display is configured but not
    // reachable.
    EXPECT_FALSE(Bildschirm::IstErreichbar());

    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un adresse {};
    adresse.sun_family = AF_UNIX;
    const std::string pfad = t / "wayland-test";
    // adresse was zero-initialised and at most one byte less than the buffer is copied, so the
    // path stays terminated.
    std::strncpy(adresse.sun_path, pfad.c_str(), sizeof(adresse.sun_path) - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)), 0);
    ASSERT_EQ(::listen(s, 4), 0);
    EXPECT_TRUE(Bildschirm::IstErreichbar());
    bool gewartet = false;
    Bildschirm::WarteAufAktiven([&] { gewartet = true; });
    EXPECT_FALSE(gewartet);
    ::close(s);
    // After close the socket file still exists but refuses connections, so the display counts as
    // unreachable again.
    EXPECT_FALSE(Bildschirm::IstErreichbar());

    UmgebungsVariable offscreen("QT_QPA_PLATFORM", std::string("offscreen"));
    // With offscreen the display counts as reachable without any socket.
    EXPECT_TRUE(Bildschirm::IstErreichbar());
}
