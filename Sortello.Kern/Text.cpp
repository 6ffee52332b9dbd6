#include "Sortello.Kern/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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
// Controls (C0, DEL, C1), the bidirectional marks and overrides, which can reorder what
// stands around them, the line and paragraph separators, where viewers break the line, and
// the characters that show nothing (zero width space, word joiner, byte order mark, soft
// hyphen), which hide in a name. The zero width (non-)joiner stays: scripts and emoji need it.
bool Unsichtbar(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x061C || c == 0x200B || c == 0x200E ||
           c == 0x200F || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || c == 0x2060 ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}
} // namespace

std::string Sichtbar(std::string_view s) {
    if (IstSchonSichtbar(s)) return std::string(s);
    return JeZeichen(s, [](UChar32 c, std::string_view bytes, std::string& aus) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (Unsichtbar(c)) {
            aus += "\\u";
            for (int schiebe = 12; schiebe >= 0; schiebe -= 4)
                aus.push_back(kHex[(c >> schiebe) & 0xF]);
        } else {
            aus.append(bytes);
        }
    });
}

bool IstSchonSichtbar(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    bool nurAscii = true;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0x20 || b == 0x7F) return false;
        if (b < 0x80) continue;
        nurAscii = false;
        // C1 controls (C2 80..9F), U+00AD (C2 AD), U+061C (D8 9C), U+200B, U+200E/F,
        // U+2028/9 and U+202A..E (E2 80 ..), U+2060 and U+2066..9 (E2 81 ..), U+FEFF (EF BB BF).
        const unsigned char b1 = i + 1 < n ? p[i + 1] : 0;
        const unsigned char b2 = i + 2 < n ? p[i + 2] : 0;
        if (b == 0xC2 && ((b1 >= 0x80 && b1 <= 0x9F) || b1 == 0xAD)) return false;
        if (b == 0xD8 && b1 == 0x9C) return false;
        if (b == 0xE2 && b1 == 0x80 &&
            (b2 == 0x8B || b2 == 0x8E || b2 == 0x8F || b2 == 0xA8 || b2 == 0xA9 || (b2 >= 0xAA && b2 <= 0xAE)))
            return false;
        if (b == 0xE2 && b1 == 0x81 && (b2 == 0xA0 || (b2 >= 0xA6 && b2 <= 0xA9))) return false;
        if (b == 0xEF && b1 == 0xBB && b2 == 0xBF) return false;
    }
    return nurAscii || IstGueltigesUtf8(s);
}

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
