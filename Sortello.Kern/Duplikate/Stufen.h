#pragma once
// The stages of the duplicate phase, in the order Finden runs them. Each hands the next the
// sets of files that may still be identical; the reading and hashing is the Hashwerk's.
#include "Sortello.Kern/DuplikatGruppe.h"
#include "Sortello.Kern/Duplikate/Hashwerk.h"
#include "Sortello.Kern/Duplikate/Satz.h"
#include "Sortello.Kern/Fund.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Sortello::Kern::Duplikate {

// 1. Each file once: one file reached twice (two roots, two hard-link names) counts once,
// the first in list order. One set of every file kept.
Saetze JedeDateiEinmal(const std::vector<FundPtr>& kandidaten);

// 2. By size: the sets of files of one size that at least two share, smallest size first;
// empty files never.
Saetze NachGroesse(const std::vector<FundPtr>& kandidaten, Saetze saetze);

// 3. By partial hash (three windows, or the whole of a small file): each set split into the
// files whose partial hashes agree. Reports once per set when its hashes are known, then
// plans the bytes the full hashes will read.
Saetze NachTeilHash(Hashwerk& werk, Fortschrittsplan& plan, Saetze saetze);

// 4. By full hash: each set split into the files whose content agrees. Small files were
// hashed whole already. Reports after each file.
Saetze NachVollemHash(Hashwerk& werk, Fortschrittsplan& plan, Saetze saetze);

// 5. Clones: what the files of each set share with other files, asked now that their content
// is known to be equal, where their file system can share blocks. A file that cannot be read
// any more drops out of its set, and a set left with one file goes. What the walk did not yet
// know of a file comes back as a new find, with where its shared blocks lie.
KlonBefunde KloneFragen(Hashwerk& werk, const Plattform::IDateiSystem& ds, const std::vector<FundPtr>& kandidaten,
                          Saetze& saetze);

// 6. Groups: each set of identical files as a group in path order, with its hash and what its
// files share.
std::vector<DuplikatGruppePtr> GruppenBilden(Hashwerk& werk, const std::vector<FundPtr>& kandidaten, Saetze saetze,
                                             const KlonBefunde& klone);

// 7. Proposal: which copies can go. A group whose proposed copies would free next to nothing
// together (clones share their storage) is dropped and counted; the rest largest gain first.
std::vector<DuplikatGruppePtr> MitVorschlag(Hashwerk& werk, std::vector<DuplikatGruppePtr> gruppen,
                                            const std::string& heim, int32_t& klonGruppen);

// Hashes every file of the sets (the partial or the full hash) and adds to aus, set by set,
// the files whose digests agree. jeDatei(set) after each file, on any worker.
void HashenUndTeilen(Hashwerk& werk, Hashwerk::Umfang umfang, Saetze saetze, Saetze& aus,
                     const std::function<void(std::size_t satz)>& jeDatei);

// The sets of files among satz whose digests agree, each in list order; digests[i] belongs to
// satz.dateien[i], gelesen[i] tells whether it was read at all. satz is used up.
void NachDigest(Satz&& satz, std::span<const Sha256::Digest> digests, std::span<const uint8_t> gelesen,
                Saetze& aus);

} // namespace Sortello::Kern::Duplikate
