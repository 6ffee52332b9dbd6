/*
 * Keeps the user's settings and what the window shows of them in step: the filter chips on the
 * area cards, the settings overlay with its folder lists, drive switches and duplicate thresholds,
 * the settings file, and a summary of the search area. A chip choice and closing the overlay both
 * write into *einstellungen_, save through EinstellungenSpeichern and pass the earlier state to
 * Nachziehen. Nachziehen rebuilds the protection rules, re-syncs the chips, drops ticks whose rows
 * vanished and reports whether the search-area text must be redone. Drive listing and the
 * search-area text are computed on workers; each job is tagged with a counter (laufwerksNummer_,
 * beschreibungsNummer_), and a result is applied only if no newer job or closing came after it.
 */
#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Suche.h"
#include "Sortello.Kern/Text.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace Sortello::App::Modelle {

namespace K = Sortello::Kern;
using K::Plattform::LaufwerkArt;

namespace {

QString Q(const std::string& s) { return Anzeige::Text(s); }

// A plain linear search by exact string match.
bool Enthaelt(const std::vector<std::string>& liste, const std::string& pfad) {
    return std::find(liste.begin(), liste.end(), pfad) != liste.end();
}

} // namespace

// The file sits directly in the data folder.
std::string HauptVm::EinstellungsDatei() const { return datenordner_.Pfad + "/Einstellungen.json"; }

// ---------------------------------------------------------------- filter chips

void HauptVm::FilterAufbauen() {
    // Every chip reports its click to ChipGewaehlt, which keeps one chip per group on.
    auto beiWahl = [this](Wahl* w) { ChipGewaehlt(w); };
    const auto& e = *einstellungen_;
    // Card 1 gets the size and age chips and card 2 the downloads chips; the other cards get no
    // filters here.
    BereichVm* gross = karten_[1];
    BereichVm* downloads = karten_[2];

    gross->SetzeFilter1Titel(QStringLiteral("Grösse ab"));
    QList<QObject*> liste;
    for (int64_t stufe : K::GrossStufen)
        liste << new Wahl(beiWahl, Q(K::Format::Groesse(stufe)), QStringLiteral("gross"), stufe, stufe == e.GrossAb, gross);
    gross->SetzeFilter1(liste);

    gross->SetzeFilter2Titel(QStringLiteral("Nicht verändert seit"));
    // The labels are matched to AlterStufen by index, so this array needs at least as many entries
    // as AlterStufen; the same holds for downloadTexte.
    static const char* const alterTexte[] = {"egal", "3 Monaten", "6 Monaten", "1 Jahr", "2 Jahren"};
    liste.clear();
    for (size_t i = 0; i < K::AlterStufen.size(); ++i)
        liste << new Wahl(beiWahl, QString::fromUtf8(alterTexte[i]), QStringLiteral("alter"), K::AlterStufen[i],
                          K::AlterStufen[i] == e.GrossAlterTage, gross);
    gross->SetzeFilter2(liste);

    downloads->SetzeFilter1Titel(QStringLiteral("Liegt in Downloads seit über"));
    static const char* const downloadTexte[] = {"1 Monat", "3 Monaten", "6 Monaten", "1 Jahr"};
    liste.clear();
    for (size_t i = 0; i < K::DownloadStufen.size(); ++i)
        liste << new Wahl(beiWahl, QString::fromUtf8(downloadTexte[i]), QStringLiteral("downloads"), K::DownloadStufen[i],
                          K::DownloadStufen[i] == e.DownloadsAlterTage, downloads);
    downloads->SetzeFilter1(liste);
    // Every card is notified, including those without filters, so each one re-reads whether it has
    // any.
    for (BereichVm* k : karten_) {
        k->Geaendert("HatFilter1");
        k->Geaendert("HatFilter2");
    }
}

void HauptVm::ChipGewaehlt(Wahl* chip) {
    // Exactly one chip of a group is on: the others go off first (that runs nothing).
    QList<QObject*> gruppe;
    // The group search covers the chips of every card plus the duplicate thresholds, since a
    // group's chips may sit on different lists.
    for (BereichVm* k : karten_) gruppe << k->Filter1() << k->Filter2();
    gruppe << duplikatSchwellen_;
    for (QObject* o : gruppe)
        if (auto w = qobject_cast<Wahl*>(o); w && w != chip && w->Gruppe() == chip->Gruppe()) w->Aus();

    const QString& g = chip->Gruppe();
    if (g == QLatin1String("dup")) return;  // read when the overlay closes
    // The earlier state is copied so Nachziehen can see which fields changed.
    const K::Einstellungen vorher = *einstellungen_;
    if (g == QLatin1String("gross")) einstellungen_->GrossAb = chip->Wert();
    else if (g == QLatin1String("alter")) einstellungen_->GrossAlterTage = static_cast<int32_t>(chip->Wert());
    else if (g == QLatin1String("downloads")) einstellungen_->DownloadsAlterTage = static_cast<int32_t>(chip->Wert());
    else return;
    EinstellungenSpeichern();
    // Nachziehen returns true only when search-area fields differ, so a chip choice alone normally
    // does not redo the description.
    if (Nachziehen(vorher)) SuchbereichBeschreiben();
}

bool HauptVm::Nachziehen(const K::Einstellungen& vorher, bool regelnNeu) {
    const auto& e = *einstellungen_;
    // The rules are rebuilt when forced or when the exclusions changed; regelStand_ counts each
    // rebuild.
    if (regelnNeu || e.Ausgeschlossen != vorher.Ausgeschlossen) {
        schutzregeln_ = std::make_shared<K::Schutzregeln>(umgebung_.Heim, e.Ausgeschlossen);
        ++regelStand_;
    }
    if (e.GrossAb != vorher.GrossAb || e.GrossAlterTage != vorher.GrossAlterTage ||
        e.DownloadsAlterTage != vorher.DownloadsAlterTage) {
        // The chips show the settings the rows are filtered by, wherever those were chosen.
        for (BereichVm* k : karten_)
            for (const QList<QObject*>& liste : {k->Filter1(), k->Filter2()})
                for (QObject* o : liste) {
                    auto w = qobject_cast<Wahl*>(o);
                    if (!w) continue;
                    const QString& g = w->Gruppe();
                    if (g == QLatin1String("gross")) w->Stellen(w->Wert() == e.GrossAb);
                    else if (g == QLatin1String("alter")) w->Stellen(w->Wert() == e.GrossAlterTage);
                    else if (g == QLatin1String("downloads")) w->Stellen(w->Wert() == e.DownloadsAlterTage);
                }
        NichtMehrGezeigtesAbwaehlen();
        Neuberechnen();
    }
    // True when the folders, exclusions or drive choices differ, i.e. the search area itself
    // changed.
    return e.NurOrdner != vorher.NurOrdner || e.Ausgeschlossen != vorher.Ausgeschlossen ||
           e.Netzlaufwerke != vorher.Netzlaufwerke || e.LaufwerkeAus != vorher.LaufwerkeAus;
}

void HauptVm::NichtMehrGezeigtesAbwaehlen() {
    // Nothing to untick without a result or without any ticks.
    if (!ergebnis_ || auswahl_->Anzahl() == 0) return;
    // The paths each area shows as rows now. Duplicate groups show every copy, kept ones
    // included, and no chip filters them.
    std::array<std::unordered_set<std::string_view>, 4> gezeigt;
    for (const auto& g : ergebnis_->Duplikate)
        if (g)
            for (const auto& f : g->Dateien)
                if (f) gezeigt[0].insert(f->Pfad);
    for (const auto& f : GrossListe()) gezeigt[1].insert(f->Pfad);
    for (const auto& f : DownloadListe()) gezeigt[2].insert(f->Pfad);
    for (const auto& f : InstallerListe()) gezeigt[2].insert(f->Pfad);
    for (const auto& f : ergebnis_->CachesUndReste)
        if (f) gezeigt[3].insert(f->Pfad);

    // A tick whose row is gone everywhere goes; one still shown in another area moves
    // there, so the confirmation names the area where the user sees it.
    std::vector<K::FundPtr> weg;
    std::array<std::vector<K::FundPtr>, 4> umziehen;
    const auto auftrag = auswahl_->Auftrag();
    for (const auto& p : auftrag->Posten()) {
        const auto art = static_cast<size_t>(p.Bereich);
        // A tick whose own area still shows its path stays where it is.
        if (art < gezeigt.size() && gezeigt[art].contains(p.Fund->Pfad)) continue;
        weg.push_back(p.Fund);
        // The first other area that shows the path, in index order, receives the tick.
        for (size_t andere = 0; andere < gezeigt.size(); ++andere)
            if (gezeigt[andere].contains(p.Fund->Pfad)) {
                umziehen[andere].push_back(p.Fund);
                break;
            }
    }
    if (weg.empty()) return;
    // All ticks that lost their row are removed first; those still shown elsewhere are then set
    // again in their new area.
    auswahl_->AlleSetzen(weg, K::Bereich::Duplikate, false);
    for (size_t art = 0; art < umziehen.size(); ++art)
        if (!umziehen[art].empty()) auswahl_->AlleSetzen(umziehen[art], static_cast<K::Bereich>(art), true);
}

// ---------------------------------------------------------------- settings overlay

OrdnerEintrag* HauptVm::NeuerEintrag(ObjektListe* liste, const std::string& pfad) {
    // The entry's remove action takes it out of the list it was created for.
    return new OrdnerEintrag(pfad, [liste](OrdnerEintrag* e) { liste->Entfernen(e); });
}

void HauptVm::EinstellungenAuffrischen() {
    const K::Einstellungen vorher = *einstellungen_;
    try {
        // The file is read into the current settings; a K::Fehler is only logged, and the settings
        // then stay as they were.
        einstellungsdatei_->Auffrischen(*einstellungen_);
    } catch (const K::Fehler& f) {
        Fehlerprotokoll::Schreibe("Einstellungen", f);
    }
    if (Nachziehen(vorher)) SuchbereichBeschreiben();
}

void HauptVm::EinstellungenOeffnen() {
    // Refreshing first makes the overlay show what is stored, including changes saved by another
    // window.
    EinstellungenAuffrischen();
    const auto& e = *einstellungen_;
    // 1. to 3.
    SetzeGanzerMac(e.NurOrdner.empty());
    for (auto [liste, pfade] : {std::pair{nurOrdnerListe_, &e.NurOrdner}, std::pair{ausgeschlossen_, &e.Ausgeschlossen}}) {
        // A new container per list owns the new entries.
        QObject* b = liste->NeuerBehaelter();
        std::vector<QObject*> eintraege;
        for (const auto& p : *pfade) {
            auto eintrag = NeuerEintrag(liste, p);
            eintrag->setParent(b);
            eintraege.push_back(eintrag);
        }
        liste->Ersetzen(std::move(eintraege));
    }
    // 4. The drives are listed on a worker: a hung network mount must not hang the window.
    laufwerkListe_->Leeren();
    laufwerkeGezeigt_ = false;
    if (auto laufwerke = umgebung_.Laufwerke) {
        // The number ties this listing to this opening: closing bumps laufwerksNummer_, so a late
        // result is dropped.
        uint64_t nummer = ++laufwerksNummer_;
        ImHintergrund([this, laufwerke, nummer](std::stop_token) -> Fortsetzung {
            std::vector<K::Plattform::Laufwerk> liste;
            std::exception_ptr fehler;
            try {
                liste = laufwerke->Alle();
            } catch (...) {
                fehler = std::current_exception();
            }
            return [this, liste = std::move(liste), fehler, nummer] {
                if (nummer != laufwerksNummer_ || !einstellungenOffen_) return;
                if (fehler) {
                    // On an error the list stays empty and laufwerkeGezeigt_ stays false.
                    SchreiberFehler(fehler);
                    return;
                }
                LaufwerkeZeigen(liste);
            };
        });
    }
    // 5.
    QObject* alteSchwellen = schwellenBehaelter_;
    // The threshold chips get their own container for the same reason as the dialog lines: the old
    // one is deleted only after the list is swapped.
    schwellenBehaelter_ = new QObject(this);
    QList<QObject*> schwellen;
    for (int64_t stufe : K::DuplikatStufen)
        schwellen << new Wahl([this](Wahl* w) { ChipGewaehlt(w); }, Q("ab " + K::Format::Groesse(stufe)),
                              QStringLiteral("dup"), stufe, stufe == e.DuplikateAb, schwellenBehaelter_);
    duplikatSchwellen_ = schwellen;
    Geaendert("DuplikatSchwellen");
    // The view lets go of the old chips while it takes the new list; only then may they go.
    if (alteSchwellen) alteSchwellen->deleteLater();
    // 6.
    SetzeEinstellungenOffen(true);
}

void HauptVm::LaufwerkeZeigen(std::vector<K::Plattform::Laufwerk> laufwerke) {
    const auto& e = *einstellungen_;
    QObject* b = laufwerkListe_->NeuerBehaelter();
    std::vector<QObject*> schalter;
    for (const auto& l : laufwerke) {
        const char* art;
        bool an, aenderbar;
        // "/" is always on and fixed; Time Machine and read-only drives are off and fixed; a
        // network drive is on only if listed in Netzlaufwerke, any other drive unless listed in
        // LaufwerkeAus.
        if (l.Pfad == "/") {
            art = "Dein Heimordner";
            an = true;
            aenderbar = false;
        } else if (l.Art == LaufwerkArt::TimeMachine) {
            art = "Time Machine: wird nie durchsucht";
            an = false;
            aenderbar = false;
        } else if (l.NurLesen) {
            art = "Nur lesbar: hier kann nichts frei werden";
            an = false;
            aenderbar = false;
        } else if (l.Art == LaufwerkArt::Netz) {
            art = "Netzlaufwerk: nur, wenn du es einschaltest";
            an = Enthaelt(e.Netzlaufwerke, l.Pfad);
            aenderbar = true;
        } else {
            art = "Angeschlossenes Laufwerk";
            an = !Enthaelt(e.LaufwerkeAus, l.Pfad);
            aenderbar = true;
        }
        // The switch has no action on change; its state is read when the overlay closes.
        schalter.push_back(new LaufwerkWahl([] {}, l.Pfad, Q(l.Name), QString::fromUtf8(art), an, aenderbar, b));
    }
    laufwerkListe_->Ersetzen(std::move(schalter));
    laufwerkeGezeigt_ = true;
}

void HauptVm::EinstellungenFertig() {
    std::exception_ptr fehler;
    bool gespeichert = false, gemeldet = false;
    const K::Einstellungen vorher = *einstellungen_;
    try {
        auto& e = *einstellungen_;
        // 1. and 2.
        std::vector<std::string> nur;
        // With "whole Mac" on, the folder list is cleared whatever entries are still shown.
        if (!ganzerMac_)
            for (QObject* o : nurOrdnerListe_->Elemente()) nur.push_back(static_cast<OrdnerEintrag*>(o)->Roh());
        std::vector<std::string> aus;
        for (QObject* o : ausgeschlossen_->Elemente()) aus.push_back(static_cast<OrdnerEintrag*>(o)->Roh());
        // 3. and 4. Start from the stored lists and change only the switches shown and
        // changeable, so drives not mounted now keep their choice.
        std::vector<std::string> netz, laufwerkeAus;
        // Example: stored LaufwerkeAus is {/Volumes/A, /Volumes/B} and only B is shown, switched
        // on: A is kept from the stored list, B is left out, and the result is {/Volumes/A}.
        std::unordered_set<std::string> gezeigt;
        for (QObject* o : laufwerkListe_->Elemente()) {
            auto s = static_cast<LaufwerkWahl*>(o);
            if (s->Aenderbar()) gezeigt.insert(s->Pfad());
        }
        for (const auto& p : e.Netzlaufwerke)
            if (!gezeigt.contains(p)) netz.push_back(p);
        for (const auto& p : e.LaufwerkeAus)
            if (!gezeigt.contains(p)) laufwerkeAus.push_back(p);
        for (QObject* o : laufwerkListe_->Elemente()) {
            auto s = static_cast<LaufwerkWahl*>(o);
            if (!s->Aenderbar()) continue;
            // A network drive is recognised by the label set in LaufwerkeZeigen, which starts with
            // "Netz".
            bool istNetz = s->Art().startsWith(QLatin1String("Netz"));
            if (istNetz && s->An()) netz.push_back(s->Pfad());
            if (!istNetz && !s->An()) laufwerkeAus.push_back(s->Pfad());
        }
        // 5.
        for (QObject* o : duplikatSchwellen_)
            if (auto w = qobject_cast<Wahl*>(o); w && w->An()) {
                e.DuplikateAb = w->Wert();
                break;
            }
        e.NurOrdner = std::move(nur);
        e.Ausgeschlossen = std::move(aus);
        e.Netzlaufwerke = std::move(netz);
        e.LaufwerkeAus = std::move(laufwerkeAus);
        // 7. (before 6: saving merges in what was stored elsewhere meanwhile)
        gemeldet = EinstellungenSpeichern();
        gespeichert = true;
    } catch (...) {
        // After an error, Nachziehen still runs below with a forced rule rebuild, against whatever
        // was already written.
        fehler = std::current_exception();
    }
    // 6. The rules for the exclusions as they are now, saved or not.
    try {
        Nachziehen(vorher, true);
    } catch (...) {
        if (!fehler) fehler = std::current_exception();
    }
    // 8. Closing always closes.
    SetzeEinstellungenOffen(false);
    // The bump drops any drive listing still running for this opening.
    ++laufwerksNummer_;
    // 9.
    SuchbereichBeschreiben();
    // 10.
    if (fehler) std::rethrow_exception(fehler);
    // The hint shows only after a save that reported no set-aside file, and only when a search
    // result exists.
    if (gespeichert && !gemeldet && ergebnis_)
        Melden(QStringLiteral("Gespeichert. Die neuen Einstellungen gelten ab der nächsten Suche."), false);
}

bool HauptVm::EinstellungenSpeichern() {
    // Speichern returns a Beiseite only when the existing file had to be set aside.
    std::optional<K::Einstellungsdatei::Beiseite> beiseite;
    try {
        beiseite = einstellungsdatei_->Speichern(*einstellungen_);
    } catch (const K::IoFehler& e) {
        Fehlerprotokoll::Schreibe("Einstellungen", e);
        // IO and access errors are always logged; they are rethrown only while the overlay is
        // open, otherwise the function returns false.
        if (einstellungenOffen_) throw;
    } catch (const K::ZugriffVerweigert& e) {
        Fehlerprotokoll::Schreibe("Einstellungen", e);
        if (einstellungenOffen_) throw;
    }
    if (!beiseite) return false;
    // What the user had there is kept, and never without a word, as at the start.
    const std::string text = "Die Einstellungsdatei «" + EinstellungsDatei() + "» " + beiseite->Problem +
                             ". Sie ist jetzt als «" + beiseite->Name +
                             "» aufbewahrt; gespeichert sind die Einstellungen dieses Fensters.";
    Fehlerprotokoll::Schreibe("Einstellungen", K::IoFehler(K::Text::GueltigesUtf8(text)));
    Melden(Q(text), true);
    return true;
}

// ---------------------------------------------------------------- folder lists

void HauptVm::OrdnerWaehlen(bool ausschliessen, Befehl::Abschluss fertig) {
    if (!dialoge_) {
        fertig(nullptr);
        return;
    }
    // The QPointer notices if the view model is destroyed before the dialog answers; then, or once
    // disposed, fertig is never called.
    QPointer<HauptVm> vm(this);
    ObjektListe* liste = ausschliessen ? ausgeschlossen_ : nurOrdnerListe_;
    std::string titel = ausschliessen ? "Ordner wählen, der nie durchsucht wird" : "Ordner zum Durchsuchen wählen";
    dialoge_->OrdnerWaehlenAsync(titel, [vm, liste, fertig](std::optional<std::string> pfad) {
        if (!vm || vm->entsorgt_) return;
        try {
            if (pfad) vm->OrdnerAufnehmen(liste, *pfad);
            fertig(nullptr);
        } catch (...) {
            fertig(std::current_exception());
        }
    });
}

bool HauptVm::OrdnerAufnehmen(ObjektListe* liste, const std::string& pfad) {
    // Only spaces and the characters 9 to 13 count as blank; an empty path counts too, which keeps
    // the front() call below valid.
    bool leer = std::all_of(pfad.begin(), pfad.end(), [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); });
    if (leer) {
        Melden(QStringLiteral("Ein Ordner ohne Namen kann nicht in die Liste."), true);
        return false;
    }
    if (pfad.front() != '/') {
        Melden(QStringLiteral("Nur ein vollständiger Ordnerpfad (beginnend mit «/») kann in die Liste."), true);
        return false;
    }
    if (!K::Text::IstGueltigesUtf8(pfad)) {
        Melden(QStringLiteral("Dieser Ordnername enthält Zeichen, die die Einstellungen nicht speichern können."), true);
        return false;
    }
    // A path already in the list is rejected without a message.
    for (QObject* o : liste->Elemente())
        if (static_cast<OrdnerEintrag*>(o)->Roh() == pfad) return false;
    // Only what the settings file can take: a file the program wrote always loads back.
    K::Einstellungen mit = *einstellungen_;
    for (auto [l, pfade] :
         {std::pair{nurOrdnerListe_, &mit.NurOrdner}, std::pair{ausgeschlossen_, &mit.Ausgeschlossen}}) {
        pfade->clear();
        for (QObject* o : l->Elemente()) pfade->push_back(static_cast<OrdnerEintrag*>(o)->Roh());
        if (l == liste) pfade->push_back(pfad);
    }
    if (!mit.PasstInDatei()) {
        Melden(QStringLiteral("Mehr Ordner passen nicht in die Einstellungen. Entferne zuerst andere aus den Listen."),
               true);
        return false;
    }
    liste->Anhaengen(NeuerEintrag(liste, pfad));
    return true;
}

// ---------------------------------------------------------------- search area

void HauptVm::SuchbereichBeschreiben() {
    // Each call takes a new number; only the result of the latest call is shown.
    uint64_t nummer = ++beschreibungsNummer_;
    K::Plattform::Umgebung umgebung = umgebung_;
    K::Einstellungen kopie = FuerSuche();
    bool muster = musterdatenmodus_;
    ImHintergrund([this, umgebung, kopie, muster, nummer](std::stop_token) -> Fortsetzung {
        std::string text;
        std::exception_ptr fehler;
        try {
            K::Suche suche(umgebung, kopie);
            // In sample-data mode the search covers only the home folder.
            suche.NurHeim = muster;
            K::Suchergebnis frisch;
            // Wurzeln also fills frisch, whose Hinweise are appended to the text below.
            auto wurzeln = suche.Wurzeln(&frisch);
            std::vector<std::string> teile;
            if (muster) {
                teile.push_back("Musterdaten zum Ausprobieren: " + umgebung.Heim);
            } else if (!kopie.NurOrdner.empty()) {
                std::string namen;
                for (size_t i = 0; i < wurzeln.size(); ++i)
                    namen += (i ? ", " : "") + Anzeige::DateiName(wurzeln[i].Pfad);
                teile.push_back("Nur diese Ordner: " + namen);
            } else {
                teile.push_back("Dein Heimordner");
                std::string namen;
                for (const auto& w : wurzeln)
                    if (w.Pfad != umgebung.Heim) namen += (namen.empty() ? "" : ", ") + ("«" + w.Anzeige + "»");
                teile.push_back(namen.empty() ? std::string("keine weiteren Laufwerke") : "Laufwerke " + namen);
            }
            if (!kopie.Ausgeschlossen.empty())
                teile.push_back(std::to_string(kopie.Ausgeschlossen.size()) + " Ordner ausgeschlossen");
            for (const auto& h : frisch.Hinweise) teile.push_back(h);
            // The parts are joined with " · ".
            for (size_t i = 0; i < teile.size(); ++i) text += (i ? " · " : "") + teile[i];
        } catch (...) {
            fehler = std::current_exception();
        }
        return [this, text, fehler, nummer] {
            // A result from an older call is dropped.
            if (nummer != beschreibungsNummer_) return;
            if (fehler) {
                try {
                    std::rethrow_exception(fehler);
                } catch (const std::exception& e) {
                    Fehlerprotokoll::Schreibe("Suchbereich", e);
                } catch (...) {
                }
                // On an error the text falls back to the home folder; exceptions not derived from
                // std::exception are not logged.
                SetzeSuchbereich(QStringLiteral("Dein Heimordner"));
                return;
            }
            SetzeSuchbereich(Q(text));
        };
    });
}

} // namespace Sortello::App::Modelle
