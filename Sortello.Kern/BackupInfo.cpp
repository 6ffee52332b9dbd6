// The device name and the last backup date of an iPhone or iPad backup, from its
// Info.plist (XML property list).
#include "Sortello.Kern/BackupInfo.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plist.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Suche.h"

#include <cctype>
#include <chrono>
#include <string_view>

namespace Sortello::Kern {

namespace {

// Far above any real Info.plist (app icons included); a bigger file is not read.
constexpr std::size_t kHoechstens = 64 * 1024 * 1024;

// A cursor over the text that advances only on a match. Past the end, Naechstes gives '\0', which
// is neither a digit nor any character the parser asks for.
class Leser {
public:
    explicit Leser(std::string_view t) : t_(t) {}
    bool Ende() const { return i_ >= t_.size(); }
    bool Zeichen(char c) {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    char Naechstes() const { return i_ < t_.size() ? t_[i_] : '\0'; }
    // Exactly n digits.
    std::optional<int> Ziffern(int n) {
        int wert = 0;
        for (int k = 0; k < n; ++k) {
            if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return std::nullopt;
            // Example: "2024" with n = 4 gives 2024. On a non-digit, the digits already read stay
            // consumed, but every caller gives up on nullopt.
            wert = wert * 10 + (t_[i_++] - '0');
        }
        return wert;
    }
    void Ziffernfolge() {
        while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
    }

private:
    std::string_view t_;
    std::size_t i_ = 0;
};

} // namespace

std::optional<Zeitpunkt> IsoDatum(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    Leser l(text);
    auto jahr = l.Ziffern(4);
    if (!jahr || !l.Zeichen('-')) return std::nullopt;
    auto monat = l.Ziffern(2);
    if (!monat || !l.Zeichen('-')) return std::nullopt;
    auto tag = l.Ziffern(2);
    if (!tag) return std::nullopt;
    int stunde = 0, minute = 0, sekunde = 0;
    int64_t versatz = 0;
    // A bare date such as "2024-03-01" stands for midnight UTC.
    if (!l.Ende()) {
        if (!l.Zeichen('T') && !l.Zeichen('t') && !l.Zeichen(' ')) return std::nullopt;
        auto h = l.Ziffern(2);
        if (!h || !l.Zeichen(':')) return std::nullopt;
        auto m = l.Ziffern(2);
        if (!m) return std::nullopt;
        stunde = *h;
        minute = *m;
        if (l.Zeichen(':')) {
            auto s = l.Ziffern(2);
            if (!s) return std::nullopt;
            sekunde = *s;
            if (l.Zeichen('.') || l.Zeichen(',')) {
                // A fraction needs at least one digit; its digits are skipped, so only whole
                // seconds are kept.
                if (!std::isdigit(static_cast<unsigned char>(l.Naechstes()))) return std::nullopt;
                l.Ziffernfolge();
            }
        }
        // Z, like no zone at all, leaves the offset at zero, which is UTC.
        if (l.Zeichen('Z') || l.Zeichen('z')) {
        } else if (l.Naechstes() == '+' || l.Naechstes() == '-') {
            const int vorzeichen = l.Naechstes() == '+' ? 1 : -1;
            l.Zeichen(l.Naechstes());
            auto vh = l.Ziffern(2);
            if (!vh) return std::nullopt;
            int vm = 0;
            // Minutes are read only when text follows the hours, and the colon before them is
            // optional, so "+0530" and "+05:30" both give 5 h 30 min.
            if (!l.Ende()) {
                l.Zeichen(':');
                auto m2 = l.Ziffern(2);
                if (!m2) return std::nullopt;
                vm = *m2;
            }
            if (*vh > 23 || vm > 59) return std::nullopt;
            // Example: "12:00+02:00" gives versatz 7200, and subtracting it yields 10:00 UTC.
            versatz = vorzeichen * (*vh * 3600 + vm * 60);
        }
        if (!l.Ende()) return std::nullopt;
    }
    if (stunde > 23 || minute > 59 || sekunde > 60) return std::nullopt;
    if (sekunde == 60) sekunde = 59;  // a leap second stays inside its minute
    using namespace std::chrono;
    year_month_day datum{year{*jahr}, month{static_cast<unsigned>(*monat)}, day{static_cast<unsigned>(*tag)}};
    // ok() rejects dates such as February 30; year 0 and earlier are refused as well.
    if (!datum.ok() || *jahr < 1) return std::nullopt;
    // Example: 1970-01-02 gives 86400 seconds before the time of day is added.
    int64_t sekunden = sys_days{datum}.time_since_epoch() / std::chrono::seconds(1);
    sekunden += stunde * 3600 + minute * 60 + sekunde - versatz;
    return Zeit::AusSekunden(sekunden);
}

Suche::BackupAngaben BackupAngabenAus(std::string_view inhalt) {
    pugi::xml_document dokument;
    if (!Plist::Laden(dokument, inhalt)) return {};
    auto dict = dokument.document_element().child("dict");
    if (!dict) return {};
    Suche::BackupAngaben angaben;
    // Walks the dict's elements as key/value pairs, where a value is the next element sibling and
    // text or comment nodes in between are skipped.
    for (auto e = dict.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        auto folgend = e.next_sibling();
        while (folgend && folgend.type() != pugi::node_element) folgend = folgend.next_sibling();
        // A last element with no element after it ends the walk.
        if (!folgend) break;
        // Value elements are visited too but are skipped here because they are not named key.
        if (std::string_view(e.name()) != "key") continue;
        const std::string schluessel = Plist::Text(e);
        if (schluessel == "Device Name") {
            // A repeated key overwrites the earlier value.
            angaben.Geraet = Plist::Text(folgend);
        } else if (schluessel == "Last Backup Date") {
            // A date that does not parse leaves Datum as it was.
            if (auto datum = IsoDatum(Plist::Text(folgend))) angaben.Datum = datum;
        }
    }
    return angaben;
}

Suche::BackupAngaben Suche::BackupInfo(const std::string& ordner) {
    // Never through a link, never waiting on a pipe.
    auto inhalt = Plattform::Ordner::KleineDatei(Pfad::Verbinden(ordner, "Info.plist"), kHoechstens);
    // A missing, unreadable or oversized file yields empty details rather than an error.
    if (!inhalt) return {};
    return BackupAngabenAus(*inhalt);
}

} // namespace Sortello::Kern
