#pragma once
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Plattform/Starter.h"

#include <functional>
#include <string>
#include <vector>

namespace Sortello::Kern::Plattform {

// Access and the openers. Linux has no full-disk-access gate and no settings pane for one;
// the openers hand their work to the desktop's own tools and return at once.
class LinuxZugriff final : public IZugriff {
public:
    // Starts commands one after another until one succeeds, and, when asked, tells how they
    // ended (Starter::Loslassen).
    using Starter =
        std::function<void(const std::vector<std::vector<std::string>>& versuche, Plattform::Starter::Ausgang ausgang)>;
    // Told, from any thread, what no opener could do, in words for the error log.
    using Meldung = std::function<void(const std::string& text)>;

    struct Optionen {
        // The home Trash folder; empty: as the Trash computes it from the environment.
        std::string Papierkorb;
        // Default: Starter::Loslassen.
        Starter Start;
        Meldung BeiFehlschlag;
    };

    // heim: the real user's home, also when the search looks at a sample home.
    explicit LinuxZugriff(std::string heim);
    LinuxZugriff(std::string heim, Optionen optionen);

    // No such gate here: no value.
    std::optional<bool> HatVollzugriff() override;
    // There is no settings pane to open.
    void EinstellungenOeffnen() override;
    // Selects the item in the file manager (D-Bus FileManager1), else opens its parent
    // folder; the item itself is never opened.
    void ImOrdnerZeigen(const std::string& pfad) override;
    // The desktop's Trash (trash:///); where the desktop cannot open that, the home Trash's
    // "files" folder in the file manager, if it is a real folder. When neither opens, the
    // failure goes to BeiFehlschlag.
    void PapierkorbOeffnen() override;
    void WebseiteOeffnen() override;
    // The common starter: one command with its arguments. Never raises.
    void Oeffnen(const std::vector<std::string>& argumente);

    const std::string& Heim() const { return heim_; }
    const std::string& Papierkorb() const { return papierkorb_; }

private:
    void Starten(const std::vector<std::vector<std::string>>& versuche, Plattform::Starter::Ausgang ausgang = {});

    std::string heim_;
    std::string papierkorb_;
    Starter starter_;
    Meldung meldung_;
};

} // namespace Sortello::Kern::Plattform
