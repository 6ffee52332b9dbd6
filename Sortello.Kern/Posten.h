#pragma once
#include "Sortello.Kern/Bereich.h"
#include "Sortello.Kern/Datensatz.h"
#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Fund.h"

#include <string>

namespace Sortello::Kern {

// One ticked item of a clean-up job. The find and the group compare by identity.
struct Posten {
    FundPtr Fund;
    Kern::Bereich Bereich = Kern::Bereich::Duplikate;
    // The item's duplicate group, for the other-copy check before the move; null when none.
    DuplikatGruppePtr Gruppe;

    bool operator==(const Posten&) const = default;
    std::string Text() const {
        return Datensatz::Bauer("Posten")
            .Feld("Fund", Fund ? Fund->Pfad : std::string())
            .Feld("Bereich", Bereich)
            .Feld("Gruppe", Gruppe ? Gruppe->Hash : std::string())
            .Ende();
    }
};

} // namespace Sortello::Kern
