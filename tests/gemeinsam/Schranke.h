#pragma once
// A gate that background work waits at while a test holds it closed, and the bolt that keeps
// it closed: a gate is only ever closed through a bolt, and the bolt opens it when it goes, so
// a test that stops at a failed assertion never leaves a search or a clean-up waiting for ever
// (and the destructor that joins that work with it).
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace SortelloTest {

// Calls its action when it goes out of scope, however the scope is left.
template <typename F>
class AmEnde {
public:
    explicit AmEnde(F f) : f_(std::move(f)) {}
    ~AmEnde() { f_(); }
    AmEnde(const AmEnde&) = delete;
    AmEnde& operator=(const AmEnde&) = delete;

private:
    F f_;
};

class Schranke {
public:
    // Holds the gate closed until Oeffnen or the end of its scope. Declare it after whatever
    // waits for the held work in its destructor, so it goes first.
    class Riegel {
    public:
        Riegel(Riegel&& r) noexcept : s_(std::exchange(r.s_, nullptr)) {}
        Riegel& operator=(Riegel&& r) noexcept {
            if (this != &r) {
                Oeffnen();
                s_ = std::exchange(r.s_, nullptr);
            }
            return *this;
        }
        ~Riegel() { Oeffnen(); }
        // Opens the gate and lets every waiting and later arrival through.
        void Oeffnen() {
            if (s_) std::exchange(s_, nullptr)->Freigeben();
        }

    private:
        friend class Schranke;
        explicit Riegel(Schranke& s) : s_(&s) {}
        Schranke* s_;
    };

    // Closed now.
    [[nodiscard]] Riegel Schliessen() {
        std::lock_guard halt(sperre_);
        zu_ = true;
        return Riegel(*this);
    }
    // Closes by itself just before each of these arrivals (counted from 1), until the bolt goes;
    // opening the bolt early lets the rest through.
    [[nodiscard]] Riegel SchliessenVor(std::set<int> ankuenfte) {
        std::lock_guard halt(sperre_);
        vor_ = std::move(ankuenfte);
        return Riegel(*this);
    }
    // Lets the work waiting at one of the stops of SchliessenVor go on to the next stop.
    void Weiter() {
        {
            std::lock_guard halt(sperre_);
            zu_ = false;
        }
        offen_.notify_all();
    }

    // Waits while the gate is closed; counts every arrival.
    void Passieren() {
        std::unique_lock halt(sperre_);
        ++angekommen_;
        if (vor_.erase(angekommen_)) zu_ = true;
        ++wartende_;
        offen_.wait(halt, [this] { return !zu_; });
        --wartende_;
    }
    int Angekommen() const {
        std::lock_guard halt(sperre_);
        return angekommen_;
    }
    // How many wait at the gate now.
    int Wartende() const {
        std::lock_guard halt(sperre_);
        return wartende_;
    }

private:
    void Freigeben() {
        {
            std::lock_guard halt(sperre_);
            zu_ = false;
            vor_.clear();
        }
        offen_.notify_all();
    }

    mutable std::mutex sperre_;
    std::condition_variable offen_;
    bool zu_ = false;
    std::set<int> vor_;
    int angekommen_ = 0;
    int wartende_ = 0;
};

} // namespace SortelloTest
