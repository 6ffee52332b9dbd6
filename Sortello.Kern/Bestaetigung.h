#pragma once
#include <atomic>
#include <memory>

namespace Sortello::Kern {

class AufraeumAuftrag;

// The one-time proof that the user confirmed exactly this job. Only
// AufraeumAuftrag::Bestaetigen makes one; a clean-up accepts it once.
class Bestaetigung {
public:
    Bestaetigung(const Bestaetigung&) = delete;
    Bestaetigung& operator=(const Bestaetigung&) = delete;

    const std::shared_ptr<const AufraeumAuftrag>& Auftrag() const { return auftrag_; }
    bool Verwendet() const { return verwendet_.load(std::memory_order_acquire); }

    // Marks the confirmation used. True only for the one call that found it fresh, also
    // when several threads call at once.
    bool Verwenden() { return !verwendet_.exchange(true, std::memory_order_acq_rel); }

private:
    friend class AufraeumAuftrag;
    explicit Bestaetigung(std::shared_ptr<const AufraeumAuftrag> auftrag) : auftrag_(std::move(auftrag)) {}

    const std::shared_ptr<const AufraeumAuftrag> auftrag_;
    std::atomic<bool> verwendet_{false};
};

using BestaetigungPtr = std::shared_ptr<Bestaetigung>;

} // namespace Sortello::Kern
