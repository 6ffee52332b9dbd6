#pragma once

namespace Sortello::App::Bildschirm {

// Whether a display is configured for the window: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names the offscreen platform. Without one the window could only wait
// for ever, so the windowed start stops instead.
bool IstKonfiguriert();

} // namespace Sortello::App::Bildschirm
