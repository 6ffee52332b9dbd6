#pragma once
// Reading one found file for its hash: opened without following a link and checked to be the
// file found, then read by windows (the partial hash) or block by block (the full hash).
// Used by the public hash functions and by the hashing workers alike.
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Sha256.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace Sortello::Kern::Duplikate::Lesen {

using Digest = Sha256::Digest;

inline constexpr int64_t kFenster = 16 * 1024;
// Up to this size the partial hash covers the whole file, and so is its full hash.
inline constexpr int64_t kTeilGrenze = 3 * kFenster;
// What the full hash reads and hashes at a time: fits a core's own cache, so the bytes
// copied in are still there when they are hashed.
inline constexpr std::size_t kBlock = 256 * 1024;

// The folder of the file opened last, held open by one reader: files of one folder mostly
// come one after the other, and opening each by its name in the open folder spares the
// kernel the walk along the whole path.
class OrdnerGriff {
public:
    // The open folder, or -1. The folder held before is closed first: one at a time.
    int Fuer(std::string_view ordner);
    bool Offen() const { return static_cast<bool>(fd_); }
    void Schliessen() { fd_ = Deskriptor(); }

private:
    std::string pfad_;
    Deskriptor fd_;
};

// Opens the found file, unless the view says it may no longer be read. Never follows a link
// and never waits on a FIFO; the descriptor is checked to be the regular file of the size
// (and identity) found, so an item swapped in since the walk is never read. Invalid when the
// file cannot (or may not) be read; ohneDeskriptor then tells whether it failed only for want
// of a descriptor (EMFILE, ENFILE), so that it can be tried again.
Deskriptor Oeffnen(const Fund& fund, const Plattform::IDateiSystem& ds, OrdnerGriff* ordner,
                   bool* ohneDeskriptor = nullptr);

// Whether the file is still a plain, local file of the size found, as the view tells it.
bool DarfLesen(const Fund& fund, const Plattform::IDateiSystem& ds);

// The stretches the partial hash reads, in this order: the whole file up to kTeilGrenze,
// else three windows at the start, the middle and the end.
struct Stueck {
    int64_t anfang;
    int64_t laenge;
};
struct Fenster {
    std::array<Stueck, 3> stuecke;
    int anzahl;
};
Fenster FensterVon(int64_t groesse);

// Reads from an open file and tells whether it had to wait for the drive: where the file
// system can say so, a read is first tried on what is in memory already.
class Leser {
public:
    explicit Leser(bool beobachten) : beobachten_(beobachten) {}
    // Like pread: bytes read (0 at the end), or -1 with errno set.
    int64_t Lies(int fd, unsigned char* ziel, std::size_t anzahl, int64_t offset);
    // Fills the buffer from offset on; false when the file ends first or a read fails.
    bool LiesGanz(int fd, unsigned char* ziel, std::size_t anzahl, int64_t offset);
    // Whether a read since the last call waited for the drive (or could not tell).
    bool Gewartet() { return std::exchange(gewartet_, false); }

private:
    bool beobachten_;
    bool gewartet_ = false;
    bool ohneBlick_ = false;
};

// SHA-256 over the partial hash's stretches of the open file; none when a stretch cannot be
// read to its end. puffer holds at least kTeilGrenze bytes.
std::optional<Digest> TeilDigest(int fd, int64_t groesse, Sha256& sha, unsigned char* puffer, Leser& leser);

// How far the full read may go before it has to wait for the file's reader: the workers of
// one drive never read ahead of the one stream of reads that drive gets.
class Freigabe {
public:
    virtual ~Freigabe() = default;
    // Blocks until bytes beyond pos may be read; how far they may be read.
    virtual int64_t Bis(int64_t pos) = 0;
    // The bytes up to pos are hashed; gewartet: the last read waited for the drive.
    virtual void Gehasht(int64_t pos, bool gewartet) = 0;
};

// SHA-256 of the whole open file, read in kBlock pieces into puffer; none when a read fails
// or the length read is not groesse. A stop request raises Abgebrochen. Without a Freigabe
// the file is read as fast as it comes.
std::optional<Digest> VollerDigest(int fd, int64_t groesse, Sha256& sha, unsigned char* puffer, Leser& leser,
                                   const std::stop_token& stop, Freigabe* freigabe);

} // namespace Sortello::Kern::Duplikate::Lesen
