#pragma once
#include <functional>
#include <string>

namespace Sortello::App::Bildschirm {

// Whether a display is configured for the window: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names the offscreen platform. Without one the window could only wait
// for ever, so the windowed start stops instead.
bool IstKonfiguriert();

// Whether the configured display takes connections now: the offscreen platform always; a
// local X server or Wayland compositor when its socket accepts a connection; a display on
// another host is taken as it is.
bool IstErreichbar();

// Blocks while the configured display takes no connection, asking every 2000 ms; there is
// no upper bound. warten is called once when the first answer is no.
void WarteAufAktiven(const std::function<void()>& warten = {});

// The socket of a local X display (":1", "unix:1.0" -> "/tmp/.X11-unix/X1"); empty for a
// display on another host or a name that is not a display.
std::string XSocket(const std::string& display);

} // namespace Sortello::App::Bildschirm
