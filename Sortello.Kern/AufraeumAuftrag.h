#pragma once
#include "Sortello.Kern/Bestaetigung.h"
#include "Sortello.Kern/Posten.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sortello::Kern {

// Refusal of the one-copy rule, shared by the selection and the job.
inline constexpr const char* kEineKopieBleibt =
    "Eine Kopie bleibt immer. Nimm zuerst bei einer anderen Kopie das Häkchen weg.";

// The frozen list of what the user ticked. Read-only once made, so any thread may read it.
// Always held by shared_ptr: a confirmation keeps its job alive.
class AufraeumAuftrag : public std::enable_shared_from_this<AufraeumAuftrag> {
    struct Schluessel {};

public:
    static std::shared_ptr<AufraeumAuftrag> Neu(std::vector<Kern::Posten> posten);
    AufraeumAuftrag(Schluessel, std::vector<Kern::Posten> posten) : posten_(std::move(posten)) {}

    const std::vector<Kern::Posten>& Posten() const { return posten_; }
    int32_t Anzahl() const;
    // What the clean-up frees: the items' Frei, and for every duplicate group what its copies in
    // the job free beyond that together (Gemeinsam).
    int64_t Bytes() const;
    // Per duplicate group whose copies in the job free more together than each alone: its first
    // item in job order, and that more (DuplikatGruppe::Gemeinsam).
    std::vector<std::pair<const Kern::Posten*, int64_t>> Gemeinsam() const;
    // The items in cloud folders, in job order.
    std::vector<Kern::Posten> InCloud() const;
    // The distinct cloud providers, in Swiss German alphabetical order.
    std::vector<std::string> CloudAnbieter() const;
    // The one-copy text when the job holds every file of some duplicate group, else none.
    std::optional<std::string> Pruefen() const;
    // A new one-time confirmation when what the dialog showed matches this job; else
    // UngueltigeOperation with the reason.
    BestaetigungPtr Bestaetigen(int32_t anzahl, int64_t bytes, bool cloudBestaetigt) const;

private:
    const std::vector<Kern::Posten> posten_;
};

using AufraeumAuftragPtr = std::shared_ptr<AufraeumAuftrag>;

} // namespace Sortello::Kern
