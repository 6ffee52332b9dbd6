/*
 * Keeps one process-wide error log behind a timed mutex: Festlegen sets the path, Schreibe formats
 * the exception chain outside the lock and appends under it, and BeiTerminate, hooked by Anmelden,
 * logs an escaping exception before the previous handler and abort. Each write opens the file
 * afresh, requires a regular file owned by the effective user, and by its size appends, rewrites
 * it atomically through Gekuerzt, or streams its tail through GrossKuerzen. Only the three caught
 * file error types are swallowed.
 */
#include "FlinkwerkSortello/Fehlerprotokoll.h"

#include "Sortello.Kern/AtomarSchreiben.h"
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"
#include "Sortello.Kern/Zeit.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace Sortello::App {

namespace {

using namespace Sortello::Kern;

std::string Typ(const std::exception& e) {
    // Errors of the Kern family give their own type name; any other shows its demangled C++ name,
    // or the raw one when demangling fails, and the unique_ptr frees the demangled buffer.
    if (auto* f = dynamic_cast<const Fehler*>(&e)) return f->TypName();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

void Anhaengen(std::string& text, const std::exception& e) {
    text += Typ(e);
    text += ": ";
    text += e.what();
    try {
        // Throws only when e carries a nested exception, so each level of nesting adds one " --->
        // " line by recursion.
        std::rethrow_if_nested(e);
    } catch (const std::exception& innen) {
        text += "\n ---> ";
        Anhaengen(text, innen);
    } catch (...) {
        text += "\n ---> unbekannter Fehler";
    }
}

bool AbsoluterWert(const char* name, std::string& wert) {
    const char* w = std::getenv(name);
    if (!w || w[0] != '/') return false;
    auto n = Pfad::Normalisieren(w);
    if (!n) return false;
    wert = *n;
    return true;
}

std::string LiesAlles(int fd, const std::string& pfad) {
    std::string inhalt;
    char puffer[65536];
    off_t stelle = 0;
    for (;;) {
        ssize_t r = ::pread(fd, puffer, sizeof puffer, stelle);
        if (r < 0) {
            if (errno == EINTR) continue;
            WirfErrno(errno, pfad);
        }
        if (r == 0) break;
        inhalt.append(puffer, static_cast<size_t>(r));
        stelle += r;
    }
    return inhalt;
}

// How many bytes at the end of s belong to a character that is not complete yet (a lead
// byte followed by fewer continuation bytes than it announces).
size_t Unvollstaendig(std::string_view s) {
    // Looks back at most three bytes: an ASCII byte means the end is whole, continuation bytes are
    // passed over, and at a lead byte its announced length decides. Ending in E2 80, k is 2 and 2
    // < 3, so two bytes are held back.
    for (size_t k = 1; k <= 3 && k <= s.size(); ++k) {
        const auto c = static_cast<unsigned char>(s[s.size() - k]);
        if (c < 0x80) return 0;
        if ((c & 0xC0) == 0x80) continue;
        const size_t laenge = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return k < laenge ? k : 0;
    }
    return 0;
}

// The cut of a log too large to read whole: "…", a line feed, the last quarter of its bytes
// from the first character that starts there (as valid UTF-8), then the entry. Read and
// written in pieces.
void GrossKuerzen(int fd, off_t groesse, const std::string& pfad, std::string_view eintrag) {
    constexpr size_t kStueck = size_t{1} << 20;
    Schreibziel ziel(pfad);
    ziel.Anhaengen("\xE2\x80\xA6\n");
    std::vector<char> puffer(kStueck);
    std::string teil;
    // Starts at three quarters of the size: for 8,000,000 bytes, at 6,000,000.
    off_t stelle = groesse - groesse / 4;
    bool amSchnitt = true;
    for (;;) {
        ssize_t r = ::pread(fd, puffer.data(), puffer.size(), stelle);
        if (r < 0) {
            if (errno == EINTR) continue;
            WirfErrno(errno, pfad);
        }
        if (r == 0) break;
        stelle += r;
        std::string_view gelesen(puffer.data(), static_cast<size_t>(r));
        if (amSchnitt) {
            // The rest of a character that began before the cut is not kept.
            size_t k = 0;
            while (k < 3 && k < gelesen.size() && (static_cast<unsigned char>(gelesen[k]) & 0xC0) == 0x80) ++k;
            gelesen.remove_prefix(k);
            amSchnitt = false;
        }
        teil.append(gelesen);
        // Bytes of a character split across two reads stay in teil for the next round, so
        // GueltigesUtf8 never sees half a character at a piece boundary.
        const size_t ganz = teil.size() - Unvollstaendig(teil);
        ziel.Anhaengen(Text::GueltigesUtf8(std::string_view(teil).substr(0, ganz)));
        teil.erase(0, ganz);
    }
    // Whatever is left after the last read is an incomplete character at the file's end; it passes
    // through GueltigesUtf8 before the new entry.
    ziel.Anhaengen(Text::GueltigesUtf8(teil));
    ziel.Anhaengen(eintrag);
    ziel.Abschliessen();
}

} // namespace

void Fehlerprotokoll::Festlegen(const std::string& ordner) {
    std::lock_guard lock(sperre_);
    if (ordner.empty())
        pfad_.reset();
    else
        pfad_ = Pfad::Verbinden(ordner, "Fehler.log");
}

std::string Fehlerprotokoll::Ausweichdatei() {
    std::string ordner;
    if (AbsoluterWert("XDG_RUNTIME_DIR", ordner)) return Pfad::Verbinden(ordner, "FlinkwerkSortello-Fehler.log");
    // A shared temporary folder: the user id keeps users apart.
    if (!AbsoluterWert("TMPDIR", ordner)) ordner = "/tmp";
    return Pfad::Verbinden(ordner, "FlinkwerkSortello-Fehler-" + std::to_string(::getuid()) + ".log");
}

std::string Fehlerprotokoll::Datei() {
    std::lock_guard lock(sperre_);
    return pfad_ ? *pfad_ : Ausweichdatei();
}

std::string Fehlerprotokoll::FehlerText(const std::exception& fehler) {
    std::string text;
    Anhaengen(text, fehler);
    return text;
}

std::string Fehlerprotokoll::TypName(const std::exception& fehler) { return Typ(fehler); }

std::string Fehlerprotokoll::Gekuerzt(std::string_view inhalt) {
    std::string text = Text::GueltigesUtf8(inhalt);
    // Count characters (code points), then keep the last quarter of them.
    size_t zeichen = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++zeichen;
    size_t behalten = zeichen / 4;
    size_t start = text.size();
    // Walking back from the end, each lead byte used up counts one kept character, so start lands
    // on a character's first byte. Eight characters keep two; fewer than four keep none and only
    // "…\n" is returned.
    while (behalten > 0 && start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) --behalten;
    }
    return "\xE2\x80\xA6\n" + text.substr(start);
}

void Fehlerprotokoll::Schreibe(std::string_view quelle, const std::exception& fehler) {
    // The text is built before the lock is taken, so formatting does not hold up other writers.
    std::string text = FehlerText(fehler);
    std::lock_guard lock(sperre_);
    SchreibeGesperrt(quelle, text);
}

void Fehlerprotokoll::SchreibeGesperrt(std::string_view quelle, const std::string& text) {
    // Read under the caller's lock; until Festlegen names a folder, entries go to the fallback
    // file.
    const std::string pfad = pfad_ ? *pfad_ : Ausweichdatei();
    std::string eintrag = Zeit::LokalText(Zeit::Jetzt(), "%Y-%m-%d %H:%M:%S");
    eintrag += " [";
    eintrag += quelle;
    eintrag += "] ";
    eintrag += Text::GueltigesUtf8(text);
    eintrag += "\n\n";
    try {
        // Never through a link, never blocking on a FIFO, private to the user.
        Deskriptor d(::open(pfad.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!d) WirfErrno(errno, pfad);
        struct stat st {};
        if (::fstat(d.Get(), &st) != 0) WirfErrno(errno, pfad);
        if (!S_ISREG(st.st_mode)) throw IoFehler(pfad + ": keine gewöhnliche Datei");
        if (st.st_uid != ::geteuid()) throw ZugriffVerweigert(pfad + ": gehört einem anderen Benutzer");
        // Checked from the largest size down: above 4,000,000 bytes the tail is streamed, above
        // 1,000,000 the whole log is read and rewritten, otherwise the entry is appended in place.
        if (st.st_size > kGanzGelesen) {
            GrossKuerzen(d.Get(), st.st_size, pfad, eintrag);
            return;
        }
        if (st.st_size > kGrenze) {
            AtomarSchreiben(pfad, Gekuerzt(LiesAlles(d.Get(), pfad)) + eintrag);
            return;
        }
        if (int e = AllesSchreiben(d.Get(), eintrag)) WirfErrno(e, pfad);
    } catch (const IoFehler&) {
    } catch (const ZugriffVerweigert&) {
    } catch (const DateiFehlt&) {
    }
}

void Fehlerprotokoll::Anmelden() {
    std::lock_guard lock(sperre_);
    std::terminate_handler alt = std::get_terminate();
    // Storing our own handler as vorheriger_ would make BeiTerminate call itself, so a repeated
    // call returns here.
    if (alt == &Fehlerprotokoll::BeiTerminate) return;
    vorheriger_ = alt;
    std::set_terminate(&Fehlerprotokoll::BeiTerminate);
}

void Fehlerprotokoll::BeiTerminate() {
    static std::atomic<bool> schonDa{false};
    // Only the first arrival logs; a second terminate, from another thread or from inside the
    // logging, goes straight to the previous handler and abort.
    if (!schonDa.exchange(true)) {
        try {
            if (std::exception_ptr p = std::current_exception()) {
                try {
                    std::rethrow_exception(p);
                } catch (const std::exception& e) {
                    std::string text = FehlerText(e);
                    // The thread that ends the process may itself hold the lock.
                    std::unique_lock lock(sperre_, std::defer_lock);
                    // Without the lock after two seconds the entry is given up, so the dying
                    // process is not held up longer.
                    if (lock.try_lock_for(std::chrono::seconds(2))) SchreibeGesperrt("Unbehandelt", text);
                } catch (...) {
                }
            }
        } catch (...) {
        }
    }
    if (vorheriger_) vorheriger_();
    std::abort();
}

} // namespace Sortello::App
