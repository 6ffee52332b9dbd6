#include "duplikate/DuplikateHilfen.h"

#include <stdexcept>
#include <sys/stat.h>

using namespace Sortello::Kern;
using Plattform::DateiArt;
using Plattform::DateiInfo;

namespace SortelloTest {

std::vector<std::string> TestDateiSystem::Namen(const std::string&) const {
    throw std::logic_error("not used by the duplicate search");
}

bool TestDateiSystem::Info(const std::string& pfad, DateiInfo& info) const {
    {
        std::lock_guard lock(sperre_);
        ++anfragen_;
        if (auto it = fest_.find(pfad); it != fest_.end()) {
            info = it->second;
            return true;
        }
    }
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0) {
        info = DateiInfo{};
        return false;
    }
    info = InfoVon(pfad);
    return true;
}

void TestDateiSystem::Setze(const std::string& pfad, const DateiInfo& info) {
    std::lock_guard lock(sperre_);
    fest_[pfad] = info;
}

int TestDateiSystem::Anfragen() const {
    std::lock_guard lock(sperre_);
    return anfragen_;
}

DateiInfo InfoVon(const std::string& pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0) throw std::runtime_error("lstat " + pfad);
    DateiInfo info;
    info.Art = S_ISREG(st.st_mode)   ? DateiArt::Datei
               : S_ISDIR(st.st_mode) ? DateiArt::Ordner
               : S_ISLNK(st.st_mode) ? DateiArt::Verknuepfung
                                     : DateiArt::Anderes;
    info.Groesse = st.st_size;
    info.Belegt = static_cast<int64_t>(st.st_blocks) * 512;
    info.Geaendert = Zeit::AusSekunden(st.st_mtim.tv_sec);
    info.Geraet = static_cast<int64_t>(st.st_dev);
    info.Inode = static_cast<int64_t>(st.st_ino);
    info.Links = static_cast<int32_t>(st.st_nlink);
    return info;
}

FundPtr FundVon(const std::string& pfad, const std::string& laufwerk) {
    DateiInfo info = InfoVon(pfad);
    auto f = std::make_shared<Sortello::Kern::Fund>();
    f->Pfad = pfad;
    f->Laufwerk = laufwerk;
    f->Groesse = info.Groesse;
    f->Frei = info.Frei();
    f->Geraet = info.Geraet;
    f->Inode = info.Inode;
    f->Geaendert = info.Geaendert;
    return f;
}

FundPtr NeuerFund(const std::string& pfad, const std::string& laufwerk, std::optional<std::string> cloud,
                  int64_t geaendert, std::optional<int64_t> hinzugefuegt, const std::string& ort) {
    auto f = std::make_shared<Sortello::Kern::Fund>();
    f->Pfad = pfad;
    f->Laufwerk = laufwerk;
    f->Cloud = std::move(cloud);
    f->Ort = ort;
    f->Geaendert = Zeit::AusSekunden(geaendert);
    if (hinzugefuegt) f->Hinzugefuegt = Zeit::AusSekunden(*hinzugefuegt);
    f->Groesse = f->Frei = 1000;
    return f;
}

std::string Inhalt(std::size_t laenge, unsigned seed) {
    std::string s(laenge, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (std::size_t i = 0; i < laenge; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s[i] = static_cast<char>(x);
    }
    return s;
}

} // namespace SortelloTest
