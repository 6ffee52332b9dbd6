/*
 * Lexical helpers for "/"-separated byte paths. None of them touches the file system.
 * Normalisieren turns any input into the form that IstNormal accepts. The remaining functions
 * split, join and compare paths by whole components.
 */
#include "Sortello.Kern/Pfad.h"

#include <vector>

namespace Sortello::Kern::Pfad {

bool IstNormal(std::string_view p) {
    if (p.empty() || p[0] != '/') return false;
    if (p.size() == 1) return true;
    if (p.find('\0') != std::string_view::npos) return false;
    if (p.back() == '/') return false;
    size_t i = 1;
    // No trailing "/" is left, so the last segment runs to the end. "/a//b" stops at its empty
    // middle segment.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        std::string_view teil = p.substr(i, j - i);
        if (teil.empty() || teil == "." || teil == "..") return false;
        i = j + 1;
    }
    return true;
}

std::optional<std::string> Normalisieren(std::string_view p, std::string_view basis) {
    if (p.empty() || p.find('\0') != std::string_view::npos || basis.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string voll;
    if (p[0] != '/') {
        if (basis.empty() || basis[0] != '/') return std::nullopt;
        voll.assign(basis);
        voll.push_back('/');
    }
    voll.append(p);
    std::vector<std::string_view> teile;
    for (auto teil : Segmente(voll)) {
        // At the root nothing is popped: "/a/../../b" gives "/b".
        if (teil == "..") {
            if (!teile.empty()) teile.pop_back();
        } else if (teil != ".") {
            teile.push_back(teil);
        }
    }
    std::string aus;
    aus.reserve(voll.size());
    for (auto t : teile) {
        aus.push_back('/');
        aus.append(t);
    }
    // When every segment is removed, as with "/.." or "/.", the result is the root.
    if (aus.empty()) aus = "/";
    return aus;
}

std::string Verbinden(std::string_view a, std::string_view b) {
    std::string aus(a);
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    if (aus.empty() || aus.back() != '/') aus.push_back('/');
    aus.append(b);
    return aus;
}

std::string_view Name(std::string_view p) {
    // The root keeps its slash, so rfind finds 0 and the name is "". "/a/b/" gives "b".
    if (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    size_t k = p.rfind('/');
    if (k == std::string_view::npos) return p;
    return p.substr(k + 1);
}

std::optional<std::string> Eltern(std::string_view p) {
    if (p.empty() || p == "/") return std::nullopt;
    size_t k = p.rfind('/');
    if (k == std::string_view::npos) return std::nullopt;
    // "/x" gives "/" rather than an empty string.
    if (k == 0) return std::string("/");
    return std::string(p.substr(0, k));
}

std::string_view Endung(std::string_view name) {
    size_t k = name.rfind('.');
    // A leading dot is not an extension: ".profile" gives "". "a.tar.gz" gives "gz".
    if (k == std::string_view::npos || k == 0) return {};
    return name.substr(k + 1);
}

std::vector<std::string_view> Teile(std::string_view p) {
    std::vector<std::string_view> aus;
    for (;;) {
        size_t j = p.find('/');
        // With no "/" left, substr(0, npos) takes the rest, which may be empty.
        aus.push_back(p.substr(0, j));
        if (j == std::string_view::npos) return aus;
        p.remove_prefix(j + 1);
    }
}

std::vector<std::string_view> Segmente(std::string_view p, std::string_view trenner) {
    std::vector<std::string_view> aus;
    while (!p.empty()) {
        size_t j = p.find_first_of(trenner);
        // j == 0 means a separator directly follows another, so that empty part is skipped: "a//b"
        // gives "a" and "b".
        if (j != 0) aus.push_back(p.substr(0, j));
        if (j == std::string_view::npos) break;
        p.remove_prefix(j + 1);
    }
    return aus;
}

bool IstInnerhalb(std::string_view p, std::string_view basis) {
    // Every absolute path lies inside the root.
    if (basis == "/") return !p.empty() && p[0] == '/';
    if (p.size() < basis.size() || p.compare(0, basis.size(), basis) != 0) return false;
    // The next byte must be "/", so "/ab" is not inside "/a".
    return p.size() == basis.size() || p[basis.size()] == '/';
}

bool IstUnterhalb(std::string_view p, std::string_view basis) {
    return p != basis && IstInnerhalb(p, basis);
}

} // namespace Sortello::Kern::Pfad
