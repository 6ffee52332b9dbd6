#pragma once
// The scheduling of the duplicate phase, all in one place: per drive the readers that fit it
// open the files in their turn and ask the drive for their data, and one pool of hashing
// workers, one per core, hashes what they hand on, whatever the drive. Started once for the
// whole phase; the stages hand it their files and wait for the digests. It holds no more
// descriptors than the process can spare, and a file waits for one rather than drop out; a
// share lowered by a shortage grows back once descriptors come back.
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fund.h"
#include "Sortello.Kern/Plattform/Dienste.h"
#include "Sortello.Kern/Sha256.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

namespace Sortello::Kern::Duplikate {

class Hashwerk {
public:
    enum class Umfang { Teil, Voll };
    // Called once per file, with its digest, or with none when it cannot be read; on any
    // thread, for several files at once.
    using Fertig = std::function<void(std::size_t stelle, const Sha256::Digest* digest)>;

    Hashwerk(const std::vector<FundPtr>& kandidaten, const Plattform::IDateiSystem& ds, const Leseplan& plan,
             std::stop_token stop);
    ~Hashwerk();
    Hashwerk(const Hashwerk&) = delete;
    Hashwerk& operator=(const Hashwerk&) = delete;

    // Reads and hashes each file (a place in the candidate list): the partial hash's windows
    // or the whole content. fertig gets the file's place in dateien. Returns when every file
    // is done; raises what a worker raised, or Abgebrochen on a stop request.
    void Hashen(std::span<const uint32_t> dateien, Umfang umfang, const Fertig& fertig);

    // arbeit(i) for each i in [0, anzahl) on the hashing workers; errors as Hashen.
    void FuerJeden(std::size_t anzahl, const std::function<void(std::size_t)>& arbeit);

    // A file opened outside the readers on the phase's share of descriptors; the share is given
    // back when it closes.
    class Datei {
    public:
        Datei() = default;
        Datei(Datei&& o) noexcept : fd_(std::move(o.fd_)), werk_(std::exchange(o.werk_, nullptr)) {}
        Datei& operator=(Datei&&) = delete;
        ~Datei();
        int Get() const { return fd_.Get(); }
        explicit operator bool() const { return static_cast<bool>(fd_); }

    private:
        friend class Hashwerk;
        Deskriptor fd_;
        Hashwerk* werk_ = nullptr;
    };
    // Opens a file of the candidate list as the readers would, on the phase's share: it waits
    // for a descriptor of the phase to come back, and while the process has none to give it is
    // tried again after a pause, for a while. Invalid when it cannot be read; aufgegeben then
    // tells that it was given up for want of a descriptor (counted with NichtGeoeffnet). May be
    // called from the tasks of FuerJeden; raises Abgebrochen on a stop request.
    Datei Oeffnen(uint32_t kandidat, bool& aufgegeben);

    // Files given up because no descriptor could be had, however long they waited: reported to
    // fertig as not read, though nothing says they could not be.
    int64_t NichtGeoeffnet() const;

    // Hashing workers when the plan leaves it open: one per core this process may use.
    static int Kerne();

private:
    struct Zustand;
    std::unique_ptr<Zustand> z_;
};

} // namespace Sortello::Kern::Duplikate
