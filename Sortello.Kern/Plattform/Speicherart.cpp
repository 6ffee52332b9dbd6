#include "Sortello.Kern/Plattform/Speicherart.h"

#include "Sortello.Kern/Plattform/Mounts.h"
#include "Sortello.Kern/Text.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace Sortello::Kern::Plattform::Speicherart {

namespace {

// The file-system type of the first mount of this device, or empty.
std::string DateisystemVon(std::string_view mountinfo, unsigned maj, unsigned min) {
    const std::string kennung = std::to_string(maj) + ":" + std::to_string(min);
    while (!mountinfo.empty()) {
        auto ende = mountinfo.find('\n');
        std::string_view zeile = mountinfo.substr(0, ende);
        mountinfo = ende == std::string_view::npos ? std::string_view{} : mountinfo.substr(ende + 1);
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::size_t pos = 0;
        for (int feld = 0; feld < 2 && pos != std::string_view::npos; ++feld) {
            pos = zeile.find(' ', pos);
            if (pos != std::string_view::npos) ++pos;
        }
        if (pos == std::string_view::npos || zeile.substr(pos, zeile.find(' ', pos) - pos) != kennung) continue;
        auto trenner = zeile.find(" - ");
        if (trenner == std::string_view::npos) continue;
        std::string_view rest = zeile.substr(trenner + 3);
        return std::string(rest.substr(0, rest.find(' ')));
    }
    return {};
}

// The first character of a small sysfs file, or 0.
char ErstesZeichen(const std::string& pfad) {
    int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    char c = 0;
    if (::read(fd, &c, 1) != 1) c = 0;
    ::close(fd);
    return c;
}

bool Drehend(unsigned maj, unsigned min, const std::string& sysWurzel) {
    const std::string link = sysWurzel + "/dev/block/" + std::to_string(maj) + ":" + std::to_string(min);
    std::unique_ptr<char, decltype(&std::free)> echt(::realpath(link.c_str(), nullptr), &std::free);
    if (!echt) return false;
    // A partition has no queue of its own: its whole disk is the folder above it.
    std::string ordner = echt.get();
    for (int stufe = 0; stufe < 2 && ordner.size() > sysWurzel.size(); ++stufe) {
        char c = ErstesZeichen(ordner + "/queue/rotational");
        if (c != 0) return c == '1';
        ordner.resize(ordner.rfind('/'));
    }
    return false;
}

} // namespace

Art ArtVon(int64_t geraet, const std::string& mountinfo, const std::string& sysWurzel) {
    const auto nummer = static_cast<dev_t>(static_cast<uint64_t>(geraet));
    const unsigned maj = major(nummer), min = minor(nummer);
    const std::string typ = DateisystemVon(mountinfo, maj, min);
    if (!typ.empty() && std::any_of(Mounts::NetzDateisysteme.begin(), Mounts::NetzDateisysteme.end(),
                                    [&](std::string_view netz) { return Text::GleichOhneFall(typ, netz); }))
        return Art::Netz;
    return Drehend(maj, min, sysWurzel) ? Art::Drehend : Art::Schnell;
}

Art ArtVon(int64_t geraet) { return ArtVon(geraet, Mounts::TabellenText()); }

int Leser(Art art) { return art == Art::Schnell ? 4 : 1; }

std::optional<uint64_t> Ort(int fd) {
    // One extent is enough: only where the file begins decides its turn. No FIEMAP_FLAG_SYNC,
    // which would write the file's dirty pages out first.
    alignas(fiemap) unsigned char puffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* frage = reinterpret_cast<fiemap*>(puffer);
    frage->fm_start = 0;
    frage->fm_length = FIEMAP_MAX_OFFSET;
    frage->fm_extent_count = 1;
    if (::ioctl(fd, FS_IOC_FIEMAP, frage) != 0 || frage->fm_mapped_extents < 1) return std::nullopt;
    const fiemap_extent& erste = frage->fm_extents[0];
    if (erste.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC)) return std::nullopt;
    return erste.fe_physical;
}

} // namespace Sortello::Kern::Plattform::Speicherart
