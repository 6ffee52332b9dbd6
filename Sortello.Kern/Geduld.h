#pragma once
// Patience with a shortage of file descriptors that nothing of one's own can end: another part
// of the process, or of the system, holds them for a moment. A try that failed for want of one
// is made again after a pause, until none could be had for a while; only then is it given up.
#include "Sortello.Kern/Fehler.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace Sortello::Kern {

class Geduld {
public:
    using Uhr = std::chrono::steady_clock;
    struct Masse {
        Uhr::duration Pause = std::chrono::milliseconds(20);
        // How long no try may succeed before the shortage counts as lasting.
        Uhr::duration Dauer = std::chrono::seconds(2);
    };

    Geduld() = default;
    explicit Geduld(Masse masse) : masse_(masse) {}

    // A try failed for want of a descriptor at jetzt: the time of the next one, or none when
    // patience is at its end. It stays at its end until a try succeeds: a shortage that lasts
    // gives up each later try at once.
    std::optional<Uhr::time_point> Gescheitert(Uhr::time_point jetzt) {
        if (!knapp_) {
            knapp_ = true;
            seit_ = jetzt;
        }
        if (jetzt - seit_ >= masse_.Dauer) return std::nullopt;
        return jetzt + masse_.Pause;
    }
    // A try succeeded: the shortage is over.
    void Geklappt() { knapp_ = false; }
    // Waits for the next try after one that failed; false when patience is at its end. A stop
    // request raises Abgebrochen.
    bool Warten(const std::stop_token& stop) {
        const auto naechster = Gescheitert(Uhr::now());
        if (!naechster) return false;
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        std::this_thread::sleep_until(*naechster);
        if (stop.stop_requested()) throw Abgebrochen("Abgebrochen");
        return true;
    }

private:
    Masse masse_;
    bool knapp_ = false;  // since seit_, no try succeeded
    Uhr::time_point seit_{};
};

// versuch() until it raises no ZuVieleOffen; while it does, again after a pause, for a while,
// then the last ZuVieleOffen leaves. Everything else it raises leaves at once.
template <typename Versuch>
auto MitGeduld(Versuch&& versuch, const std::stop_token& stop, Geduld::Masse masse = {}) {
    Geduld geduld(masse);
    for (;;) {
        try {
            return versuch();
        } catch (const ZuVieleOffen&) {
            if (!geduld.Warten(stop)) throw;
        }
    }
}

} // namespace Sortello::Kern
