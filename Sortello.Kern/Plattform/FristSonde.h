#pragma once
// Probes that may hang in the kernel (statvfs or a lookup on a dead network mount) run on a
// helper thread; the caller waits only until its deadline and then takes a neutral answer.
// A thread stuck in such a call cannot be stopped, so the number of probes is bounded: a
// second request with the same key joins the probe still running instead of starting
// another one, and at most kMaxLaeufe probes run at once in the whole process.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Sortello::Kern::Plattform {

namespace FristSondeIntern {
inline constexpr int kMaxLaeufe = 16;
// Takes one of the process-wide slots; false when all are taken.
bool Reservieren();
void Freigeben();
// Probes running now, in the whole process.
int Laufend();
} // namespace FristSondeIntern

template <class T>
class FristSonde {
    struct Lauf {
        std::mutex m;
        std::condition_variable cv;
        bool fertig = false;
        std::optional<T> wert;
    };
    struct Register {
        std::mutex m;
        std::map<std::string, std::shared_ptr<Lauf>> laufend;
    };
    // Never destroyed: a helper thread may finish while the process exits.
    static Register& Reg() {
        static Register* r = new Register;
        return *r;
    }

public:
    class Auftrag {
    public:
        // The probe's answer, or none when it did not finish by the deadline, failed, or
        // could not be started.
        std::optional<T> Ergebnis(std::chrono::steady_clock::time_point bis) const {
            if (!lauf_) return std::nullopt;
            std::unique_lock g(lauf_->m);
            if (!lauf_->cv.wait_until(g, bis, [this] { return lauf_->fertig; })) return std::nullopt;
            return lauf_->wert;
        }

    private:
        friend class FristSonde;
        std::shared_ptr<Lauf> lauf_;
    };

    // Starts arbeit on a helper thread unless a probe with this key still runs (then that
    // one is joined). arbeit must own everything it uses: it may outlive the caller.
    static Auftrag Starten(const std::string& schluessel, std::function<T()> arbeit) {
        Auftrag a;
        auto& reg = Reg();
        std::lock_guard g(reg.m);
        if (auto it = reg.laufend.find(schluessel); it != reg.laufend.end()) {
            a.lauf_ = it->second;
            return a;
        }
        if (!FristSondeIntern::Reservieren()) return a;
        auto lauf = std::make_shared<Lauf>();
        try {
            reg.laufend.emplace(schluessel, lauf);
            std::thread([lauf, schluessel, arbeit = std::move(arbeit)] {
                std::optional<T> w;
                try {
                    w = arbeit();
                } catch (...) {
                }
                {
                    auto& r = Reg();
                    std::lock_guard g2(r.m);
                    if (auto it = r.laufend.find(schluessel); it != r.laufend.end() && it->second == lauf)
                        r.laufend.erase(it);
                }
                // The slot is free before anyone learns the answer.
                FristSondeIntern::Freigeben();
                {
                    std::lock_guard g3(lauf->m);
                    lauf->wert = std::move(w);
                    lauf->fertig = true;
                }
                lauf->cv.notify_all();
            }).detach();
        } catch (...) {
            reg.laufend.erase(schluessel);
            FristSondeIntern::Freigeben();
            return a;
        }
        a.lauf_ = std::move(lauf);
        return a;
    }
};

} // namespace Sortello::Kern::Plattform
