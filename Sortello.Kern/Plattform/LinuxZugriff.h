#pragma once
#include "Sortello.Kern/Plattform/Dienste.h"

#include <functional>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform {

// Access and the openers. Linux has no full-disk-access gate and no settings pane for one;
// the openers hand their work to the desktop's own tools and return at once.
class LinuxZugriff final : public IZugriff {
public:
    // Starts commands one after another until one succeeds (Starter::Loslassen).
    using Starter = std::function<void(const std::vector<std::vector<std::string>>& versuche)>;

    // heim: the real user's home, also when the search looks at a sample home.
    explicit LinuxZugriff(std::string heim);
    LinuxZugriff(std::string heim, Starter starter);

    // No such gate here: no value.
    std::optional<bool> HatVollzugriff() override;
    // There is no settings pane to open.
    void EinstellungenOeffnen() override;
    // Selects the item in the file manager (D-Bus FileManager1), else opens its parent
    // folder; the item itself is never opened.
    void ImOrdnerZeigen(const std::string& pfad) override;
    void PapierkorbOeffnen() override;
    void WebseiteOeffnen() override;
    // The common starter: one command with its arguments. Never raises.
    void Oeffnen(const std::vector<std::string>& argumente);

    const std::string& Heim() const { return heim_; }

private:
    void Starten(const std::vector<std::vector<std::string>>& versuche);

    std::string heim_;
    Starter starter_;
};

} // namespace Sortello::Kern::Plattform
