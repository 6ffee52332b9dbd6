#include "XvfbServer.h"

#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace SortelloTest {

bool OhneSchriftenDesRechners() {
    const char* wert = std::getenv(kSchriftenVariable);
    return wert && std::string(wert) == "ohne";
}

namespace {

// A fontconfig configuration for this test program. Its cache lies in ordner. Rendering is
// fixed as a plain Debian desktop has it (grey antialiasing, slight hinting), whatever the
// machine's configuration says. With the machine's fonts, every face asked for, the generic
// families included, is first looked for among faces a window must never fall back on, so
// a text drawn with a face of the machine shows in the pictures.
std::string SchriftKonfiguration(const std::string& ordner, bool mitSchriftenDesRechners) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    std::string cache;
    for (const char c : ordner + "/fontconfig")
        cache += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    xml += "  <cachedir>" + cache + "</cachedir>\n";
    if (mitSchriftenDesRechners) {
        xml += "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n";
        xml += "  <match target=\"pattern\"><edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">";
        for (const char* familie : {"DejaVu Serif", "Liberation Serif", "Noto Serif", "FreeSerif", "Noto Sans Mono"})
            xml += std::string("<string>") + familie + "</string>";
        xml += "</edit></match>\n";
    }
    for (const char* ziel : {"pattern", "font"}) {
        xml += std::string("  <match target=\"") + ziel + "\">";
        xml += "<edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>";
        xml += "<edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>";
        xml += "<edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>";
        xml += "<edit name=\"autohint\" mode=\"assign\"><bool>false</bool></edit>";
        xml += "<edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>";
        xml += "<edit name=\"lcdfilter\" mode=\"assign\"><const>lcddefault</const></edit>";
        xml += "<edit name=\"embolden\" mode=\"assign\"><bool>false</bool></edit>";
        xml += "</match>\n";
    }
    return xml + "</fontconfig>\n";
}

// Whether the X server of display number nummer answers a connection set-up with success
// where the toolkit connects: the abstract socket, or the file socket when that one cannot be
// reached at all.
bool NimmtVerbindungen(const std::string& nummer) {
    for (const bool abstrakt : {true, false}) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        const int n = std::snprintf(adresse.sun_path + (abstrakt ? 1 : 0), sizeof adresse.sun_path - 1,
                                    "/tmp/.X11-unix/X%s", nummer.c_str());
        const socklen_t laenge = abstrakt ? socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n) : socklen_t(sizeof adresse);
        if (::connect(s, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0) {
            ::close(s);
            continue;
        }
        // Little-endian set-up request, protocol 11.0, no authorisation. A server that goes
        // away meanwhile is a failed try, not a SIGPIPE that ends the test program unseen.
        const unsigned char anfrage[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        unsigned char antwort = 0;
        pollfd p{s, POLLIN, 0};
        const bool ja = ::send(s, anfrage, sizeof anfrage, MSG_NOSIGNAL) == ssize_t(sizeof anfrage) &&
                        ::poll(&p, 1, 2000) == 1 && ::read(s, &antwort, 1) == 1 && antwort == 1;
        ::close(s);
        return ja;
    }
    return false;
}

} // namespace

std::string WoIst(const char* programm) {
    for (const char* ordner : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string pfad = std::string(ordner) + "/" + programm;
        if (::access(pfad.c_str(), X_OK) == 0) return pfad;
    }
    return {};
}

void XvfbUmgebung::SetUp() {
    const std::string xvfb = WoIst("Xvfb");
    if (xvfb.empty()) {
        Fehlt = "Xvfb ist nicht installiert (Paket xvfb)";
        return;
    }
    ordner_ = std::make_unique<TempOrdner>();
    for (const char* name : {"heim", "konfiguration", "zwischenspeicher"}) MachOrdner(*ordner_ / name);
    SchreibeDatei(*ordner_ / "fonts.conf", SchriftKonfiguration(ordner_->Pfad(), !OhneSchriftenDesRechners()));
    ::setenv("FONTCONFIG_FILE", (*ordner_ / "fonts.conf").c_str(), 1);
    ::setenv("HOME", (*ordner_ / "heim").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (*ordner_ / "konfiguration").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (*ordner_ / "zwischenspeicher").c_str(), 1);
    for (const char* name : {"FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                             "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        ::unsetenv(name);
    // The toolkit gives up at once when its first connection fails; a server that does not
    // take connections (seen now and then on a busy machine) is replaced by a new one.
    // A server that did not start (its display number taken meanwhile) is tried again too.
    for (int versuch = 0; versuch < 5; ++versuch) {
        Anzeige = Starte(xvfb);
        if (!Anzeige.empty()) {
            // Up to 20 s each: a busy machine may take seconds to start a server.
            for (int i = 0; i < 400 && !NimmtVerbindungen(Anzeige.substr(1)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (NimmtVerbindungen(Anzeige.substr(1))) break;
        }
        Beende();
        Anzeige.clear();
    }
    if (Anzeige.empty()) {
        Fehlt = "Xvfb hat keinen Bildschirm bereitgestellt";
        return;
    }
    ::setenv("DISPLAY", Anzeige.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    AnwendungStarten("xcb");
}

void XvfbUmgebung::TearDown() {
    AnwendungBeenden();
    Beende();
}

std::string XvfbUmgebung::Starte(const std::string& xvfb) {
    // A display number drawn far above the low ones that every other X server of a shared
    // machine tries first (other test runs, xvfb-run): a server of this program that took
    // display 0 was seen to go away in the middle of a test while other runs started theirs.
    static std::mt19937 zufall{std::random_device{}()};
    const std::string nummer = ":" + std::to_string(std::uniform_int_distribution<int>(1000, 29999)(zufall));
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0) return {};
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(rohr[1], 3);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(xvfb.c_str(), "Xvfb", nummer.c_str(), "-displayfd", "3", "-screen", "0", "1600x1000x24", "-dpi", "96",
                "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(rohr[1]);
    pollfd p{rohr[0], POLLIN, 0};
    char puffer[32] = {};
    std::string anzeige;
    if (pid_ > 0 && ::poll(&p, 1, 30000) == 1 && ::read(rohr[0], puffer, sizeof puffer - 1) > 0)
        anzeige = ":" + std::string(puffer).substr(0, std::string(puffer).find('\n'));
    ::close(rohr[0]);
    return anzeige;
}

void XvfbUmgebung::Beende() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

namespace {
const auto* const umgebung = ::testing::AddGlobalTestEnvironment(new XvfbUmgebung);
} // namespace

void XvfbFensterTest::SetUp() {
    if (!XvfbUmgebung::Fehlt.empty()) GTEST_SKIP() << XvfbUmgebung::Fehlt;
    welt.Anlegen();
    ASSERT_TRUE(Anwendung().Starten(Bausteine()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenster(), 30000));
    QmlWarnungen();
}

void XvfbFensterTest::TearDown() {
    if (XvfbUmgebung::Fehlt.empty()) welt.Abbauen();
}

void XvfbFensterTest::Klick(const QString& text) {
    QQuickItem* k = Knopf(Fenster(), text);
    ASSERT_NE(k, nullptr) << text.toStdString();
    Klicke(Fenster(), k);
}

} // namespace SortelloTest
