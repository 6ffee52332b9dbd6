#include "XvfbServer.h"

#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace SortelloTest {

namespace {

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
        // Little-endian set-up request, protocol 11.0, no authorisation.
        const unsigned char anfrage[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        unsigned char antwort = 0;
        pollfd p{s, POLLIN, 0};
        const bool ja = ::write(s, anfrage, sizeof anfrage) == ssize_t(sizeof anfrage) && ::poll(&p, 1, 2000) == 1 &&
                        ::read(s, &antwort, 1) == 1 && antwort == 1;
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
    // The toolkit gives up at once when its first connection fails; a server that does not
    // take connections (seen now and then on a busy machine) is replaced by a new one.
    for (int versuch = 0; versuch < 3; ++versuch) {
        Anzeige = Starte(xvfb);
        if (Anzeige.empty()) break;
        // Up to 20 s each: a busy machine may take seconds to start a server.
        for (int i = 0; i < 400 && !NimmtVerbindungen(Anzeige.substr(1)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (NimmtVerbindungen(Anzeige.substr(1))) break;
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
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0) return {};
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(rohr[1], 3);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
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
