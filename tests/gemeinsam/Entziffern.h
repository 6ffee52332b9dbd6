#pragma once
// How a reader takes a name that Sichtbar escaped: "\\" is a backslash, "\u" with four and "\U"
// with eight upper-case hexadecimal digits a code point, everything else itself. None for a
// backslash that starts none of these. Shared by the tests and the fuzz target of the escaping.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SortelloTest {

inline void Utf8Anhaengen(uint32_t c, std::string& aus) {
    if (c < 0x80) {
        aus.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        aus.push_back(static_cast<char>(0xC0 | (c >> 6)));
        aus.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        aus.push_back(static_cast<char>(0xE0 | (c >> 12)));
        aus.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        aus.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        aus.push_back(static_cast<char>(0xF0 | (c >> 18)));
        aus.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        aus.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        aus.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

inline std::optional<std::string> Entziffert(std::string_view t) {
    std::string aus;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\\') {
            aus.push_back(t[i]);
            continue;
        }
        const char art = i + 1 < t.size() ? t[i + 1] : '\0';
        if (art == '\\') {
            aus.push_back('\\');
            ++i;
            continue;
        }
        const std::size_t stellen = art == 'u' ? 4 : art == 'U' ? 8 : 0;
        if (stellen == 0 || i + 2 + stellen > t.size()) return std::nullopt;
        uint32_t c = 0;
        for (std::size_t k = 0; k < stellen; ++k) {
            const char z = t[i + 2 + k];
            if (z >= '0' && z <= '9')
                c = c * 16 + static_cast<uint32_t>(z - '0');
            else if (z >= 'A' && z <= 'F')
                c = c * 16 + static_cast<uint32_t>(z - 'A' + 10);
            else
                return std::nullopt;
        }
        Utf8Anhaengen(c, aus);
        i += 1 + stellen;
    }
    return aus;
}

} // namespace SortelloTest
