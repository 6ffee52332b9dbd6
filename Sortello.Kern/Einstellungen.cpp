/*
 * Reads, writes and merges the settings file. Lesen first examines the path without following
 * links, except to a regular file owned by the user. It then reads the bytes up to LeseGrenze,
 * turns them into UTF-8 according to any byte-order mark, and feeds them to a streaming JSON
 * reader (Leser) that fills an Einstellungen. The outcome is recorded as an Einstellungsstand:
 * missing, valid, empty, broken, foreign or unreadable. Speichern builds the text with JsonText,
 * writes it beside the current target, and moves an unusable old file aside to a numbered
 * ".defekt" name before finishing the write. Zusammenfuehren merges two edits of a shared base
 * setting by setting.
 */
#include "Sortello.Kern/Einstellungen.h"

#include "Sortello.Kern/AtomarSchreiben.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/Ordner.h"
#include "Sortello.Kern/Text.h"

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_set>

namespace Sortello::Kern {

namespace {

// Nesting deeper than this makes the file invalid.
constexpr int kHoechstTiefe = 64;
// Kept copies of broken files, numbered; the numbers never run out in practice.
constexpr int kHoechstDefekte = 10000;

using Plattform::Ordner::KleinerInhalt;

// The bytes of the file at pfad; no regular file there (missing, a folder, a link, a
// device or pipe) gives KeineDatei. Other failures raise the Fehler family.
KleinerInhalt LiesRoh(const std::string& pfad) {
    // Lesen turns a ZuGross result into Kaputt, and any other result than Gelesen into Fremd.
    return Plattform::Ordner::KleineDateiLesen(pfad, Einstellungen::LeseGrenze);
}

// Values above U+10FFFF or in the surrogate range have no UTF-8 form, so they become U+FFFD.
// U8_APPEND_UNSAFE writes one to four bytes, which is why a four-byte buffer is enough: 0x41 gives
// one byte, 0x1F600 gives four.
void Utf8Anhaengen(std::string& aus, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    uint8_t puffer[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(puffer, n, c);
    aus.append(reinterpret_cast<const char*>(puffer), static_cast<size_t>(n));
}

// gross picks big-endian unit order. A high surrogate combines only with a following low one: D83D
// then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate with no low one after
// it stays as it is and is replaced by Utf8Anhaengen.
std::string AusUtf16(std::string_view b, bool gross) {
    std::string aus;
    auto einheit = [&](size_t i) -> uint32_t {
        auto x = static_cast<uint8_t>(b[i]), y = static_cast<uint8_t>(b[i + 1]);
        return gross ? (uint32_t{x} << 8 | y) : (uint32_t{y} << 8 | x);
    };
    size_t i = 0;
    while (i + 1 < b.size()) {
        uint32_t c = einheit(i);
        i += 2;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < b.size()) {
            uint32_t d = einheit(i);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                i += 2;
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
            }
        }
        Utf8Anhaengen(aus, c); // a lone surrogate becomes U+FFFD
    }
    // An odd trailing byte cannot form a unit and yields one U+FFFD.
    if (i < b.size()) Utf8Anhaengen(aus, 0xFFFD);
    return aus;
}

// gross reads each group of four bytes in order; otherwise it reads them reversed, so the
// little-endian bytes 41 00 00 00 give 0x41. One to three leftover bytes yield a single U+FFFD.
std::string AusUtf32(std::string_view b, bool gross) {
    std::string aus;
    size_t i = 0;
    for (; i + 3 < b.size(); i += 4) {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            uint32_t byte = static_cast<uint8_t>(b[i + static_cast<size_t>(gross ? k : 3 - k)]);
            c = c << 8 | byte;
        }
        Utf8Anhaengen(aus, c);
    }
    if (i < b.size()) Utf8Anhaengen(aus, 0xFFFD);
    return aus;
}

// The file's text as valid UTF-8; a byte-order mark chooses the encoding and is dropped.
std::string Dekodieren(std::string_view b) {
    using namespace std::string_view_literals;
    if (b.starts_with("\xEF\xBB\xBF"sv)) return Text::GueltigesUtf8(b.substr(3));
    // The UTF-32 little-endian mark is tested before the UTF-16 one because FF FE begins both.
    if (b.starts_with("\xFF\xFE\x00\x00"sv)) return AusUtf32(b.substr(4), false);
    if (b.starts_with("\x00\x00\xFE\xFF"sv)) return AusUtf32(b.substr(4), true);
    if (b.starts_with("\xFF\xFE"sv)) return AusUtf16(b.substr(2), false);
    if (b.starts_with("\xFE\xFF"sv)) return AusUtf16(b.substr(2), true);
    return Text::GueltigesUtf8(b);
}

// Also true for an empty string, because find_first_not_of then finds nothing.
bool NurLeerraum(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Takes the events of the JSON reader and sets the properties. Any value that does not fit
// stops the reader; the caller then falls back to the defaults.
class Leser {
public:
    // tiefe_ counts open containers. The top object is depth 1, its keys choose a target in ziel_,
    // and list elements sit at depth 2. Any callback that returns false makes sax_parse fail, and
    // Deuten then yields no settings.
    explicit Leser(Einstellungen& e) : e_(e) {}

    bool null() { return Skalar(Art::Null); }
    bool boolean(bool) { return Skalar(Art::Sonst); }
    // A negative value is passed with ohneVorzeichen 0, so only unsigned input meets the range
    // check in Ganzzahl. An unsigned value of 2^63 or more is refused there rather than wrapped by
    // the cast.
    bool number_integer(int64_t v) { return Ganzzahl(v, v >= 0 ? static_cast<uint64_t>(v) : 0, v < 0); }
    bool number_unsigned(uint64_t v) { return Ganzzahl(static_cast<int64_t>(v), v, false); }
    // Booleans and floats are accepted only as the value of an unknown key or inside a skipped
    // container; for a number or list key they fail the file.
    bool number_float(double, const std::string&) { return Skalar(Art::Sonst); }
    // Skalar reads the string through text_ straight away, while the reader still owns it.
    bool string(std::string& s) {
        text_ = &s;
        return Skalar(Art::Text);
    }
    bool binary(std::vector<std::uint8_t>&) { return false; }

    // Depth is counted before the skip check so that Ende stays balanced inside skipped
    // containers. More than 64 levels fail even there.
    bool start_object(std::size_t) {
        if (++tiefe_ > kHoechstTiefe) return false;
        if (ueberspringenAb_) return true;
        if (tiefe_ == 1) {
            objekt_ = true;
            return true;
        }
        return BeginneUnbekannt();
    }
    bool end_object() { return Ende(); }
    // ziel_ is reset for each key, so an unknown key never inherits the previous target. A
    // repeated key sets its property again, and the later value wins.
    bool key(std::string& k) {
        if (ueberspringenAb_ || tiefe_ != 1) return true;
        ziel_ = Ziel::Unbekannt;
        if (k == "GrossAb") ZielZahl(&e_.GrossAb);
        else if (k == "GrossAlterTage") ZielZahl(&e_.GrossAlterTage);
        else if (k == "DownloadsAlterTage") ZielZahl(&e_.DownloadsAlterTage);
        else if (k == "InstallerAlterTage") ZielZahl(&e_.InstallerAlterTage);
        else if (k == "DuplikateAb") ZielZahl(&e_.DuplikateAb);
        else if (k == "IphoneBackupAlterTage") ZielZahl(&e_.IphoneBackupAlterTage);
        else if (k == "Ausgeschlossen") ZielListe(&e_.Ausgeschlossen);
        else if (k == "Netzlaufwerke") ZielListe(&e_.Netzlaufwerke);
        else if (k == "LaufwerkeAus") ZielListe(&e_.LaufwerkeAus);
        else if (k == "NurOrdner") ZielListe(&e_.NurOrdner);
        return true;
    }
    // Only the array value of a list key at depth 2 is collected. A top-level array reaches
    // BeginneUnbekannt at depth 1 and fails.
    bool start_array(std::size_t) {
        if (++tiefe_ > kHoechstTiefe) return false;
        if (ueberspringenAb_) return true;
        if (tiefe_ == 2 && ziel_ == Ziel::Liste) {
            sammlung_.clear();
            return true;
        }
        return BeginneUnbekannt();
    }
    bool end_array() {
        // Unskipped arrays at depth 2 exist only for list keys, so liste_ is set here. The whole
        // list is replaced when its array closes.
        if (!ueberspringenAb_ && tiefe_ == 2) *liste_ = std::move(sammlung_);
        return Ende();
    }
    // Any syntax error makes sax_parse return false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }

    // The top value was an object (not the null).
    bool Objekt() const { return objekt_; }

private:
    enum class Art { Null, Text, Sonst };
    enum class Ziel { Unbekannt, Zahl64, Zahl32, Liste };

    void ZielZahl(int64_t* z) {
        ziel_ = Ziel::Zahl64;
        zahl64_ = z;
    }
    void ZielZahl(int32_t* z) {
        ziel_ = Ziel::Zahl32;
        zahl32_ = z;
    }
    void ZielListe(std::vector<std::string>* l) {
        ziel_ = Ziel::Liste;
        liste_ = l;
    }

    // A container as the value of a key that names no property is skipped whole; anywhere
    // else a container does not fit.
    bool BeginneUnbekannt() {
        // ueberspringenAb_ becomes 2, and every event until that container closes is accepted
        // without effect. For example, {"X": {"a": [1]}} leaves all settings untouched.
        if (tiefe_ == 2 && ziel_ == Ziel::Unbekannt) {
            ueberspringenAb_ = tiefe_;
            return true;
        }
        return false;
    }
    bool Ende() {
        // The comparison uses the depth of the container being closed, so it must happen before
        // the decrement.
        if (ueberspringenAb_ == tiefe_) ueberspringenAb_ = 0;
        --tiefe_;
        return true;
    }

    // Numbers under unknown keys are ignored. A number at depth 0 or inside a list fails. For a
    // 32-bit field, 3000000000 is out of range and fails the whole file.
    bool Ganzzahl(int64_t wert, uint64_t ohneVorzeichen, bool negativ) {
        if (ueberspringenAb_ || (tiefe_ == 1 && ziel_ == Ziel::Unbekannt)) return true;
        if (tiefe_ != 1) return false;
        if (!negativ && ohneVorzeichen > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        if (ziel_ == Ziel::Zahl64) {
            *zahl64_ = wert;
            return true;
        }
        if (ziel_ == Ziel::Zahl32 && wert >= std::numeric_limits<int32_t>::min() &&
            wert <= std::numeric_limits<int32_t>::max()) {
            *zahl32_ = static_cast<int32_t>(wert);
            return true;
        }
        return false;
    }

    // At depth 0 only null is accepted, which is a null file. At depth 1, null clears a list but
    // fails for a number key. At depth 2, null adds an empty entry, which JsonText writes back as
    // null.
    bool Skalar(Art art) {
        if (ueberspringenAb_) return true;
        if (tiefe_ == 0) return art == Art::Null; // the whole file is null
        if (tiefe_ == 1) {
            if (ziel_ == Ziel::Unbekannt) return true;
            if (ziel_ == Ziel::Liste && art == Art::Null) {
                liste_->clear();
                return true;
            }
            return false;
        }
        // tiefe_ 2: an element of a list
        if (art == Art::Null) {
            sammlung_.emplace_back();
            return true;
        }
        if (art != Art::Text) return false;
        // Only absolute paths are kept, in their normal form; a NUL cannot be in a path.
        if (text_->find('\0') == std::string::npos)
            if (auto normal = Pfad::Normalisieren(*text_)) sammlung_.push_back(std::move(*normal));
        // Entries that hold a NUL or that Pfad::Normalisieren rejects are dropped without failing
        // the file.
        return true;
    }

    Einstellungen& e_;
    int tiefe_ = 0;
    // 0 means no skipping; skipping only ever starts at depth 2, so 0 cannot clash with a real
    // depth.
    int ueberspringenAb_ = 0;
    bool objekt_ = false;
    Ziel ziel_ = Ziel::Unbekannt;
    int64_t* zahl64_ = nullptr;
    int32_t* zahl32_ = nullptr;
    std::vector<std::string>* liste_ = nullptr;
    std::vector<std::string> sammlung_;
    std::string* text_ = nullptr;
};

// The settings in a file's text, or none when the text is no valid settings JSON.
std::optional<Einstellungen> Deuten(const std::string& text) {
    // A second byte-order mark is no white space; the JSON reader would skip it silently.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    // The JSON reader takes a NUL for the end of its input and would ignore what follows;
    // valid JSON holds none outside its escapes.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    // Keys that are absent keep the default values of e.
    Einstellungen e;
    Leser leser(e);
    // Strict mode fails on anything after the top value, and comments are not allowed.
    if (!nlohmann::json::sax_parse(text, &leser, nlohmann::json::input_format_t::json, true, false))
        return std::nullopt;
    // Objekt is false only for a null file, which yields the defaults.
    return leser.Objekt() ? e : Einstellungen{};
}

void JsonString(std::string& aus, std::string_view roh) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto u = [&](uint32_t c) {
        aus += "\\u";
        // Writes four hex digits, from bit 12 down to bit 0.
        for (int s = 12; s >= 0; s -= 4) aus.push_back(kHex[(c >> s) & 0xF]);
    };
    const std::string text = Text::GueltigesUtf8(roh);
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    aus.push_back('"');
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        switch (c) {
        case '\\': aus += "\\\\"; continue;
        case '\n': aus += "\\n"; continue;
        case '\r': aus += "\\r"; continue;
        case '\t': aus += "\\t"; continue;
        case '\b': aus += "\\b"; continue;
        case '\f': aus += "\\f"; continue;
        case '"': case '&': case '\'': case '+': case '<': case '>': case '`': u(static_cast<uint32_t>(c)); continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            aus.push_back(static_cast<char>(c));
        } else if (c > 0xFFFF) {
            uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            u(0xD800 + (v >> 10));
            u(0xDC00 + (v & 0x3FF));
        } else {
            u(static_cast<uint32_t>(c));
        }
    }
    aus.push_back('"');
}

// What lies at the settings path.
struct Ort {
    enum class Art { Fehlt, Datei, Unbrauchbar };
    Art Was = Art::Fehlt;
    std::string Ziel;     // Datei: the regular file to read and replace (a link's target)
    std::string Problem;  // Unbrauchbar: why it cannot be used
};

// lstat examines the link itself rather than its target. ENOENT and ENOTDIR count as missing, and
// other failures throw. realpath resolves every link in the chain. A target that is missing or
// looping is Unbrauchbar, while EACCES propagates as an error.
Ort Untersuchen(const std::string& pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        WirfErrno(errno, pfad);
    }
    if (S_ISREG(st.st_mode)) return {Ort::Art::Datei, pfad, {}};
    if (S_ISDIR(st.st_mode)) return {};  // no file there; saving refuses it
    if (!S_ISLNK(st.st_mode)) return {Ort::Art::Unbrauchbar, {}, "ist keine gewöhnliche Datei"};
    // A link: followed only to a regular file of the link's owner, which is ours.
    const uid_t besitzer = st.st_uid;
    char* echt = ::realpath(pfad.c_str(), nullptr);
    if (!echt) {
        if (errno == EACCES) WirfErrno(errno, pfad);
        return {Ort::Art::Unbrauchbar, {}, "ist eine Verknüpfung ins Leere"};
    }
    std::string ziel(echt);
    std::free(echt);
    if (::lstat(ziel.c_str(), &st) != 0) {
        if (errno == EACCES) WirfErrno(errno, pfad);
        return {Ort::Art::Unbrauchbar, {}, "ist eine Verknüpfung ins Leere"};
    }
    if (!S_ISREG(st.st_mode))
        return {Ort::Art::Unbrauchbar, {}, "ist eine Verknüpfung auf etwas anderes als eine Datei"};
    // The target must belong to the link's owner and also to the effective user.
    if (st.st_uid != besitzer || st.st_uid != ::geteuid())
        return {Ort::Art::Unbrauchbar, {}, "ist eine Verknüpfung auf eine Datei eines anderen Benutzers"};
    return {Ort::Art::Datei, std::move(ziel), {}};
}

} // namespace

// Tries DefektName(pfad, 1), then 2, and so on: if "x.defekt" exists, the next try is
// "x.defekt.2". RENAME_NOREPLACE refuses an existing name atomically. EINVAL, ENOSYS and
// EOPNOTSUPP mean the flag is unsupported, and the method falls back first to link and unlink,
// then to a plain rename.
std::string Einstellungen::Aufbewahren(const std::string& datei, const std::string& pfad) {
    for (int n = 1; n <= kHoechstDefekte; ++n) {
        const std::string ziel = Einstellungen::DefektName(pfad, n);
        if (::renameat2(AT_FDCWD, datei.c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return ziel;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) WirfErrno(errno, datei);
        // A file system without the no-replace flag: a hard link cannot replace either.
        if (::link(datei.c_str(), ziel.c_str()) == 0) {
            // The file is already reachable under ziel, so removing the old name completes the
            // move.
            if (::unlink(datei.c_str()) != 0) WirfErrno(errno, datei);
            return ziel;
        }
        if (errno == EEXIST) continue;
        // No hard links either (FAT): a name nothing holds right now.
        struct stat st;
        if (::lstat(ziel.c_str(), &st) == 0) continue;
        if (errno != ENOENT) WirfErrno(errno, ziel);
        if (std::rename(datei.c_str(), ziel.c_str()) != 0) WirfErrno(errno, datei);
        return ziel;
    }
    // Every name taken: better no save than a lost file.
    throw IoFehler("Zu viele defekte Einstellungsdateien: " + pfad);
}

// stand.Ziel starts as pfad and becomes a link's target, so that a later save replaces the target.
// ZugriffVerweigert propagates, a file that vanishes between the look and the read counts as
// missing, and any other Fehler becomes Lesefehler.
Einstellungsstand Einstellungen::Lesen(const std::string& pfad) {
    using Art = Einstellungsstand::Art;
    Einstellungsstand stand;
    stand.Ziel = pfad;
    auto unbrauchbar = [&](Art art, std::string warum) {
        stand.Was = art;
        stand.Problem = std::move(warum);
        return stand;
    };
    KleinerInhalt roh;
    try {
        Ort ort = Untersuchen(pfad);
        if (ort.Was == Ort::Art::Fehlt) return stand;
        if (ort.Was == Ort::Art::Unbrauchbar) return unbrauchbar(Art::Fremd, ort.Problem);
        stand.Ziel = std::move(ort.Ziel);
        roh = LiesRoh(stand.Ziel);
    } catch (const ZugriffVerweigert&) {
        throw;
    } catch (const DateiFehlt&) {
        // Gone between the look and the read.
        stand.Ziel = pfad;
        return stand;
    } catch (const Fehler& f) {
        return unbrauchbar(Art::Lesefehler, std::string("lässt sich nicht lesen: ") + f.what());
    }
    if (roh.Ergebnis == KleinerInhalt::Art::ZuGross)
        return unbrauchbar(Art::Kaputt, "ist grösser als " + std::to_string(LeseGrenze >> 20) + " MiB");
    // Swapped for something else since it was looked at.
    if (roh.Ergebnis != KleinerInhalt::Art::Gelesen) {
        // Ziel goes back to pfad, so a save writes at the path itself and not at the swapped-in
        // object.
        stand.Ziel = pfad;
        return unbrauchbar(Art::Fremd, "ist keine gewöhnliche Datei");
    }
    stand.Bytes = std::move(roh.Bytes);
    const std::string text = Dekodieren(stand.Bytes);
    // Deuten runs first, so text that JSON rejects but that is empty or white space counts as Leer
    // rather than Kaputt.
    if (auto e = Deuten(text)) {
        stand.Was = Art::Gueltig;
        stand.Werte = std::move(*e);
        return stand;
    }
    // Empty or only white space: nothing was set.
    if (NurLeerraum(text)) {
        stand.Was = Art::Leer;
        return stand;
    }
    return unbrauchbar(Art::Kaputt, "ist keine gültige Einstellungsdatei");
}

// problem is cleared on every call and set only when Lesen reported a problem. Every state other
// than Gueltig returns the default values.
Einstellungen Einstellungen::Laden(const std::string& pfad, std::optional<std::string>* problem) {
    Einstellungsstand stand = Lesen(pfad);
    if (problem) {
        problem->reset();
        if (!stand.Problem.empty()) *problem = std::move(stand.Problem);
    }
    return std::move(stand.Werte);
}

// There is no Leer case here: empty bytes give nullopt.
std::optional<Einstellungen> Einstellungen::AusBytes(std::string_view bytes) { return Deuten(Dekodieren(bytes)); }

std::string Einstellungen::DefektName(const std::string& pfad, int n) {
    // n = 1 gives "x.defekt" and n = 3 gives "x.defekt.3"; no name ends in ".defekt.1".
    return n <= 1 ? pfad + ".defekt" : pfad + ".defekt." + std::to_string(n);
}

std::optional<std::string> Einstellungen::Beiseitelegen(const std::string& pfad, const Einstellungsstand& stand) {
    switch (stand.Was) {
    // Kaputt moves the file that was read, which for a link is its target. Fremd moves whatever
    // lies at pfad itself.
    case Einstellungsstand::Art::Kaputt: return Aufbewahren(stand.Ziel, stand.Ziel);
    case Einstellungsstand::Art::Fremd: return Aufbewahren(pfad, pfad);
    case Einstellungsstand::Art::Lesefehler:
        // An unreadable file is not moved, and saving throws instead.
        throw IoFehler("«" + Text::GueltigesUtf8(pfad) + "» " + stand.Problem);
    default: return std::nullopt;
    }
}

std::string Einstellungen::DateiText() const {
    // Speichern calls this before touching any file, so a list that is too long leaves the
    // existing file as it was.
    std::string text = JsonText();
    // Nothing the program writes may be too large to read back.
    if (text.size() > GroessteDatei)
        throw IoFehler("Die Einstellungen wären mit " + Format::Groesse(static_cast<int64_t>(text.size())) +
                       " zu gross für ihre Datei (höchstens " + Format::Groesse(int64_t{GroessteDatei}) +
                       "). Entferne Ordner aus den Listen.");
    return text;
}

void Einstellungen::Speichern(const std::string& pfad) const {
    const std::string text = DateiText();
    // The current file is examined again at save time, so the write follows a link to its current
    // target.
    const Einstellungsstand stand = Lesen(pfad);
    Schreibziel ziel(stand.Ziel, Schreibziel::Daneben{});
    ziel.Anhaengen(text);
    ziel.Bereitstellen();
    // Keep what we cannot read as settings: the user may still want what is in it.
    Beiseitelegen(pfad, stand);
    ziel.Abschliessen();
}

// Keys come in a fixed order with two-space indentation, and only the last list omits the trailing
// comma. An empty list is written as "[]", and an empty entry as null.
std::string Einstellungen::JsonText() const {
    std::string aus = "{\n";
    auto zahl = [&](const char* name, int64_t wert) {
        aus += "  \"";
        aus += name;
        aus += "\": ";
        aus += std::to_string(wert);
        aus += ",\n";
    };
    auto liste = [&](const char* name, const std::vector<std::string>& eintraege, bool letzte) {
        aus += "  \"";
        aus += name;
        aus += "\": [";
        for (size_t i = 0; i < eintraege.size(); ++i) {
            aus += i == 0 ? "\n    " : ",\n    ";
            if (eintraege[i].empty())
                aus += "null";
            else
                JsonString(aus, eintraege[i]);
        }
        if (!eintraege.empty()) aus += "\n  ";
        aus += letzte ? "]\n" : "],\n";
    };
    zahl("GrossAb", GrossAb);
    zahl("GrossAlterTage", GrossAlterTage);
    zahl("DownloadsAlterTage", DownloadsAlterTage);
    zahl("InstallerAlterTage", InstallerAlterTage);
    zahl("DuplikateAb", DuplikateAb);
    zahl("IphoneBackupAlterTage", IphoneBackupAlterTage);
    liste("Ausgeschlossen", Ausgeschlossen, false);
    liste("Netzlaufwerke", Netzlaufwerke, false);
    liste("LaufwerkeAus", LaufwerkeAus, false);
    liste("NurOrdner", NurOrdner, true);
    aus += "}";
    return aus;
}

namespace {

using Liste = std::vector<std::string>;

// If meine is unchanged, ihre is taken, and the other way round. Otherwise entries of ihre are
// kept when they are new or still in meine, and new entries of meine are appended. For basis
// [A,B], ihre [A,B,C] and meine [B,D], the result is [B,C,D]: a removal on either side holds.
Liste ListeZusammenfuehren(const Liste& basis, const Liste& ihre, const Liste& meine) {
    if (meine == basis) return ihre;
    if (ihre == basis) return meine;
    const std::unordered_set<std::string> vorher(basis.begin(), basis.end());
    const std::unordered_set<std::string> behalten(meine.begin(), meine.end());
    Liste aus;
    std::unordered_set<std::string> drin;
    for (const auto& p : ihre)
        if (!vorher.contains(p) || behalten.contains(p)) {
            aus.push_back(p);
            drin.insert(p);
        }
    for (const auto& p : meine)
        if (!vorher.contains(p) && drin.insert(p).second) aus.push_back(p);
    return aus;
}

} // namespace

Einstellungen Einstellungen::Zusammenfuehren(const Einstellungen& basis, const Einstellungen& ihre,
                                             const Einstellungen& meine) {
    Einstellungen e;
    auto wert = [&](auto Einstellungen::*feld) {
        // Takes meine's value when it changed from basis, otherwise ihre's. With basis 30, ihre 60
        // and meine 30 the result is 60; with meine 90 it is 90.
        e.*feld = meine.*feld != basis.*feld ? meine.*feld : ihre.*feld;
    };
    wert(&Einstellungen::GrossAb);
    wert(&Einstellungen::GrossAlterTage);
    wert(&Einstellungen::DownloadsAlterTage);
    wert(&Einstellungen::InstallerAlterTage);
    wert(&Einstellungen::DuplikateAb);
    wert(&Einstellungen::IphoneBackupAlterTage);
    for (auto feld : {&Einstellungen::Ausgeschlossen, &Einstellungen::Netzlaufwerke, &Einstellungen::LaufwerkeAus,
                      &Einstellungen::NurOrdner})
        e.*feld = ListeZusammenfuehren(basis.*feld, ihre.*feld, meine.*feld);
    return e;
}

std::string Einstellungen::AlterText(int32_t tage) {
    if (tage == 0) return "egal wie alt";
    // Months are taken as 30 days: 45 gives "45 Tage", 60 gives "2 Monate" and 364 gives "12
    // Monate".
    if (tage < 60) return "älter als " + std::to_string(tage) + " Tage";
    if (tage < 365) return "älter als " + std::to_string(tage / 30) + " Monate";
    if (tage == 365) return "älter als 1 Jahr";
    // Years are counted in whole years: 800 gives "2 Jahre".
    return "älter als " + std::to_string(tage / 365) + " Jahre";
}

} // namespace Sortello::Kern
