#pragma once
// Case-blind UTF-8 text by Unicode simple case folding. Bytes that are not valid
// UTF-8 are kept as they are, so two different broken names never compare equal.
#include <cstddef>
#include <string>
#include <string_view>

namespace Sortello::Kern::Text {

// The simple case fold of s (ASCII fast path, ICU for the rest).
std::string Falten(std::string_view s);
// Appends the fold of s to aus; invalid sequences are copied byte by byte.
void FaltenNach(std::string_view s, std::string& aus);

// Whether s is plain ASCII, where folding only lowers A to Z.
bool NurAscii(std::string_view s);

// Ordinal comparison of the folded texts: <0, 0, >0.
int VergleichOhneFall(std::string_view a, std::string_view b);
bool GleichOhneFall(std::string_view a, std::string_view b);
bool BeginntOhneFall(std::string_view s, std::string_view anfang);
bool EndetOhneFall(std::string_view s, std::string_view ende);
// Index of the first case-blind occurrence of nadel in s (byte offset in s), or npos.
std::size_t FindeOhneFall(std::string_view s, std::string_view nadel);

struct HashOhneFall {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
};
struct GleichOhneFallVgl {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return GleichOhneFall(a, b); }
};
struct KleinerOhneFall {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return VergleichOhneFall(a, b) < 0; }
};

// s with every invalid UTF-8 sequence replaced by U+FFFD: for text shown to people or
// written as JSON, never for a path used in a file operation.
std::string GueltigesUtf8(std::string_view s);
bool IstGueltigesUtf8(std::string_view s);

// s as text for people (reports, the window): invalid UTF-8 becomes U+FFFD; every control
// character (below U+0020, U+007F and U+0080 to U+009F), the line and paragraph separators
// (U+2028, U+2029), every format character (Unicode category Cf: the bidirectional marks and
// overrides, the tags, the zero width space …) and every code point that is ignorable by
// default (Default_Ignorable_Code_Point: the Hangul fillers, the Mongolian variation
// selectors …) shows as "\u" and four hexadecimal digits ("\u000A", "\u202E"), above U+FFFF
// as "\U" and eight ("\U000E0041"); a backslash itself shows doubled ("\\"). So no file name
// can start a line of its own, send a terminal command, reorder what stands around it, hide a
// character or pass for one that holds an escaped character. The zero width non-joiner and
// joiner (U+200C, U+200D) and the variation selectors (U+FE00 to U+FE0F, U+E0100 to U+E01EF)
// stay. Never for a path used in a file operation.
std::string Sichtbar(std::string_view s);
// Whether Sichtbar(s) == s, without a copy.
bool IstSchonSichtbar(std::string_view s);
// Whether s is valid UTF-8 and holds no character that Sichtbar shows escaped for being
// invisible or a control; a backslash may stand in it. For text typed by people, such as a
// path, that is shown as typed.
bool OhneUnsichtbares(std::string_view s);

} // namespace Sortello::Kern::Text
