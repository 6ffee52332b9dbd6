#include "Sortello.Kern/Text.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace Sortello::Kern::Text {

namespace {

inline char KleinAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

} // namespace

void FaltenNach(std::string_view s, std::string& aus) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        if (b < 0x80) {
            aus.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) {
            aus.append(reinterpret_cast<const char*>(p + start), static_cast<size_t>(i - start));
            continue;
        }
        UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        uint8_t puffer[4];
        int32_t len = 0;
        U8_APPEND_UNSAFE(puffer, len, f);
        aus.append(reinterpret_cast<const char*>(puffer), static_cast<size_t>(len));
    }
}

bool NurAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string Falten(std::string_view s) {
    std::string aus;
    aus.reserve(s.size());
    FaltenNach(s, aus);
    return aus;
}

int VergleichOhneFall(std::string_view a, std::string_view b) {
    if (NurAscii(a) && NurAscii(b)) {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            auto x = static_cast<unsigned char>(KleinAscii(a[i]));
            auto y = static_cast<unsigned char>(KleinAscii(b[i]));
            if (x != y) return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    int r = Falten(a).compare(Falten(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool GleichOhneFall(std::string_view a, std::string_view b) {
    if (a.size() == b.size()) {
        // One pass while both sides are ASCII: an ASCII difference there is a difference of
        // the folded texts too; the first other byte hands both to the full fold.
        size_t i = 0;
        for (; i < a.size() && ((a[i] | b[i]) & 0x80) == 0; ++i)
            if (KleinAscii(a[i]) != KleinAscii(b[i])) return false;
        if (i == a.size()) return true;
    } else if (NurAscii(a) && NurAscii(b)) {
        return false;
    }
    return Falten(a) == Falten(b);
}

bool BeginntOhneFall(std::string_view s, std::string_view anfang) {
    std::string fs = Falten(s), fa = Falten(anfang);
    return fs.compare(0, fa.size(), fa) == 0 && fs.size() >= fa.size();
}

bool EndetOhneFall(std::string_view s, std::string_view ende) {
    std::string fs = Falten(s), fe = Falten(ende);
    return fs.size() >= fe.size() && fs.compare(fs.size() - fe.size(), fe.size(), fe) == 0;
}

std::size_t FindeOhneFall(std::string_view s, std::string_view nadel) {
    if (nadel.empty()) return 0;
    // Folding can change byte lengths, so test each start position of s.
    std::string fn = Falten(nadel);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t i = 0;
    std::string stueck;
    while (i < n) {
        stueck.clear();
        // Fold from i until the folded text is at least as long as the needle.
        int32_t j = i;
        while (j < n && stueck.size() < fn.size()) {
            int32_t start = j;
            UChar32 c;
            U8_NEXT(p, j, n, c);
            FaltenNach(std::string_view(s.data() + start, static_cast<size_t>(j - start)), stueck);
            (void)c;
        }
        if (stueck.size() >= fn.size() && stueck.compare(0, fn.size(), fn) == 0) return static_cast<size_t>(i);
        UChar32 c;
        U8_NEXT(p, i, n, c);
        (void)c;
    }
    return std::string_view::npos;
}

std::size_t HashOhneFall::operator()(std::string_view s) const {
    if (NurAscii(s)) {
        // FNV-1a over the lower-cased bytes, without building a string.
        std::size_t h = 1469598103934665603ull;
        for (char c : s) {
            h ^= static_cast<unsigned char>(KleinAscii(c));
            h *= 1099511628211ull;
        }
        return h;
    }
    std::string f = Falten(s);
    std::size_t h = 1469598103934665603ull;
    for (char c : f) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

namespace {
// Copies s code point by code point; a broken sequence becomes U+FFFD, and each whole code
// point goes through schreibe(code point, its bytes, output).
template <typename Schreibe>
std::string JeZeichen(std::string_view s, Schreibe schreibe) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    std::string aus;
    aus.reserve(s.size());
    int32_t i = 0;
    while (i < n) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0)
            aus.append("\xEF\xBF\xBD");
        else
            schreibe(c, s.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)), aus);
    }
    return aus;
}
} // namespace

std::string GueltigesUtf8(std::string_view s) {
    return JeZeichen(s, [](UChar32, std::string_view bytes, std::string& aus) { aus.append(bytes); });
}

namespace {

// What the escaping shows as "\u" and its number: the controls (C0, DEL, C1), the line and
// paragraph separators, where viewers break the line, every format character (among them the
// bidirectional marks and overrides, which reorder what stands around them, and the tags) and
// every code point that is ignorable by default, which shows nothing and hides in a name. The
// zero width (non-)joiner and the variation selectors stay: scripts, emoji and Chinese,
// Japanese and Korean names need them. Taken from ICU's character data once, frozen for fast
// lookups from any thread.
const icu::UnicodeSet& Versteckte() {
    static const icu::UnicodeSet* menge = [] {
        UErrorCode fehler = U_ZERO_ERROR;
        auto* m = new icu::UnicodeSet();
        m->applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CC_MASK | U_GC_CF_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK,
                                 fehler);
        icu::UnicodeSet ignoriert;
        ignoriert.applyIntPropertyValue(UCHAR_DEFAULT_IGNORABLE_CODE_POINT, 1, fehler);
        if (U_FAILURE(fehler)) std::abort();  // ICU's own data is missing: nothing can be shown safely
        m->addAll(ignoriert);
        m->remove(0x200C, 0x200D);
        m->remove(0xFE00, 0xFE0F);
        m->remove(0xE0100, 0xE01EF);
        m->freeze();
        return m;
    }();
    return *menge;
}

// Whether one of eight bytes is no printable ASCII character (a control, DEL, a byte of a
// longer sequence) or, with mitRueckstrich, a backslash.
inline bool Auffaellig(uint64_t w, bool mitRueckstrich) {
    constexpr uint64_t kEins = 0x0101010101010101ull, kHoch = 0x8080808080808080ull;
    const auto null = [](uint64_t v) { return (v - kEins) & ~v & kHoch; };
    uint64_t a = w & kHoch;
    a |= (w - kEins * 0x20) & ~w & kHoch;
    a |= null(w ^ (kEins * 0x7F));
    if (mitRueckstrich) a |= null(w ^ (kEins * '\\'));
    return a != 0;
}

// Whether s is valid UTF-8 without a character that Sichtbar escapes; a backslash counts only
// with mitRueckstrich. Plain ASCII is looked at eight bytes at a time.
bool OhneVersteckte(std::string_view s, bool mitRueckstrich) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            if (!Auffaellig(w, mitRueckstrich)) {
                i += 8;
                continue;
            }
        }
        const uint8_t b = p[i];
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F || (b == '\\' && mitRueckstrich)) return false;
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || Versteckte().contains(c)) return false;
    }
    return true;
}

} // namespace

std::string Sichtbar(std::string_view s) {
    if (IstSchonSichtbar(s)) return std::string(s);
    return JeZeichen(s, [](UChar32 c, std::string_view bytes, std::string& aus) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (c == '\\') {
            aus += "\\\\";
        } else if (c < 0x80 ? c < 0x20 || c == 0x7F : Versteckte().contains(c)) {
            const bool gross = c > 0xFFFF;
            aus += gross ? "\\U" : "\\u";
            for (int schiebe = gross ? 28 : 12; schiebe >= 0; schiebe -= 4)
                aus.push_back(kHex[(c >> schiebe) & 0xF]);
        } else {
            aus.append(bytes);
        }
    });
}

bool IstSchonSichtbar(std::string_view s) { return OhneVersteckte(s, true); }

bool OhneUnsichtbares(std::string_view s) { return OhneVersteckte(s, false); }

bool IstGueltigesUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

} // namespace Sortello::Kern::Text
