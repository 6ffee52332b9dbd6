// The data folder and the display check read the environment.
#include "FlinkwerkSortello/Bildschirm.h"
#include "FlinkwerkSortello/Datenordner.h"
#include "gemeinsam/TestHilfen.h"

#include <gtest/gtest.h>

using namespace Sortello::App;
using namespace SortelloTest;

TEST(Datenordner, StandardFolgtXdgDataHome) {
    UmgebungsVariable heim("HOME", std::string("/home/anna"));
    {
        UmgebungsVariable xdg("XDG_DATA_HOME", std::string("/daten/xdg/"));
        EXPECT_EQ(Datenordner::Standard(), "/daten/xdg/FlinkwerkSortello");
    }
    for (std::optional<std::string> ungueltig : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("relativ/pfad")}) {
        UmgebungsVariable xdg("XDG_DATA_HOME", ungueltig);
        EXPECT_EQ(Datenordner::Standard(), "/home/anna/.local/share/FlinkwerkSortello") << ungueltig.value_or("-");
    }
    EXPECT_EQ(Datenordner("/x").Pfad, "/x");
}

TEST(Bildschirm, IstKonfiguriertNurMitAnzeigeOderOffscreen) {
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
    for (const auto& f : faelle) {
        auto wert = [](const char* w) { return w ? std::optional<std::string>(w) : std::nullopt; };
        UmgebungsVariable d("DISPLAY", wert(f.display));
        UmgebungsVariable w("WAYLAND_DISPLAY", wert(f.wayland));
        UmgebungsVariable q("QT_QPA_PLATFORM", wert(f.qpa));
        EXPECT_EQ(Bildschirm::IstKonfiguriert(), f.erwartet)
            << (f.display ? f.display : "-") << " " << (f.wayland ? f.wayland : "-") << " " << (f.qpa ? f.qpa : "-");
    }
}
