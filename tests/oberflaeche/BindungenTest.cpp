// What the module's QML really binds: every member it reads on a view model exists on that
// view model's class, and it writes only properties that take a write.
#include "QmlHilfe.h"

#include "FlinkwerkSortello/viewmodels/Befehl.h"
#include "FlinkwerkSortello/viewmodels/BereichVm.h"
#include "FlinkwerkSortello/viewmodels/DialogPosten.h"
#include "FlinkwerkSortello/viewmodels/FundZeile.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "FlinkwerkSortello/viewmodels/HinweisZeile.h"
#include "FlinkwerkSortello/viewmodels/KopfZeile.h"
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"
#include "FlinkwerkSortello/viewmodels/Wahl.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

using namespace Sortello::App::Modelle;

namespace {

// One pattern match in a QML file: the file it came from, the bound object's name, the member read
// or written on it, and whether an assignment follows.
struct Treffer {
    QString datei;
    QString wurzel;
    QString name;
    QString weiter;  // the member after it, if any (vm.Suchen.KannAusfuehren)
    // True when a single "=" (not "==") follows the match; with a second member present, the write
    // belongs to that inner member.
    bool schreibt;
};

// Walks every .qml file under the module's resource root, subfolders included, and records every
// match. Only members starting with a capital letter are matched, so "vm.Suchen.KannAusfuehren"
// gives vm, Suchen, KannAusfuehren, no write, while "objekt.Gewaehlt = true" gives objekt,
// Gewaehlt, a write.
std::vector<Treffer> Ausdruecke() {
    // The names the views give the objects they bind: the main view model, the active area,
    // the row or card of a delegate and the entries of a plain list.
    static const QRegularExpression muster(QStringLiteral(
        R"(\b(vm|aktiv|objekt|modelData)\.([A-Z][A-Za-z0-9]*)(?:\.([A-Za-z][A-Za-z0-9]*))?(\s*=(?!=))?)"));
    std::vector<Treffer> t;
    QDirIterator it(QStringLiteral(":/qt/qml/Sortello"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        QFile f(pfad);
        // A file that cannot be opened is skipped and adds no matches.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = muster.globalMatch(text); m.hasNext();) {
            const auto treffer = m.next();
            t.push_back({pfad, treffer.captured(1), treffer.captured(2), treffer.captured(3), treffer.hasCaptured(4)});
        }
    }
    return t;
}

// A property is looked up first: it answers any read, and a write only if it is writable. A write
// to anything else fails. A read may also name a public method or slot; signals do not count.
bool HatMitglied(const QMetaObject* mo, const QString& name, bool schreiben) {
    const QByteArray n = name.toUtf8();
    const int p = mo->indexOfProperty(n.constData());
    if (p >= 0) return !schreiben || mo->property(p).isWritable();
    if (schreiben) return false;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() == n && (m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot) &&
            m.access() == QMetaMethod::Public)
            return true;
    }
    return false;
}

// Null when the property is missing or its type has no meta-object, so the caller cannot look
// further into it.
const QMetaObject* TypDerEigenschaft(const QMetaObject* mo, const QString& name) {
    const int p = mo->indexOfProperty(name.toUtf8().constData());
    return p >= 0 ? mo->property(p).metaType().metaObject() : nullptr;
}

// vm and aktiv each map to one class. Any other name is a delegate's row or card or a list entry,
// which may be any of these eight, so a member passes if any one of them has it.
std::vector<const QMetaObject*> Klassen(const QString& wurzel) {
    if (wurzel == QLatin1String("vm")) return {&HauptVm::staticMetaObject};
    if (wurzel == QLatin1String("aktiv")) return {&BereichVm::staticMetaObject};
    return {&BereichVm::staticMetaObject,    &FundZeile::staticMetaObject, &KopfZeile::staticMetaObject,
            &HinweisZeile::staticMetaObject, &Wahl::staticMetaObject,      &LaufwerkWahl::staticMetaObject,
            &OrdnerEintrag::staticMetaObject, &DialogPosten::staticMetaObject};
}

} // namespace

TEST(Bindungen, DasQmlBindetNurWasDieAnsichtsmodelleHaben) {
    const auto treffer = Ausdruecke();
    // No match on vm at all means the views do not bind yet, so the test is skipped rather than
    // passed.
    if (std::none_of(treffer.begin(), treffer.end(), [](const Treffer& t) { return t.wurzel == "vm"; }))
        GTEST_SKIP() << "no view of the module binds the main view model yet";
    for (const auto& t : treffer) {
        const auto klassen = Klassen(t.wurzel);
        const QMetaObject* gefunden = nullptr;
        for (const auto* k : klassen)
            if (HatMitglied(k, t.name, t.schreibt && t.weiter.isEmpty())) gefunden = k;
        EXPECT_NE(gefunden, nullptr) << t.datei.toStdString() << ": " << t.wurzel.toStdString() << "."
                                     << t.name.toStdString() << (t.schreibt ? " (written)" : "");
        // A command is read through its own two members.
        if (gefunden && !t.weiter.isEmpty()) {
            // The second member is checked only when the outer property's type derives from
            // Befehl; other nested reads go unchecked.
            if (const QMetaObject* typ = TypDerEigenschaft(gefunden, t.name); typ && typ->inherits(&Befehl::staticMetaObject)) {
                EXPECT_TRUE(HatMitglied(&Befehl::staticMetaObject, t.weiter, t.schreibt))
                    << t.datei.toStdString() << ": " << t.wurzel.toStdString() << "." << t.name.toStdString() << "."
                    << t.weiter.toStdString();
            }
        }
    }
}

// Checks the helper itself: a read-only property is readable but not writable, and an unknown name
// fails. A public method is accepted for a read.
TEST(Bindungen, DiePruefungErkenntFremdeUndNurLesbareNamen) {
    EXPECT_TRUE(HatMitglied(&HauptVm::staticMetaObject, QStringLiteral("IstStart"), false));
    EXPECT_FALSE(HatMitglied(&HauptVm::staticMetaObject, QStringLiteral("IstStart"), true));
    EXPECT_TRUE(HatMitglied(&HauptVm::staticMetaObject, QStringLiteral("GanzerMac"), true));
    EXPECT_FALSE(HatMitglied(&HauptVm::staticMetaObject, QStringLiteral("GibtEsNicht"), false));
    EXPECT_TRUE(HatMitglied(&FundZeile::staticMetaObject, QStringLiteral("Umschalten"), false));
    EXPECT_TRUE(HatMitglied(&FundZeile::staticMetaObject, QStringLiteral("Gewaehlt"), true));
    EXPECT_FALSE(HatMitglied(&FundZeile::staticMetaObject, QStringLiteral("Name"), true));
}
