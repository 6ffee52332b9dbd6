/*
 * Reads the arguments in one left-to-right pass: flags set their booleans, value options aim ziel
 * at their field (or mark --nur) and take the next argument, and each unrecognised argument goes
 * to fremde.
 */
#include "FlinkwerkSortello/Befehlszeile.h"

namespace Sortello::App {

Befehlszeile Befehlszeile::Lies(const std::vector<std::string>& argumente, std::vector<std::string>* fremde) {
    Befehlszeile b;
    const size_t n = argumente.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& a = argumente[i];
        if (a == "--selbsttest") {
            b.Selbsttest = true;
            continue;
        }
        if (a == "--gross") {
            b.Gross = true;
            continue;
        }
        std::optional<std::string>* ziel = nullptr;
        bool nur = false;
        if (a == "--lesen")
            ziel = &b.Lesen;
        else if (a == "--daten")
            ziel = &b.Daten;
        else if (a == "--ergebnis")
            ziel = &b.Ergebnis;
        else if (a == "--testheim")
            ziel = &b.Testheim;
        else if (a == "--nur")
            nur = true;
        else {
            if (fremde) fremde->push_back(a);
            continue;
        }
        // A value option standing last has no value, so the loop ends and that field stays as it
        // was; {"--daten"} leaves Daten empty.
        if (i + 1 >= n) break;
        const std::string& wert = argumente[++i];
        if (nur)
            b.Nur.push_back(wert);
        else
            *ziel = wert;
    }
    return b;
}

} // namespace Sortello::App
