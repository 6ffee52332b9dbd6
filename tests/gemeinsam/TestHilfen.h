#pragma once
// Helpers shared by all test suites: temporary folders and environment overrides. A test
// program that links them keeps the lock files of the clean-up and the self-test in a
// temporary folder of its own (Sperrwurzel), never in the machine's places.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SortelloTest {

// Whether this build runs under AddressSanitizer and UndefinedBehaviorSanitizer (they are
// built together). Their runtime needs descriptors of its own (a pipe to probe memory before
// it reads a type), so a process starved of descriptors on purpose gets false reports there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORTELLO_TEST_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORTELLO_TEST_SANITIZER 1
#endif
#ifdef SORTELLO_TEST_SANITIZER
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif
#define SORTELLO_OHNE_DESKRIPTOREN_NICHT_UNTER_SANITIZERN()                                                     \
    if (::SortelloTest::kSanitizer)                                                                            \
    GTEST_SKIP() << "Unter den Sanitizern braucht deren Laufzeit selbst Deskriptoren; der Release-Bau prüft das"

// A fresh folder under the system's temporary folder, removed with everything in it at the
// end of the scope. Tests touch only folders like this one.
class TempOrdner {
public:
    TempOrdner();
    ~TempOrdner();
    TempOrdner(const TempOrdner&) = delete;
    TempOrdner& operator=(const TempOrdner&) = delete;
    const std::string& Pfad() const { return pfad_; }
    // pfad_ joined with a relative path.
    std::string operator/(std::string_view rel) const;

private:
    std::string pfad_;
};

// Sets an environment variable for the scope and restores the old value afterwards.
class UmgebungsVariable {
public:
    UmgebungsVariable(const char* name, const std::optional<std::string>& wert);
    ~UmgebungsVariable();
    UmgebungsVariable(const UmgebungsVariable&) = delete;
    UmgebungsVariable& operator=(const UmgebungsVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> alt_;
};

// The folder that stands in for "/" for the lock places of the clean-up and the self-test in
// this test program (the account's home and the runtime folders lie below it): made before
// main, removed at the end. Processes the program forks share it.
const std::string& Sperrwurzel();
// Another stand-in for the scope, or none: the real places (only in a child process that
// moved them with Sperrorte::Umleiten).
class SperrwurzelSetzen {
public:
    explicit SperrwurzelSetzen(std::optional<std::string> wurzel);
    ~SperrwurzelSetzen();
    SperrwurzelSetzen(const SperrwurzelSetzen&) = delete;
    SperrwurzelSetzen& operator=(const SperrwurzelSetzen&) = delete;

private:
    std::optional<std::string> alt_;
};

// Puts the real lock places of this user (the account's home and the runtime folder, by the
// user id) in a child process onto the places below the current stand-in, so a program it
// starts, which knows no stand-in, locks where the test's code does. Prepared in the parent
// (folders made there); Umleiten runs in the child between fork and exec, with system calls
// only: a private mount namespace (not as root: with a user namespace in which the user
// keeps its id) and bind mounts over the deepest folders there on the way to the lock files.
// False when that cannot be done; nothing is then moved.
class Sperrorte {
public:
    Sperrorte();
    bool Moeglich() const { return moeglich_; }
    const std::string& Warum() const { return warum_; }
    bool Umleiten() const noexcept;

private:
    bool moeglich_ = false;
    std::string warum_;
    std::string uidKarte_, gidKarte_;
    std::vector<std::pair<std::string, std::string>> binden_;  // source, target
};
// Whether Sperrorte::Umleiten works on this machine (tried once, in a child).
bool SperrorteUmleitbar();
#define SORTELLO_BRAUCHT_EIGENE_SPERRORTE()                                                                    \
    if (!::SortelloTest::SperrorteUmleitbar())                                                                 \
    GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum (root oder Benutzer-Namensräume), damit das "      \
                    "Programm seine Sperren nicht im echten Heimordner nimmt"

// Writes a file (creating missing parent folders); throws std::runtime_error on failure.
void SchreibeDatei(const std::string& pfad, std::string_view inhalt);
// A stand-in for a desktop tool, for a folder put first on PATH: a shell script at pfad that
// writes its arguments, one a line, to the file aufzeichnung (when given) and exits with
// code, after printing fehler to stderr (when given). Throws on failure.
void FalschesProgramm(const std::string& pfad, int code, const std::string& aufzeichnung = {},
                      const std::string& fehler = {});
// Reads a whole file; throws on failure.
std::string LiesDatei(const std::string& pfad);
// Creates folders like mkdir -p.
void MachOrdner(const std::string& pfad);
// How many entries a folder holds; 0 when it cannot be listed.
std::size_t ZahlDerEintraege(const std::string& ordner);
// Creates a file of this size (and missing parent folders) whose blocks are reserved on the
// disk without being written, as a large file holds them: a file of holes only would free
// nothing and be offered nowhere. Throws std::runtime_error on failure.
void BelegteDatei(const std::string& pfad, int64_t groesse);
// Writes a file as SchreibeDatei does and waits until it is on the disk (fsync): no data of it
// is left waiting for its blocks.
void SchreibeFest(const std::string& pfad, std::string_view inhalt);
// Writes inhalt over an existing file from the offset stelle on, and waits until it is on the disk.
void UeberschreibeFest(const std::string& pfad, std::string_view inhalt, int64_t stelle);
// What cp --reflink=always does: ziel gets quelle's content by pointing at its blocks (FICLONE).
// Throws std::runtime_error where the file system cannot share blocks.
void Reflink(const std::string& quelle, const std::string& ziel);
// n bytes that do not repeat, the same for the same saat.
std::string Zufallsbytes(std::size_t n, uint32_t saat);
// Sets the modification time (seconds since the epoch) without following a link.
void SetzeGeaendert(const std::string& pfad, int64_t sekunden);

// Runs rumpf in a child process, when asked in a private mount namespace of its own (every
// mount made there is gone with the child; nothing propagates to the machine). Answers the
// child's exit status: 0 when rumpf recorded no test failure, kUebersprungen when the
// namespace could not be made (not root, or mounting not allowed) or rumpf called
// KindUeberspringen. Test failures inside the child are printed by the child.
constexpr int kUebersprungen = 77;
int ImKindprozess(const std::function<void()>& rumpf, bool eigenerMountRaum = true);
// Ends the child of ImKindprozess as skipped, saying why on stderr.
[[noreturn]] void KindUeberspringen(const std::string& grund);
// Lets this process open at most anzahl descriptors more (RLIMIT_NOFILE set to the lowest free
// descriptor number plus anzahl). Meant for the child of ImKindprozess.
void NurNochFreieDeskriptoren(unsigned anzahl);
// Mounts in the child: a tmpfs at ziel, or a bind mount of quelle at ziel; false on failure.
bool MountTmpfs(const std::string& ziel);
bool MountBind(const std::string& quelle, const std::string& ziel);
// In the child of ImKindprozess: a fresh file-system image of the kind art ("btrfs", "xfs", "ext4")
// made as the file bild and mounted at ziel through a loop device. Ends the child as skipped
// when the kind's tools or a loop device are missing.
void AbbildEinhaengen(const std::string& art, const std::string& bild, const std::string& ziel);

// Runs a program found on PATH, without a shell, its output discarded. Its exit status, or -1
// when it could not be started or did not exit normally.
int Ausfuehren(const std::vector<std::string>& argumente);

} // namespace SortelloTest
