// What the copies of a group free together: blocks that only copies going share among
// themselves free once; blocks that a copy staying or anything outside the group holds free
// nothing; where the group cannot tell, only each copy's own figure counts.
#include "Sortello.Kern/DuplikatGruppe.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Sortello::Kern;
using Plattform::Teilbild;

namespace {

// One mebibyte, the unit for the places and lengths of shared pieces in the pictures below.
constexpr uint64_t kMiB = 1 << 20;
// Two file-system ids: pieces at the same places on different ids must not count as the same
// blocks.
constexpr uint64_t kFs = 7, kAnderesFs = 8;

// One file of a group: its name (a path below /h), what it frees by itself, whether it is a
// clone, and where its shared blocks lie (none: not known).
struct Datei {
    std::string name;
    int64_t frei = 0;
    bool klon = false;
    // Leaving this empty means the group gets no Teilung entry for the file.
    std::optional<Teilbild> bild = std::nullopt;
};

// The pieces are copied into Geteilt; most cases keep the default kFs, so their pictures are on
// one file system.
Teilbild Bild(std::initializer_list<Teilbild::Stueck> stuecke, uint64_t fs = kFs) {
    Teilbild b;
    b.Dateisystem = fs;
    b.Geteilt = stuecke;
    return b;
}

DuplikatGruppe Gruppe(const std::vector<Datei>& dateien) {
    DuplikatGruppe g;
    for (const auto& d : dateien) {
        auto f = std::make_shared<Fund>();
        // Every path gets the prefix "/h/", which the lambda in the test strips again with
        // substr(3).
        f->Pfad = "/h/" + d.name;
        f->Laufwerk = "/";
        f->Frei = d.frei;
        f->IstKlon = d.klon;
        g.Dateien.push_back(f);
        // A file without a picture is absent from Teilung, which the case of the clone with
        // unknown blocks relies on.
        if (d.bild) g.Teilung.emplace(f->Pfad, std::make_shared<const Teilbild>(*d.bild));
    }
    return g;
}

struct Fall {
    const char* name;
    std::vector<Datei> dateien;
    std::set<std::string> gehen;
    // Each case fixes which files go and what they free together.
    int64_t zusammen;  // FreiZusammen of the files that go
};

} // namespace

TEST(Gemeinsam, WasGehendeKopienZusammenFreigeben) {
    // Eight MiB at 1000 MiB: the piece that the clones in most cases share.
    const Teilbild ganz = Bild({{1000 * kMiB, 8 * kMiB}});
    Teilbild unklar = ganz;
    // The same pieces, flagged as not telling where a shared piece lies.
    unklar.Unklar = true;
    const Fall faelle[] = {
        {"Download und seine Reflink-Kopie, das Original bleibt",
         {{"Music/lied.bin", 8 << 20}, {"Downloads/lied.bin", 0, true, ganz}, {"Downloads/lied (1).bin", 0, true, ganz}},
         {"Downloads/lied.bin", "Downloads/lied (1).bin"},
         8 << 20},
        {"nur eine der beiden geht", 
         {{"Music/lied.bin", 8 << 20}, {"Downloads/lied.bin", 0, true, ganz}, {"Downloads/lied (1).bin", 0, true, ganz}},
         {"Downloads/lied.bin"},
         0},
        {"drei Kopien teilen dieselben Blöcke: einmal gezählt",
         {{"a", 8 << 20}, {"b", 0, true, ganz}, {"c", 0, true, ganz}, {"d", 0, true, ganz}},
         {"b", "c", "d"},
         8 << 20},
        {"die bleibende Kopie hält die Blöcke mit", {{"a", 0, true, ganz}, {"b", 0, true, ganz}}, {"b"}, 0},
        {"die bleibende Kopie und zwei gehende teilen dieselben Blöcke",
         {{"a", 0, true, ganz}, {"b", 0, true, ganz}, {"c", 0, true, ganz}},
         {"b", "c"},
         0},
        {"etwas ausserhalb der Gruppe teilt die bleibende Kopie (ein Schnappschuss)",
         {{"a", 0, true, Bild({{5 * kMiB, 8 * kMiB}})}, {"b", 0, true, ganz}, {"c", 0, true, ganz}},
         {"b", "c"},
         0},
        {"Klon, dessen Blöcke nicht bekannt sind", {{"a", 8 << 20}, {"b", 0, true}, {"c", 0, true, ganz}}, {"b", "c"}, 0},
        {"Ort eines geteilten Stücks nicht mitgeteilt",
         {{"a", 8 << 20}, {"b", 0, true, unklar}, {"c", 0, true, ganz}},
         {"b", "c"},
         0},
        {"Teilkopie: ein Stück hält nur eine Datei der Gruppe",
         {{"a", 8 << 20}, {"b", 0, true, ganz}, {"c", 4 << 20, true, Bild({{1004 * kMiB, 4 * kMiB}})}},
         {"b", "c"},
         4 << 20},
        {"zwei Dateisysteme mit denselben Orten",
         {{"a", 0, true, Bild({{0, kMiB}}, kAnderesFs)},
          {"b", 0, true, Bild({{0, kMiB}}, kAnderesFs)},
          {"c", 0, true, Bild({{0, kMiB}})},
          {"d", 0, true, Bild({{0, kMiB}})}},
         {"b", "c", "d"},
         1 << 20},
        {"eigener Platz zählt dazu",
         {{"a", 8 << 20}, {"b", 1 << 20, true, Bild({{0, 2 * kMiB}})}, {"c", 1 << 20, true, Bild({{0, 2 * kMiB}})}},
         {"b", "c"},
         4 << 20},
        {"gepackt, ganz geteilt",
         {{"a", 8 << 20},
          {"b", 0, true, Bild({{9 * kMiB, 128 << 10, true}, {9 * kMiB + 4096, 128 << 10, true}})},
          {"c", 0, true, Bild({{9 * kMiB, 128 << 10, true}, {9 * kMiB + 4096, 128 << 10, true}})}},
         {"b", "c"},
         256 << 10},
        {"gepackt, nur zum Teil",
         {{"a", 8 << 20}, {"b", 0, true, Bild({{9 * kMiB, 128 << 10, true}})}, {"c", 0, true, Bild({{9 * kMiB, 64 << 10, true}})}},
         {"b", "c"},
         0},
        {"eine Datei hält dieselben Blöcke zweimal, sonst niemand",
         {{"a", 8 << 20}, {"b", 0, true, Bild({{0, kMiB}, {0, kMiB}})}, {"c", 1 << 20}},
         {"b", "c"},
         1 << 20},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const DuplikatGruppe g = Gruppe(f.dateien);
        // The substr(3) removes "/h/", so the set of going names can be matched against Fund
        // paths.
        auto geht = [&](const Fund& x) { return f.gehen.contains(x.Pfad.substr(3)); };
        int64_t eigen = 0;
        // The own figures of the going files are summed, so that Gemeinsam is checked as what
        // sharing adds beyond them. In the case "eigener Platz zählt dazu", b and c each free 1
        // MiB and share 2 MiB, giving zusammen 4 MiB, eigen 2 MiB and Gemeinsam 2 MiB.
        for (const auto& d : f.dateien)
            if (f.gehen.contains(d.name)) eigen += d.frei;
        // For "Teilkopie", zusammen is 4 MiB, exactly c's own figure, so Gemeinsam must come out
        // as 0 there.
        EXPECT_EQ(g.FreiZusammen(geht), f.zusammen);
        EXPECT_EQ(g.Gemeinsam(geht), f.zusammen - eigen);
    }
}

// The proposal decides what goes: the group's gain and its order follow it.
TEST(Gemeinsam, MoeglichFolgtDemVorschlag) {
    const Teilbild ganz = Bild({{1000 * kMiB, 8 * kMiB}});
    DuplikatGruppe g = Gruppe({{"Music/lied.bin", 8 << 20},
                               {"Downloads/lied.bin", 0, true, ganz},
                               {"Downloads/lied (1).bin", 0, true, ganz}});
    // With an empty proposal nothing goes, so the gain is 0 even though the downloads could free 8
    // MiB.
    EXPECT_EQ(g.Moeglich(), 0);
    g.Vorschlag = {{"/h/Downloads/lied.bin", "liegt in Downloads"}, {"/h/Downloads/lied (1).bin", "liegt in Downloads"}};
    // Both downloads go; they share their 8 MiB only with each other, as in the first case of the
    // table.
    EXPECT_EQ(g.Moeglich(), 8 << 20);
    // Were the download kept instead, the copy going would share with it: nothing.
    g.Vorschlag = {{"/h/Music/lied.bin", "neuere Kopie"}, {"/h/Downloads/lied (1).bin", "liegt in Downloads"}};
    // The total is still 8 MiB, all of it the Music copy's own figure.
    EXPECT_EQ(g.Moeglich(), 8 << 20);
    g.Vorschlag = {{"/h/Downloads/lied (1).bin", "liegt in Downloads"}};
    // The single download going shares with the one staying and frees nothing of its own.
    EXPECT_EQ(g.Moeglich(), 0);
}
