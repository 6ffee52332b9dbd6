// The account of a drive read as one stream: when its reader may open another file, when it
// must ask the drive for more, and that what was asked of the drive is always paid back.
#include "Sortello.Kern/Duplikate/Lesestrom.h"

#include <gtest/gtest.h>

#include <array>

using Sortello::Kern::Duplikate::Lesestrom;
using Sortello::Kern::Duplikate::Strom;

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t kVorlauf = Lesestrom::kVorlauf;

// Opened as the reader does: the start of the file asked for.
void Oeffnen(Lesestrom& l, Strom& s, int64_t groesse, int64_t angefordert) {
    s.groesse = groesse;
    s.angefordert = angefordert;
    l.Geoeffnet(s);
}

} // namespace

// Files larger than the lead, not in memory: one after the other, each asked for a lead at a
// time and again when half of it is hashed.
TEST(Lesestrom, KalteGrosseDateienEineNachDerAnderen) {
    Lesestrom l;
    std::array<Strom, 2> s;
    EXPECT_TRUE(l.DarfOeffnen(0, kVorlauf));
    Oeffnen(l, s[0], 50 * MiB, kVorlauf);
    EXPECT_FALSE(l.DarfOeffnen(1, kVorlauf));
    EXPECT_FALSE(l.Gelesen(s[0], true));
    EXPECT_FALSE(l.Voraus());
    EXPECT_FALSE(l.DarfOeffnen(1, kVorlauf));
    EXPECT_FALSE(l.Nachtragen(s[0], kVorlauf / 4));
    EXPECT_EQ(l.VorschubFaellig(), nullptr);
    EXPECT_TRUE(l.Nachtragen(s[0], kVorlauf / 2));
    EXPECT_EQ(l.VorschubFaellig(), &s[0]);
    l.Vorgeschoben(s[0], kVorlauf / 2 + kVorlauf);
    EXPECT_EQ(l.Offen(), kVorlauf);
    EXPECT_EQ(l.VorschubFaellig(), nullptr);
    // Near its end the next file's start may be asked for: the stream goes on.
    l.Vorgeschoben(s[0], 50 * MiB);
    EXPECT_FALSE(l.Nachtragen(s[0], 50 * MiB - kVorlauf / 2));
    EXPECT_TRUE(l.DarfOeffnen(1, kVorlauf / 2));
    EXPECT_FALSE(l.DarfOeffnen(1, kVorlauf / 2 + 1));
    l.Zurueck(s[0]);
    EXPECT_EQ(l.Offen(), 0);
    EXPECT_TRUE(l.DarfOeffnen(0, kVorlauf));
}

// Small files not in memory: as many at once as fit in one lead, in the order of the stream.
TEST(Lesestrom, KleineDateienBisZumVorlauf) {
    Lesestrom l;
    std::array<Strom, 64> s;
    const int64_t fenster = 48 * 1024;
    int offen = 0;
    while (l.DarfOeffnen(offen, fenster)) Oeffnen(l, s[static_cast<std::size_t>(offen++)], 5 * MiB, fenster);
    EXPECT_EQ(offen, kVorlauf / fenster);
    // A read that waited opens nothing more; one that is done makes room for one.
    EXPECT_FALSE(l.Gelesen(s[0], true));
    EXPECT_FALSE(l.DarfOeffnen(offen, fenster));
    l.Nachtragen(s[0], fenster);
    l.Zurueck(s[0]);
    EXPECT_TRUE(l.DarfOeffnen(offen - 1, fenster));
}

// In memory: the reader opens the next file as soon as the newest one's first read found its
// data there, and the workers read on alone; a read that waits ends that, and the file that
// was read on alone is brought into the account again, so its reader asks for what follows.
TEST(Lesestrom, ImSpeicherUndWiederVonDerPlatte) {
    Lesestrom l;
    std::array<Strom, 3> s;
    Oeffnen(l, s[0], 50 * MiB, kVorlauf);
    EXPECT_FALSE(l.DarfOeffnen(1, kVorlauf));
    EXPECT_TRUE(l.Gelesen(s[0], false));
    EXPECT_TRUE(l.Voraus());
    EXPECT_TRUE(l.DarfOeffnen(1, kVorlauf));
    EXPECT_EQ(l.VorschubFaellig(), nullptr);
    Oeffnen(l, s[1], 50 * MiB, kVorlauf);
    // Not before the newest file has been read.
    EXPECT_FALSE(l.DarfOeffnen(2, kVorlauf));
    // A later read of an older file tells nothing new.
    EXPECT_FALSE(l.Gelesen(s[0], false));
    EXPECT_FALSE(l.DarfOeffnen(2, kVorlauf));
    // The newest file's data has to come from the drive.
    EXPECT_FALSE(l.Gelesen(s[1], true));
    EXPECT_FALSE(l.Voraus());
    EXPECT_FALSE(l.DarfOeffnen(2, kVorlauf));
    // The first file was read on alone, far beyond what was asked for.
    EXPECT_TRUE(l.Nachtragen(s[0], 20 * MiB));
    EXPECT_EQ(l.VorschubFaellig(), &s[0]);
    // What the reader asks for next starts where the worker is, not where the reader left it.
    EXPECT_EQ(s[0].angefordert, 20 * MiB);
    l.Vorgeschoben(s[0], 20 * MiB + kVorlauf);
    EXPECT_EQ(l.Offen(), kVorlauf + kVorlauf);
    // Whatever was read, asked for or left: given back, the account is even.
    l.Nachtragen(s[1], 3 * MiB);
    l.Zurueck(s[1]);
    l.Zurueck(s[0]);
    EXPECT_EQ(l.Offen(), 0);
    // In memory again with the next file.
    Oeffnen(l, s[2], 50 * MiB, kVorlauf);
    EXPECT_TRUE(l.Gelesen(s[2], false));
    EXPECT_TRUE(l.Voraus());
}
