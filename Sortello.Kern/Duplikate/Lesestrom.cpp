#include "Sortello.Kern/Duplikate/Lesestrom.h"

#include <algorithm>

namespace Sortello::Kern::Duplikate {

// Another file only while those open are short of a lead, or while the drive keeps ahead of
// the hashing. So a drive that delivers slower than the workers hash is read in one sweep,
// and one whose files are in memory keeps every worker busy.
bool Lesestrom::DarfOeffnen(int offene, int64_t dazu) const {
    return offene == 0 || (Voraus() && neuerGelesen_) || offen_ + dazu <= kVorlauf;
}

void Lesestrom::Geoeffnet(Strom& s) {
    laufend_.push_back(&s);
    offen_ += s.angefordert;
    neuerGelesen_ = false;
}

Strom* Lesestrom::VorschubFaellig() const {
    if (Voraus()) return nullptr;
    for (Strom* s : laufend_)
        if (!s->imVorschub && s->angefordert < s->groesse && s->angefordert - s->gehasht <= kVorlauf / 2) return s;
    return nullptr;
}

void Lesestrom::Vorgeschoben(Strom& s, int64_t bis) {
    offen_ += bis - s.angefordert;
    s.angefordert = bis;
}

bool Lesestrom::Gelesen(Strom& s, bool gewartet) {
    const bool vorher = Voraus() && neuerGelesen_;
    const bool neuester = !s.gelesen && !laufend_.empty() && laufend_.back() == &s;
    if (neuester) neuerGelesen_ = true;
    if (gewartet)
        voraus_ = false;
    else if (neuester)
        voraus_ = true;
    s.gelesen = true;
    return vorher != (Voraus() && neuerGelesen_);
}

bool Lesestrom::Nachtragen(Strom& s, int64_t pos) {
    if (pos > s.angefordert) {
        // Read on without its reader: counted as asked for.
        offen_ += pos - s.angefordert;
        s.angefordert = pos;
    }
    offen_ -= pos - s.gehasht;
    s.gehasht = pos;
    return !Voraus() && s.angefordert < s.groesse && s.angefordert - s.gehasht <= kVorlauf / 2;
}

void Lesestrom::Zurueck(Strom& s) {
    offen_ -= s.angefordert - s.gehasht;
    std::erase(laufend_, &s);
}

} // namespace Sortello::Kern::Duplikate
