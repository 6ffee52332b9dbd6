/*
 * Decides from environment variables whether a display is configured and whether it answers now.
 * The offscreen platform counts at once, Wayland and a local X server are probed by connecting to
 * their Unix socket and closing it, and an X display on another host counts without a probe.
 */
#include "FlinkwerkSortello/Bildschirm.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Sortello::App::Bildschirm {

namespace {

bool Gesetzt(const char* name) {
    const char* w = std::getenv(name);
    return w && *w;
}

// QT_QPA_PLATFORM is a ";"-separated list of "name[:options]"; Qt tries them in order.
bool OffscreenGewaehlt() {
    const char* w = std::getenv("QT_QPA_PLATFORM");
    if (!w) return false;
    std::string_view liste(w);
    while (!liste.empty()) {
        size_t ende = liste.find(';');
        std::string_view eintrag = liste.substr(0, ende);
        // Only the name before any ':' is compared, so "xcb;offscreen:size=1" matches on its
        // second entry.
        if (eintrag.substr(0, eintrag.find(':')) == "offscreen") return true;
        if (ende == std::string_view::npos) break;
        liste.remove_prefix(ende + 1);
    }
    return false;
}

bool NimmtVerbindungAn(const std::string& pfad, bool abstrakt) {
    sockaddr_un adresse {};
    adresse.sun_family = AF_UNIX;
    // An abstract socket name begins with a zero byte, which the zero-initialised address already
    // holds, so the name is copied one byte further and its length counts no terminator; a path
    // socket counts its terminating zero instead.
    const size_t versatz = abstrakt ? 1 : 0;
    if (pfad.empty() || pfad.size() + versatz >= sizeof(adresse.sun_path)) return false;
    std::memcpy(adresse.sun_path + versatz, pfad.data(), pfad.size());
    const auto laenge = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + versatz + pfad.size() + (abstrakt ? 0 : 1));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&adresse), laenge) == 0;
    ::close(s);
    return ok;
}

bool WaylandErreichbar() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string pfad = name;
    // A relative WAYLAND_DISPLAY such as "wayland-0" names a socket inside XDG_RUNTIME_DIR;
    // without that folder nothing can be probed.
    if (pfad[0] != '/') {
        const char* laufzeit = std::getenv("XDG_RUNTIME_DIR");
        if (!laufzeit || !*laufzeit) return false;
        pfad = std::string(laufzeit) + "/" + pfad;
    }
    return NimmtVerbindungAn(pfad, false);
}

bool XErreichbar() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    const std::string socket = XSocket(display);
    // An empty socket means a remote host or a name that is no display; such a display is taken as
    // it is.
    if (socket.empty()) return true;
    // The X socket is tried first in the abstract namespace, then as the file under /tmp.
    return NimmtVerbindungAn(socket, true) || NimmtVerbindungAn(socket, false);
}

} // namespace

bool IstKonfiguriert() {
    return Gesetzt("DISPLAY") || Gesetzt("WAYLAND_DISPLAY") || OffscreenGewaehlt();
}

std::string XSocket(const std::string& display) {
    const size_t doppelpunkt = display.rfind(':');
    if (doppelpunkt == std::string::npos) return {};
    const std::string rechner = display.substr(0, doppelpunkt);
    if (!rechner.empty() && rechner != "unix") return {};
    std::string nummer = display.substr(doppelpunkt + 1);
    nummer = nummer.substr(0, nummer.find('.'));
    if (nummer.empty() || nummer.find_first_not_of("0123456789") != std::string::npos) return {};
    return "/tmp/.X11-unix/X" + nummer;
}

bool IstErreichbar() {
    return OffscreenGewaehlt() || WaylandErreichbar() || XErreichbar();
}

void WarteAufAktiven(const std::function<void()>& warten) {
    bool gemeldet = false;
    while (!IstErreichbar()) {
        if (!gemeldet && warten) warten();
        gemeldet = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    }
}

} // namespace Sortello::App::Bildschirm
