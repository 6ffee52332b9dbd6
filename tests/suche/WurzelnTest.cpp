// Which roots a search walks, and the notes on what it leaves out.
#include "suche/SucheHilfen.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace Sortello::Kern;
using Plattform::Laufwerk;
using Plattform::LaufwerkArt;
using W = Suche::Wurzel;

// Home folder for every test here: SetUp creates it, and it is the first root whenever roots are
// not limited to chosen folders.
const std::string kHeim = "/Users/ana";

// Each test fills the settings and the fake drive list, then calls Bestimmen; the notes the search
// gives land in ergebnis.
class Wurzeln : public SortelloTest::MitFakeDateien {
protected:
    Einstellungen einstellungen;
    Suchergebnis ergebnis;
    bool nurHeim = false;

    // The home folder must exist in the fake file system before any drive or folder below it is
    // added.
    void SetUp() override {
        fs->Ordner(kHeim);
    }
    // The display name is the text after the last slash, so "/Volumes/Nur Lesen" gives "Nur
    // Lesen"; a path with no slash gives npos + 1 = 0 and so the whole path.
    void Laufwerk(const std::string& pfad, LaufwerkArt art, bool nurLesen = false) {
        // Plattform::Laufwerk is written out in full because this method's own name hides the type
        // inside the class.
        umgebung.laufwerke->liste.push_back(
            Plattform::Laufwerk{pfad, pfad.substr(pfad.rfind('/') + 1), art, nurLesen, "ext4", 0, 0});
        // The mount point is also created as a folder, so the search finds the drive in the file
        // system as well as in the list.
        fs->Ordner(pfad);
    }
    // Each call builds a new Suche from the current environment and settings, so anything the test
    // set before the call is taken into account.
    std::vector<W> Bestimmen() {
        Suche suche(umgebung.Umgebung(kHeim), einstellungen);
        suche.NurHeim = nurHeim;
        return suche.Wurzeln(&ergebnis);
    }
};

// Of ten drives, four are expected beside home, in list order. The search leaves out the
// switched-off, read-only, excluded and not-enabled network drives without a note; only the Time
// Machine drive gets one.
TEST_F(Wurzeln, HeimUndLaufwerke) {
    Laufwerk("/Volumes/Extern", LaufwerkArt::Extern);
    Laufwerk("/Volumes/Aus", LaufwerkArt::Extern);
    Laufwerk("/Volumes/Nur Lesen", LaufwerkArt::Extern, true);
    Laufwerk("/Volumes/Sicherung", LaufwerkArt::TimeMachine);
    Laufwerk("/Volumes/Share", LaufwerkArt::Netz);
    Laufwerk("/Volumes/Share2", LaufwerkArt::Netz);
    Laufwerk("/Volumes/Alt", LaufwerkArt::Extern);
    Laufwerk("/Volumes/Ausgeschlossen", LaufwerkArt::Extern);
    Laufwerk("/Volumes/Intern", LaufwerkArt::Intern);
    Laufwerk("/Volumes/Intern aus", LaufwerkArt::Intern);
    // With System/Library/CoreServices present, the root for Alt is expected with its last field
    // true.
    fs->Ordner("/Volumes/Alt/System/Library/CoreServices");
    einstellungen.LaufwerkeAus = {"/Volumes/Aus", "/Volumes/Intern aus"};
    einstellungen.Netzlaufwerke = {"/Volumes/Share2"};
    einstellungen.Ausgeschlossen = {"/Volumes/Ausgeschlossen"};

    // Home is expected with "/" as its drive and an empty display name.
    EXPECT_EQ(Bestimmen(), (std::vector<W>{{kHeim, "/", "", false},
                                           {"/Volumes/Extern", "/Volumes/Extern", "Extern", false},
                                           {"/Volumes/Share2", "/Volumes/Share2", "Share2", false},
                                           {"/Volumes/Alt", "/Volumes/Alt", "Alt", true},
                                           {"/Volumes/Intern", "/Volumes/Intern", "Intern", false}}));
    EXPECT_EQ(ergebnis.Hinweise,
              std::vector<std::string>{"«Sicherung» ist ein Time-Machine-Laufwerk und wird nie durchsucht."});
}

// With NurHeim set, drives are expected to be left out without any note, even the Time Machine
// drive.
TEST_F(Wurzeln, NurHeimOhneLaufwerkeUndOhneHinweise) {
    Laufwerk("/Volumes/Extern", LaufwerkArt::Extern);
    Laufwerk("/Volumes/Sicherung", LaufwerkArt::TimeMachine);
    nurHeim = true;
    EXPECT_EQ(Bestimmen(), (std::vector<W>{{kHeim, "/", "", false}}));
    EXPECT_TRUE(ergebnis.Hinweise.empty());
}

// With a drive mounted at /Users, home's root names that drive instead of "/".
TEST_F(Wurzeln, HeimAufEinemLaufwerk) {
    Laufwerk("/Users", LaufwerkArt::Extern);
    nurHeim = true;
    EXPECT_EQ(Bestimmen(), (std::vector<W>{{kHeim, "/Users", "", false}}));
}

// Once folders are chosen, home itself is not expected as a root.
TEST_F(Wurzeln, GewaehlteOrdner) {
    Laufwerk("/Volumes/Sicherung", LaufwerkArt::TimeMachine);
    Laufwerk("/Volumes/Daten", LaufwerkArt::Extern);
    fs->Ordner("/Volumes/Sicherung/Alt");
    fs->Ordner("/Volumes/Daten/Fotos");
    fs->Ordner(kHeim + "/Documents");
    fs->Ordner(kHeim + "/Library/Preferences");
    // The entries are a trailing slash, a Library folder, a Time Machine folder, a missing folder,
    // an empty string, a system folder and a relative path. The missing folder and the empty
    // string are expected to vanish without a note.
    einstellungen.NurOrdner = {kHeim + "/Documents/", "/Volumes/Daten/Fotos", kHeim + "/Library/Preferences",
                               "/Volumes/Sicherung/Alt", kHeim + "/fehlt", "", "/usr/local", "Dokumente/relativ"};

    // The trailing slash is dropped, and the display name is the folder's own name.
    EXPECT_EQ(Bestimmen(), (std::vector<W>{{kHeim + "/Documents", "/", "Documents", false},
                                           {"/Volumes/Daten/Fotos", "/Volumes/Daten", "Fotos", false}}));
    EXPECT_EQ(ergebnis.Hinweise,
              (std::vector<std::string>{"«/Users/ana/Library/Preferences» wird nicht durchsucht (Library).",
                                        "«/Volumes/Sicherung/Alt» gehört zu Time Machine und wird nie durchsucht.",
                                        "«/usr/local» wird nicht durchsucht (Systemordner).",
                                        "«Dokumente/relativ» wird nicht durchsucht (kein gültiger Pfad)."}));
}

// A chosen folder is judged with the file system it lies on, even where the drive list knows
// no drive there; folders of one file system share it.
TEST_F(Wurzeln, GewaehlteOrdnerAufIhremDateisystem) {
    Laufwerk("/Volumes/Daten", LaufwerkArt::Extern);
    for (const char* o : {"/Users/ana/Documents", "/Users/ana/Pictures", "/Users/ana/ram/Filme", "/Volumes/Daten/Fotos"})
        fs->Ordner(o);
    // /Users/ana/ram is a file system with no entry in the drive list.
    umgebung.laufwerke->dateisysteme = {"/", "/Users/ana/ram", "/Volumes/Daten"};
    einstellungen.NurOrdner = {kHeim + "/Documents", kHeim + "/ram/Filme", kHeim + "/Pictures", "/Volumes/Daten/Fotos"};
    // The roots are expected in the order the folders were chosen, not sorted by drive.
    EXPECT_EQ(Bestimmen(), (std::vector<W>{{kHeim + "/Documents", "/", "Documents", false},
                                           {kHeim + "/ram/Filme", kHeim + "/ram", "Filme", false},
                                           {kHeim + "/Pictures", "/", "Pictures", false},
                                           {"/Volumes/Daten/Fotos", "/Volumes/Daten", "Fotos", false}}));
}

// Wurzeln may be called without a result; the refused /usr/local then yields an empty list and no
// notes.
TEST_F(Wurzeln, OhneErgebnisKeineHinweise) {
    einstellungen.NurOrdner = {"/usr/local"};
    Suche suche(umgebung.Umgebung(kHeim), einstellungen);
    EXPECT_TRUE(suche.Wurzeln().empty());
}

TEST_F(Wurzeln, JederOrdnerWirdNurEinmalDurchgangen) {
    fs->Ordner(kHeim + "/Documents/Unter");
    fs->Ordner(kHeim + "/documents");
    // The same folder under another name (a bind mount): same device and inode.
    auto gleich = fs->Ordner(kHeim + "/Documents");
    // Eintrag gives a second path to the very entry returned for Documents, so both paths share
    // device and inode.
    fs->Eintrag("/Volumes/Spiegel", gleich);
    // Seven spellings are expected to reduce to two roots. Unter falls under Documents even though
    // it is listed first; ".", "..", a trailing slash and the mirror path all resolve to
    // Documents.
    einstellungen.NurOrdner = {kHeim + "/Documents/Unter", kHeim + "/Documents", kHeim + "/./Documents",
                               kHeim + "/Documents/", kHeim + "/documents", "/Volumes/Spiegel",
                               kHeim + "/Documents/../Documents/Unter"};
    // Paths are exact: "documents" is another folder than "Documents".
    EXPECT_EQ(Bestimmen(), (std::vector<W>{{kHeim + "/Documents", "/", "Documents", false},
                                           {kHeim + "/documents", "/", "documents", false}}));
    // Duplicates and nested folders are dropped without notes.
    EXPECT_TRUE(ergebnis.Hinweise.empty());
}

// A bool field is written as "True".
TEST_F(Wurzeln, TextForm) {
    EXPECT_EQ((W{"/Volumes/A", "/Volumes/A", "A", true}).Text(),
              "Wurzel { Pfad = /Volumes/A, Laufwerk = /Volumes/A, Anzeige = A, SystemLaufwerk = True }");
}

} // namespace

namespace {

// A view in which every look below one folder hangs, as on a stalled network or user-space
// drive, until the test lets it go.
class HaengendeDateien : public SortelloTest::Gemeinsam::FakeDateiSystem {
public:
    // Lookups of paths below this folder block; all other lookups answer at once.
    explicit HaengendeDateien(std::string ordner) : ordner_(std::move(ordner)) {}
    bool Info(const std::string& pfad, DateiInfo& info) const override {
        Warten(pfad);
        return FakeDateiSystem::Info(pfad, info);
    }
    // Returns the path unchanged after the wait; no links are resolved.
    std::optional<std::string> EchterPfad(const std::string& pfad) const override {
        Warten(pfad);
        return pfad;
    }
    // los_ is set under the mutex, so a lookup checking it cannot miss the wake-up; notify_all
    // releases every blocked lookup.
    void Loslassen() {
        std::lock_guard g(m_);
        los_ = true;
        cv_.notify_all();
    }

private:
    // The predicate wait copes with spurious wake-ups. Because los_ is never reset, calls after
    // Loslassen return at once.
    void Warten(const std::string& pfad) const {
        if (!Schutzregeln::IstUnter(pfad, ordner_)) return;
        std::unique_lock g(m_);
        cv_.wait(g, [this] { return los_; });
    }
    std::string ordner_;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool los_ = false;
};

} // namespace

// A chosen folder or a switched-on network drive that never answers is left out with a
// note once its deadline has passed; the other roots are still walked.
TEST(WurzelnHaengen, EinLaufwerkDasNichtAntwortetHaeltDieSucheNichtAuf) {
    // Two passes: once the NAS folder is chosen, once the whole NAS is switched on as a network
    // drive.
    for (bool gewaehlt : {true, false}) {
        SCOPED_TRACE(gewaehlt ? "gewählter Ordner" : "Netzlaufwerk");
        // A fresh file system per pass, so the release from the first pass does not carry into the
        // second.
        auto fs = std::make_shared<HaengendeDateien>("/mnt/nas");
        fs->Ordner(kHeim + "/Documents");
        fs->Ordner("/mnt/nas/Filme");
        SortelloTest::Testumgebung umgebung{fs};
        umgebung.laufwerke->liste.push_back(Laufwerk{"/mnt/nas", "nas", LaufwerkArt::Netz, false, "nfs", 0, 0});
        Einstellungen einstellungen;
        if (gewaehlt)
            einstellungen.NurOrdner = {"/mnt/nas/Filme", kHeim + "/Documents"};
        else
            einstellungen.Netzlaufwerke = {"/mnt/nas"};

        // Promise and result are shared with the detached thread, so they stay alive even if the
        // test returns while that thread still blocks.
        auto fertig = std::make_shared<std::promise<std::vector<W>>>();
        auto ende = fertig->get_future();
        auto ergebnis = std::make_shared<Suchergebnis>();
        // The thread is detached because a hanging search could never be joined; wait_for bounds
        // the test instead.
        std::thread([=] {
            Suche suche(umgebung.Umgebung(kHeim), einstellungen);
            suche.WurzelFrist = std::chrono::seconds(2);  // the answering root is never late, however busy the machine
            fertig->set_value(suche.Wurzeln(ergebnis.get()));
        }).detach();
        // Far beyond the deadline: only a search that waits for the drive takes this long.
        const bool rechtzeitig = ende.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        // The release comes before the assertion, so a failing assertion does not leave the thread
        // blocked forever.
        fs->Loslassen();
        ASSERT_TRUE(rechtzeitig);
        auto wurzeln = ende.get();
        // Only the answering root remains: Documents in the first pass, home in the second.
        ASSERT_EQ(wurzeln.size(), 1u);
        EXPECT_EQ(wurzeln[0].Pfad, gewaehlt ? kHeim + "/Documents" : kHeim);
        // The note names the chosen folder by its path, but the drive by its display name "nas".
        EXPECT_EQ(ergebnis->Hinweise, (std::vector<std::string>{gewaehlt ? "«/mnt/nas/Filme» antwortet nicht und wird nicht durchsucht."
                                                                     : "«nas» antwortet nicht und wird nicht durchsucht."}));
    }
}
