// One clean-up over real files into a real freedesktop Trash, both in a temporary folder.
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Deskriptor.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/LinuxDateiSystem.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Suche.h"
#include "angebot/Fakes.h"
#include "angebot/Oeffnungen.h"
#include "gemeinsam/TestHilfen.h"
#include "suche/SucheHilfen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace SortelloTest;
using namespace Sortello::Kern;

namespace {

constexpr int64_t kGefunden = 1'600'000'000;

// The find as the search records it from the file system.
FundPtr Gefunden(const Plattform::IDateiSystem& ds, const std::string& pfad) {
    DateiInfo info;
    if (!ds.Info(pfad, info)) throw std::runtime_error("fehlt: " + pfad);
    return Fund::Aus(pfad, info);
}

bool Da(const std::string& pfad) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(pfad, ec));
}

} // namespace

TEST(AufraeumerEcht, VerschiebtInDenPapierkorbUndLaesstVeraendertesLiegen) {
    TempOrdner tmp;
    const std::string heim = tmp / "heim";
    MachOrdner(heim);
    MachOrdner(tmp / "daten");
    UmgebungsVariable home("HOME", heim);
    UmgebungsVariable xdg("XDG_DATA_HOME", tmp / "daten");
    Plattform::LinuxDateiSystem ds;
    Plattform::FreedesktopPapierkorb korb;
    ASSERT_EQ(korb.HeimPapierkorb(), tmp / "daten/Trash");

    const std::string bericht = heim + "/Dokumente/Bericht.pdf";
    const std::string xDownloads = heim + "/Downloads/x.pdf", xBleibt = heim + "/Dokumente/x.pdf";
    const std::string yDownloads = heim + "/Downloads/y.pdf", yErsetzt = heim + "/Dokumente/y.pdf";
    const std::string link = heim + "/Dokumente/link.txt", gewachsen = heim + "/Dokumente/gewachsen.txt";
    const std::string beruehrt = heim + "/Dokumente/beruehrt.txt", weg = heim + "/Dokumente/weg.txt";
    const std::string cache = heim + "/Library/Caches/com.beispiel.app";
    for (const auto& [pfad, inhalt] : std::vector<std::pair<std::string, std::string>>{
             {bericht, "Bericht"}, {xDownloads, "gleich"}, {xBleibt, "gleich"}, {yDownloads, "selbe"},
             {yErsetzt, "selbe"}, {link, "Ziel"}, {gewachsen, "kurz"}, {beruehrt, "alt"}, {weg, "weg"},
             {cache + "/a.cache", "cache"}}) {
        SchreibeDatei(pfad, inhalt);
        SetzeGeaendert(pfad, kGefunden);
    }

    // The search's view of everything, then the world changes.
    auto fBericht = Gefunden(ds, bericht), fX = Gefunden(ds, xDownloads), fXBleibt = Gefunden(ds, xBleibt);
    auto fY = Gefunden(ds, yDownloads), fYErsetzt = Gefunden(ds, yErsetzt);
    auto fLink = Gefunden(ds, link), fGewachsen = Gefunden(ds, gewachsen), fBeruehrt = Gefunden(ds, beruehrt);
    auto fWeg = Gefunden(ds, weg), fCache = Gefunden(ds, cache);

    SchreibeDatei(yErsetzt, "andre");  // same size, other content
    SetzeGeaendert(yErsetzt, kGefunden + 60);
    ASSERT_EQ(std::remove(link.c_str()), 0);
    ASSERT_EQ(::symlink(bericht.c_str(), link.c_str()), 0);
    SchreibeDatei(gewachsen, "kurz und mehr");
    SetzeGeaendert(gewachsen, kGefunden);
    SetzeGeaendert(beruehrt, kGefunden + 1);
    ASSERT_EQ(std::remove(weg.c_str()), 0);
    SchreibeDatei(cache + "/neu.cache", "neu");  // a folder's content may change

    auto gx = Gruppe({fXBleibt, fX}), gy = Gruppe({fYErsetzt, fY});
    auto auftrag = AufraeumAuftrag::Neu({
        Posten{fBericht, Bereich::GrossUndAlt, nullptr},
        Posten{fX, Bereich::Duplikate, gx},
        Posten{fY, Bereich::Duplikate, gy},
        Posten{fLink, Bereich::Downloads, nullptr},
        Posten{fGewachsen, Bereich::Downloads, nullptr},
        Posten{fBeruehrt, Bereich::Downloads, nullptr},
        Posten{fWeg, Bereich::Downloads, nullptr},
        Posten{fCache, Bereich::CachesUndReste, nullptr},
    });
    auto ergebnis = Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false),
                                                korb, ds, Schutzregeln(heim));

    const std::string dateien = tmp / "daten/Trash/files";
    EXPECT_EQ(ergebnis.Verschoben,
              (std::vector<Verschoben>{{bericht, dateien + "/Bericht.pdf", fBericht->Frei},
                                       {xDownloads, dateien + "/x.pdf", fX->Frei},
                                       {cache, dateien + "/com.beispiel.app", fCache->Frei}}));
    EXPECT_EQ(ergebnis.Uebersprungen, (std::vector<Uebersprungen>{
                                          {yDownloads, "keine andere Kopie mehr gefunden"},
                                          {link, "Verknüpfung"},
                                          {gewachsen, "hat sich seit der Suche verändert"},
                                          {beruehrt, "hat sich seit der Suche verändert"},
                                          {weg, "nicht mehr da"},
                                      }));

    EXPECT_FALSE(Da(bericht));
    EXPECT_FALSE(Da(xDownloads));
    EXPECT_FALSE(Da(cache));
    EXPECT_EQ(LiesDatei(dateien + "/Bericht.pdf"), "Bericht");
    EXPECT_EQ(LiesDatei(dateien + "/com.beispiel.app/neu.cache"), "neu");
    EXPECT_TRUE(Da(tmp / "daten/Trash/info/Bericht.pdf.trashinfo"));
    for (const auto& bleibt : {xBleibt, yDownloads, yErsetzt, link, gewachsen, beruehrt}) EXPECT_TRUE(Da(bleibt)) << bleibt;

    // Everything moved can be put back.
    for (const auto& v : ergebnis.Verschoben) {
        ASSERT_TRUE(v.Ziel);
        EXPECT_TRUE(korb.Zuruecklegen(*v.Ziel).Ok) << v.Pfad;
        EXPECT_TRUE(Da(v.Pfad)) << v.Pfad;
    }
}

namespace {

void SetzeGenau(const std::string& pfad, int64_t sekunden, long nano) {
    struct timespec zeiten[2] = {{static_cast<time_t>(sekunden), nano}, {static_cast<time_t>(sekunden), nano}};
    if (::utimensat(AT_FDCWD, pfad.c_str(), zeiten, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + pfad);
}

} // namespace

// Other content of the same size, written within the same second as the search saw: the
// whole second alone cannot tell, the nanoseconds or the ctime can.
TEST(AufraeumerEcht, UmschreibenInDerselbenSekundeWirdErkannt) {
    struct Fall {
        const char* name;
        long nanoDanach;  // modification time set after the rewrite, same second
    } faelle[] = {
        {"andere Nanosekunden", 750'000'000},
        {"gleiche Zeit zurückgesetzt, nur ctime neu", 250'000'000},
    };
    for (const auto& fall : faelle) {
        for (bool andereKopie : {false, true}) {
            SCOPED_TRACE(std::string(fall.name) + (andereKopie ? ", andere Kopie" : ", Posten selbst"));
            TempOrdner tmp;
            const std::string heim = tmp / "heim";
            UmgebungsVariable home("HOME", heim);
            UmgebungsVariable xdg("XDG_DATA_HOME", tmp / "daten");
            Plattform::LinuxDateiSystem ds;
            Plattform::FreedesktopPapierkorb korb;
            const std::string posten = heim + "/Downloads/x.pdf", kopie = heim + "/Dokumente/x.pdf";
            for (const auto& p : {posten, kopie}) {
                SchreibeDatei(p, "gleich");
                SetzeGenau(p, kGefunden, 250'000'000);
            }
            auto fPosten = Gefunden(ds, posten), fKopie = Gefunden(ds, kopie);
            // The ctime clock ticks coarsely: let it move on before the rewrite.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const std::string& geaendert = andereKopie ? kopie : posten;
            SchreibeDatei(geaendert, "andre!");
            SetzeGenau(geaendert, kGefunden, fall.nanoDanach);

            auto auftrag = AufraeumAuftrag::Neu({Posten{fPosten, Bereich::Duplikate, Gruppe({fKopie, fPosten})}});
            auto ergebnis = Aufraeumer::InDenPapierkorb(
                auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false), korb, ds, Schutzregeln(heim));
            EXPECT_TRUE(ergebnis.Verschoben.empty());
            EXPECT_EQ(ergebnis.Uebersprungen,
                      (std::vector<Uebersprungen>{{posten, andereKopie ? "keine andere Kopie mehr gefunden"
                                                                      : "hat sich seit der Suche verändert"}}));
            EXPECT_TRUE(Da(posten));
            EXPECT_TRUE(Da(kopie));
        }
    }
}

// A folder on the way to a ticked find swapped after the search, for a link or for another
// folder: nothing outside the place the search saw is moved.
TEST(AufraeumerEcht, GetauschterOrdnerUnterwegsWirdNichtVerfolgt) {
    enum class Tausch { Link, AndererOrdner, Keiner };
    for (Tausch tausch : {Tausch::Link, Tausch::AndererOrdner, Tausch::Keiner}) {
        TempOrdner tmp;
        // The foreign folders lie in the home too: outside it the temporary folder is a system path.
        const std::string heim = tmp / "heim", fremd = heim + "/Documents/fremd";
        UmgebungsVariable home("HOME", heim);
        UmgebungsVariable xdg("XDG_DATA_HOME", tmp / "daten");
        MachOrdner(tmp / "daten");
        const std::string logs = heim + "/Library/Logs", app = logs + "/com.beispiel.app";
        SchreibeDatei(app + "/a.log", std::string(600'000, 'l'));
        SchreibeDatei(heim + "/Downloads/x.txt", "x");

        // The search records the finds, folder finds with their identity too.
        auto ds = std::make_shared<Plattform::LinuxDateiSystem>();
        SortelloTest::Testumgebung umgebung{ds};
        Suche suche(umgebung.Umgebung(heim), Einstellungen{});
        suche.NurHeim = true;
        auto ergebnis = suche.Laufen({}, {});
        FundPtr ordner, datei;
        for (const auto& f : ergebnis->CachesUndReste)
            if (f->Pfad == app) ordner = f;
        for (const auto& f : ergebnis->Downloads)
            if (f->Pfad == heim + "/Downloads/x.txt") datei = f;
        ASSERT_TRUE(ordner && datei);
        EXPECT_NE(ordner->Inode, 0);
        EXPECT_NE(ordner->ElternInode, 0);
        EXPECT_NE(datei->ElternInode, 0);

        // Logs and Downloads now lead elsewhere, to folders holding items of the same names.
        SchreibeDatei(fremd + "/Logs/com.beispiel.app/fremd.log", "fremd");
        SchreibeDatei(fremd + "/Downloads/x.txt", "x");
        if (tausch != Tausch::Keiner) {
            ASSERT_EQ(::rename(logs.c_str(), (tmp / "alteLogs").c_str()), 0);
            ASSERT_EQ(::rename((heim + "/Downloads").c_str(), (tmp / "alteDownloads").c_str()), 0);
            if (tausch == Tausch::Link) {
                ASSERT_EQ(::symlink((fremd + "/Logs").c_str(), logs.c_str()), 0);
                ASSERT_EQ(::symlink((fremd + "/Downloads").c_str(), (heim + "/Downloads").c_str()), 0);
            } else {
                ASSERT_EQ(::rename((fremd + "/Logs").c_str(), logs.c_str()), 0);
                ASSERT_EQ(::rename((fremd + "/Downloads").c_str(), (heim + "/Downloads").c_str()), 0);
                // Same name, size and time as found: only the identities tell.
                SetzeGeaendert(heim + "/Downloads/x.txt", Sortello::Kern::Zeit::Sekunden(datei->Geaendert));
            }
        }
        auto auftrag = AufraeumAuftrag::Neu({Posten{ordner, Bereich::CachesUndReste, nullptr},
                                             Posten{datei, Bereich::Downloads, nullptr}});
        Plattform::FreedesktopPapierkorb korb;
        auto bericht = Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false),
                                                   korb, *ds, Schutzregeln(heim));
        if (tausch == Tausch::Keiner) {
            EXPECT_EQ(bericht.Verschoben.size(), 2u);
            EXPECT_TRUE(bericht.Uebersprungen.empty());
            continue;
        }
        EXPECT_TRUE(bericht.Verschoben.empty());
        EXPECT_EQ(bericht.Uebersprungen, (std::vector<Uebersprungen>{{app, "hat sich seit der Suche verändert"},
                                                                     {heim + "/Downloads/x.txt",
                                                                      "hat sich seit der Suche verändert"}}));
        EXPECT_TRUE(Da(heim + "/Library/Logs/com.beispiel.app/fremd.log"));
        EXPECT_TRUE(Da(heim + "/Downloads/x.txt"));
        EXPECT_FALSE(Da(tmp / "daten/Trash/files/com.beispiel.app"));
    }
}

// Another folder swapped in at the ticked place after the last check, right before the
// rename (a second program exchanging folders can hit that moment): the foreign folder must
// not stay in the Trash under the ticked item's name.
TEST(AufraeumerEcht, ImLetztenMomentGetauschtesBleibtWoEsWar) {
    for (bool tauschen : {true, false}) {
        SCOPED_TRACE(tauschen ? "getauscht" : "nicht getauscht");
        TempOrdner tmp;
        const std::string heim = tmp / "heim", daten = tmp / "daten";
        UmgebungsVariable home("HOME", heim);
        UmgebungsVariable xdg("XDG_DATA_HOME", daten);
        MachOrdner(daten);
        const std::string app = heim + "/Library/Caches/com.beispiel.app", fremd = heim + "/Documents/Projekt";
        SchreibeDatei(app + "/a.cache", "cache");
        SchreibeDatei(fremd + "/wichtig.txt", "wichtig");
        Plattform::LinuxDateiSystem ds;
        auto fund = Gefunden(ds, app);
        ASSERT_NE(fund->Inode, 0);

        Plattform::FreedesktopPapierkorb::Optionen optionen;
        optionen.Umbenenner = [&, erster = true](int vonFd, const char* von, int nachFd, const char* nach,
                                                unsigned flags) mutable {
            if (tauschen && std::exchange(erster, false)) {
                EXPECT_EQ(::renameat2(AT_FDCWD, app.c_str(), AT_FDCWD, fremd.c_str(), RENAME_EXCHANGE), 0);
            }
            return ::renameat2(vonFd, von, nachFd, nach, flags) == 0 ? 0 : errno;
        };
        Plattform::FreedesktopPapierkorb korb(optionen);
        auto auftrag = AufraeumAuftrag::Neu({Posten{fund, Bereich::CachesUndReste, nullptr}});
        auto bericht = Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(1, auftrag->Bytes(), false), korb, ds,
                                                   Schutzregeln(heim));
        if (!tauschen) {
            ASSERT_EQ(bericht.Verschoben.size(), 1u);
            EXPECT_TRUE(Da(daten + "/Trash/files/com.beispiel.app/a.cache"));
            continue;
        }
        EXPECT_TRUE(bericht.Verschoben.empty());
        EXPECT_EQ(bericht.Uebersprungen, (std::vector<Uebersprungen>{{app, "hat sich seit der Suche verändert"}}));
        // Both folders still there, as the swap left them; the Trash holds nothing.
        EXPECT_TRUE(Da(app + "/wichtig.txt"));
        EXPECT_TRUE(Da(fremd + "/a.cache"));
        EXPECT_TRUE(std::filesystem::is_empty(daten + "/Trash/files"));
        EXPECT_TRUE(std::filesystem::is_empty(daten + "/Trash/info"));
    }
}

namespace {

// Old one-byte downloads in folders of Downloads, where the project check asks every folder
// above an item; the finds as the walk records them.
struct VieleDownloads {
    TempOrdner tmp;
    std::string heim = tmp / "heim";
    std::string alt = heim + "/Downloads/Alt";
    UmgebungsVariable home{"HOME", heim};
    UmgebungsVariable xdg{"XDG_DATA_HOME", tmp / "daten"};
    std::vector<std::string> pfade;
    std::vector<Posten> posten;

    VieleDownloads(int anzahl, int ordner) {
        MachOrdner(tmp / "daten");
        Plattform::LinuxDateiSystem ds;
        for (int i = 0; i < anzahl; ++i) {
            const std::string pfad = Ordner(i % ordner) + "/d" + std::to_string(i) + ".zip";
            SchreibeDatei(pfad, "x");
            SetzeGeaendert(pfad, kGefunden);
            pfade.push_back(pfad);
        }
        for (const auto& p : pfade) {
            DateiInfo info, eltern;
            EXPECT_EQ(ds.Erreichen(p, info, eltern), Plattform::IDateiSystem::Weg::Erreicht);
            auto f = Fund::Aus(p, info);
            f->Laufwerk = "/";
            f->ElternGeraet = eltern.Geraet;
            f->ElternInode = eltern.Inode;
            posten.push_back(Posten{f, Bereich::Downloads, nullptr});
        }
    }
    std::string Ordner(int i) const { return alt + "/o" + std::to_string(i); }
    AufraeumBericht Aufraeumen(const Aufraeumer::ZahlMelder& melder = nullptr) {
        auto auftrag = AufraeumAuftrag::Neu(posten);
        Plattform::LinuxDateiSystem ds;
        Plattform::FreedesktopPapierkorb korb;
        return Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false), korb, ds,
                                           Schutzregeln(heim), melder);
    }
};

} // namespace

// A clean-up lists each folder above its items once, not once per item, also while its own
// moves change those folders.
TEST(AufraeumerEcht, JederOrdnerWirdEinmalGelesen) {
    VieleDownloads welt(60, 3);
    Oeffnungen alt(welt.alt), o0(welt.Ordner(0)), o2(welt.Ordner(2));
    auto bericht = welt.Aufraeumen();
    EXPECT_EQ(bericht.Verschoben.size(), 60u);
    EXPECT_TRUE(bericht.Uebersprungen.empty());
    EXPECT_EQ(alt.Neu(), 1);
    EXPECT_EQ(o0.Neu(), 1);
    EXPECT_EQ(o2.Neu(), 1);
}

// What someone else changes during the clean-up still counts for the very next item: a
// project marker made in a folder above the items protects the rest, one taken away frees it.
TEST(AufraeumerEcht, EinFremdesProjektMerkmalZaehltAbDemNaechstenPosten) {
    for (bool machen : {true, false}) {
        SCOPED_TRACE(machen ? "Merkmal kommt dazu" : "Merkmal geht weg");
        VieleDownloads welt(30, 1);
        const std::string merkmal = welt.alt + "/o0/package.json";
        if (!machen) SchreibeDatei(merkmal, "{}");
        auto bericht = welt.Aufraeumen([&](int nummer) {
            // Other files come and go all the time; they change nothing.
            SchreibeDatei(welt.Ordner(0) + "/notiz" + std::to_string(nummer) + ".txt", "n");
            if (nummer != 11) return;
            if (machen) SchreibeDatei(merkmal, "{}");
            else std::remove(merkmal.c_str());
        });
        std::vector<std::string> verschoben, geschuetzt;
        for (const auto& v : bericht.Verschoben) verschoben.push_back(v.Pfad);
        for (const auto& u : bericht.Uebersprungen) {
            EXPECT_EQ(u.Grund, "geschützt: Entwicklungsprojekt") << u.Pfad;
            geschuetzt.push_back(u.Pfad);
        }
        std::vector<std::string> vorher(welt.pfade.begin(), welt.pfade.begin() + 10),
            nachher(welt.pfade.begin() + 10, welt.pfade.end());
        EXPECT_EQ(verschoben, machen ? vorher : nachher);
        EXPECT_EQ(geschuetzt, machen ? nachher : vorher);
        for (const auto& p : geschuetzt) EXPECT_TRUE(Da(p)) << p;
    }
}

namespace {

struct statx Fakten(int ordner, const char* name) {
    struct statx sx {};
    if (::statx(ordner, name, AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_TYPE, &sx) != 0) sx.stx_mask = 0;
    return sx;
}

} // namespace

namespace {

// In the child of ImKindprozess: a fresh file system of the kind art at ziel, a tmpfs or an
// image through a loop device.
void LaufwerkEinhaengen(const std::string& art, const std::string& bild, const std::string& ziel) {
    if (art != "tmpfs") return AbbildEinhaengen(art, bild, ziel);
    if (!MountTmpfs(ziel)) KindUeberspringen("tmpfs lässt sich nicht einhängen");
}

} // namespace

// On ext4 a freed inode number goes to the next item made at once: an item deleted and
// replaced between the last check and the rename has the device and inode the check saw.
// What lands in the Trash is compared by more (birth time, kind, size, modification time),
// so the stranger goes back where it was and the item is reported skipped. The same holds on
// the other file systems a home lies on, which give a new number.
TEST(AufraeumerEcht, ErsatzMitDerFreigewordenenInodeNummerBleibtWoEsWar) {
    enum class Ersatz { Keiner, Verknuepfung, Fifo, AndererInhalt };
    struct Art {
        const char* name;
        bool gibtNummerWieder;
    };
    std::vector<std::string> uebersprungen;
    for (const Art art : {Art{"ext4", true}, Art{"xfs", false}, Art{"btrfs", false}, Art{"tmpfs", false}}) {
        SCOPED_TRACE(art.name);
        TempOrdner tmp;
        // The home lies on the drive, not at its root: a home that is a drive root protects more.
        const std::string bild = tmp / "abbild.img", laufwerk = tmp / "laufwerk", heim = laufwerk + "/heim";
        const int code = ImKindprozess([&] {
            LaufwerkEinhaengen(art.name, bild, laufwerk);
            MachOrdner(heim);
            UmgebungsVariable home("HOME", heim);
            UmgebungsVariable xdg("XDG_DATA_HOME", heim + "/.local/share");
            const std::string korbOrdner = heim + "/.local/share/Trash";
            Plattform::LinuxDateiSystem ds;
            for (Ersatz ersatz : {Ersatz::Keiner, Ersatz::Verknuepfung, Ersatz::Fifo, Ersatz::AndererInhalt}) {
                const std::string name = "paket" + std::to_string(static_cast<int>(ersatz)) + ".zip";
                const std::string pfad = heim + "/Downloads/" + name;
                SCOPED_TRACE(name);
                SchreibeDatei(pfad, "alt");
                SetzeGenau(pfad, kGefunden, 250'000'000);
                auto fund = Gefunden(ds, pfad);
                const auto fakten = Fakten(AT_FDCWD, pfad.c_str());
                ASSERT_TRUE(fakten.stx_mask & STATX_BTIME) << "das Dateisystem kennt die Geburtszeit";
                // Births are stamped by a coarse clock: a replacement made in the same tick would
                // be born at the same moment. Wait for the next one.
                const int64_t geboren = int64_t{fakten.stx_btime.tv_sec} * 1'000'000'000 + fakten.stx_btime.tv_nsec;
                for (;;) {
                    struct timespec jetzt {};
                    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME_COARSE, &jetzt), 0);
                    if (int64_t{jetzt.tv_sec} * 1'000'000'000 + jetzt.tv_nsec > geboren) break;
                    std::this_thread::yield();
                }

                bool getauscht = false;
                Plattform::FreedesktopPapierkorb::Optionen optionen;
                optionen.HeimPapierkorb = korbOrdner;
                optionen.Umbenenner = [&, erster = true](int vonFd, const char* von, int nachFd, const char* nach,
                                                        unsigned flags) mutable {
                    if (ersatz != Ersatz::Keiner && std::exchange(erster, false)) {
                        const auto vorher = Fakten(vonFd, von);
                        EXPECT_EQ(::unlinkat(vonFd, von, 0), 0);
                        if (ersatz == Ersatz::Verknuepfung) {
                            EXPECT_EQ(::symlinkat("/etc/hostname", vonFd, von), 0);
                        } else if (ersatz == Ersatz::Fifo) {
                            EXPECT_EQ(::mkfifoat(vonFd, von, 0600), 0);
                        } else {
                            // Same size and modification time: only the identity or the birth tells.
                            Deskriptor fd(::openat(vonFd, von, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                            EXPECT_TRUE(fd);
                            EXPECT_EQ(::write(fd.Get(), "neu", 3), 3);
                            const struct timespec zeiten[2] = {{kGefunden, 250'000'000}, {kGefunden, 250'000'000}};
                            EXPECT_EQ(::futimens(fd.Get(), zeiten), 0);
                        }
                        getauscht = Fakten(vonFd, von).stx_ino == vorher.stx_ino;
                    }
                    return ::renameat2(vonFd, von, nachFd, nach, flags) == 0 ? 0 : errno;
                };
                Plattform::FreedesktopPapierkorb korb(optionen);
                auto auftrag = AufraeumAuftrag::Neu({Posten{fund, Bereich::Downloads, nullptr}});
                auto bericht = Aufraeumer::InDenPapierkorb(auftrag->Bestaetigen(1, auftrag->Bytes(), false), korb,
                                                           ds, Schutzregeln(heim));
                if (ersatz == Ersatz::Keiner) {
                    ASSERT_EQ(bericht.Verschoben.size(), 1u) << bericht.Uebersprungen[0].Grund;
                    EXPECT_EQ(bericht.Verschoben[0].Ziel, korbOrdner + "/files/" + name);
                    EXPECT_EQ(LiesDatei(korbOrdner + "/files/" + name), "alt");
                    continue;
                }
                if (art.gibtNummerWieder) {
                    ASSERT_TRUE(getauscht) << "das Dateisystem gab die Inode-Nummer nicht wieder aus";
                }
                EXPECT_TRUE(bericht.Verschoben.empty());
                EXPECT_EQ(bericht.Uebersprungen,
                          (std::vector<Uebersprungen>{{pfad, "hat sich seit der Suche verändert"}}));
                // The stranger is back at its place, the Trash holds nothing of it.
                struct stat st {};
                ASSERT_EQ(::lstat(pfad.c_str(), &st), 0);
                switch (ersatz) {
                case Ersatz::Verknuepfung: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
                case Ersatz::Fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
                default: EXPECT_EQ(LiesDatei(pfad), "neu");
                }
                EXPECT_FALSE(Da(korbOrdner + "/files/" + name));
                EXPECT_FALSE(Da(korbOrdner + "/info/" + name + ".trashinfo"));
            }
        });
        if (code == kUebersprungen) {
            uebersprungen.push_back(art.name);
            continue;
        }
        EXPECT_EQ(code, 0);
    }
    if (uebersprungen.size() == 4)
        GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum, Loop-Geräte und mkfs (root)";
    for (const auto& art : uebersprungen) std::printf("übersprungen: %s\n", art.c_str());
}

// A home on an overlay file system (a live system, a container), lower and upper layer on one
// file system or on two: moving a file of the lower layer copies it up and gives it a new birth time, a
// file made in the merged view keeps its own. Both move; what did change still stays, and a
// file whose identity the copy up renews goes back as one that cannot be checked.
TEST(AufraeumerEcht, OverlayHeimVerschiebtDateienBeiderSchichten) {
    // The file systems below the lower and below the upper layer; a live system has its lower
    // layer on another file system than its upper one.
    struct Grund {
        const char* unten;
        const char* oben;
    };
    std::vector<std::string> uebersprungen;
    for (const Grund art : {Grund{"ext4", nullptr}, Grund{"tmpfs", nullptr}, Grund{"ext4", "tmpfs"}}) {
        SCOPED_TRACE(std::string(art.unten) + (art.oben ? std::string(" und ") + art.oben : ""));
        TempOrdner tmp;
        const std::string bild = tmp / "abbild.img", grund = tmp / "grund", grundOben = tmp / "grund-oben",
                          oben = tmp / "oben", heim = oben + "/heim";
        const int code = ImKindprozess([&] {
            LaufwerkEinhaengen(art.unten, bild, grund);
            if (art.oben) LaufwerkEinhaengen(art.oben, tmp / "abbild-oben.img", grundOben);
            const std::string unten = grund + "/unten", schicht = (art.oben ? grundOben : grund) + "/schicht",
                              arbeit = (art.oben ? grundOben : grund) + "/arbeit";
            // The lower layer is made before the mount: it never changes while mounted.
            SchreibeDatei(unten + "/heim/Downloads/unten.zip", "aus der unteren Schicht");
            SchreibeDatei(unten + "/heim/Downloads/unten-fifo.zip", "unten");
            SchreibeDatei(unten + "/heim/Downloads/unten-groesser.zip", "unten");
            // A file of two names: its copy up breaks the link and gives it a new identity.
            SchreibeDatei(unten + "/heim/Downloads/unten-zweinamig.zip", "zweinamig");
            for (const auto& n : {"unten.zip", "unten-fifo.zip", "unten-groesser.zip", "unten-zweinamig.zip"})
                SetzeGenau(unten + "/heim/Downloads/" + n, kGefunden, 250'000'000);
            ASSERT_EQ(::link((unten + "/heim/Downloads/unten-zweinamig.zip").c_str(),
                             (unten + "/heim/zweiter-name.zip").c_str()),
                      0);
            MachOrdner(schicht);
            MachOrdner(arbeit);
            MachOrdner(oben);
            const std::string optionen = "lowerdir=" + unten + ",upperdir=" + schicht + ",workdir=" + arbeit;
            if (::mount("overlay", oben.c_str(), "overlay", 0, optionen.c_str()) != 0)
                KindUeberspringen("overlay lässt sich nicht einhängen: " + std::string(std::strerror(errno)));
            UmgebungsVariable home("HOME", heim);
            UmgebungsVariable xdg("XDG_DATA_HOME", heim + "/.local/share");
            const std::string downloads = heim + "/Downloads", korbOrdner = heim + "/.local/share/Trash";
            SchreibeDatei(downloads + "/oben.zip", "in der vereinten Sicht gemacht");
            SetzeGenau(downloads + "/oben.zip", kGefunden, 500'000'000);

            Plattform::LinuxDateiSystem ds;
            std::vector<Posten> posten;
            for (const auto& n : {"unten.zip", "oben.zip", "unten-fifo.zip", "unten-groesser.zip", "unten-zweinamig.zip"})
                posten.push_back(Posten{Gefunden(ds, downloads + "/" + n), Bereich::Downloads, nullptr});
            // Swapped for something else between the last check and the move: a FIFO, a file
            // that has grown.
            Plattform::FreedesktopPapierkorb::Optionen o;
            o.HeimPapierkorb = korbOrdner;
            o.Umbenenner = [getauscht = std::set<std::string>()](int vonFd, const char* von, int nachFd,
                                                                 const char* nach, unsigned flags) mutable {
                const std::string name(von);
                if (!getauscht.insert(name).second) {
                    // The way back.
                } else if (name == "unten-fifo.zip") {
                    EXPECT_EQ(::unlinkat(vonFd, von, 0), 0);
                    EXPECT_EQ(::mkfifoat(vonFd, von, 0600), 0);
                } else if (name == "unten-groesser.zip") {
                    Deskriptor fd(::openat(vonFd, von, O_WRONLY | O_APPEND | O_CLOEXEC));
                    EXPECT_EQ(::write(fd.Get(), "+", 1), 1);
                }
                return ::renameat2(vonFd, von, nachFd, nach, flags) == 0 ? 0 : errno;
            };
            Plattform::FreedesktopPapierkorb korb(o);
            auto auftrag = AufraeumAuftrag::Neu(posten);
            auto bericht = Aufraeumer::InDenPapierkorb(
                auftrag->Bestaetigen(auftrag->Anzahl(), auftrag->Bytes(), false), korb, ds, Schutzregeln(heim));

            std::vector<std::string> verschoben;
            for (const auto& v : bericht.Verschoben) verschoben.push_back(v.Pfad);
            EXPECT_EQ(verschoben, (std::vector<std::string>{downloads + "/unten.zip", downloads + "/oben.zip"}));
            // Where the identity alone differs, the move cannot tell its own copy up from a swap:
            // it is not called a change.
            EXPECT_EQ(bericht.Uebersprungen,
                      (std::vector<Uebersprungen>{
                          {downloads + "/unten-fifo.zip", "hat sich seit der Suche verändert"},
                          {downloads + "/unten-groesser.zip", "hat sich seit der Suche verändert"},
                          {downloads + "/unten-zweinamig.zip", "lässt sich hier nicht sicher prüfen (Overlay-Dateisystem)"}}));
            EXPECT_EQ(LiesDatei(downloads + "/unten-zweinamig.zip"), "zweinamig");
            EXPECT_FALSE(Da(korbOrdner + "/files/unten-zweinamig.zip"));
            EXPECT_FALSE(Da(korbOrdner + "/info/unten-zweinamig.zip.trashinfo"));
            EXPECT_EQ(LiesDatei(korbOrdner + "/files/unten.zip"), "aus der unteren Schicht");
            EXPECT_EQ(LiesDatei(korbOrdner + "/files/oben.zip"), "in der vereinten Sicht gemacht");
            EXPECT_TRUE(Da(korbOrdner + "/info/unten.zip.trashinfo"));
            EXPECT_TRUE(Da(korbOrdner + "/info/oben.zip.trashinfo"));
            EXPECT_FALSE(Da(downloads + "/unten.zip"));
            EXPECT_FALSE(Da(downloads + "/oben.zip"));
            // What was swapped in is back where it was; the lower layer itself is untouched.
            struct stat st {};
            ASSERT_EQ(::lstat((downloads + "/unten-fifo.zip").c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            EXPECT_EQ(LiesDatei(downloads + "/unten-groesser.zip"), "unten+");
            EXPECT_EQ(LiesDatei(unten + "/heim/Downloads/unten.zip"), "aus der unteren Schicht");
        });
        if (code == kUebersprungen) {
            uebersprungen.push_back(art.unten);
            continue;
        }
        EXPECT_EQ(code, 0);
    }
    if (uebersprungen.size() == 3)
        GTEST_SKIP() << "braucht einen eigenen Mount-Namensraum und das Recht, einzuhängen (root)";
}
