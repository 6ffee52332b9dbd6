/*
 * Runs the clean-up of the main view model in three stages. Fragen builds the confirmation dialog
 * from the current selection's job and fixes the count and bytes it shows. BestaetigenAsync hands
 * that job to a background worker that moves the items to the trash. AufraeumenFertig then returns
 * with the report, closes the dialog and prunes moved or vanished paths from the result.
 * offenerAuftrag_, gezeigteAnzahl_, gezeigteBytes_ and cloudVerstanden_ carry the dialog state
 * between these calls, so Fragen must run before BestaetigenAsync; without an open job,
 * BestaetigenAsync completes with no error and changes nothing.
 */
#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Aufraeumer.h"
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Plattform/Aufraeumsperre.h"
#include "Sortello.Kern/Text.h"

#include <QMetaObject>

#include <map>
#include <new>

namespace Sortello::App::Modelle {

namespace K = Sortello::Kern;

namespace {
QString Q(const std::string& s) { return Anzeige::Text(s); }
constexpr int kMaxUebersprungen = 200;
constexpr int kMaxImProtokoll = 200;

// A clean-up ended by closing the window shows no done screen: the log says what it did.
void BeendetProtokollieren(const K::AufraeumBericht& bericht, size_t anzahl) {
    // n counts every moved entry, not just the ones listed below.
    const auto n = static_cast<int64_t>(bericht.Verschoben.size());
    std::string text = "Das Fenster wurde während des Aufräumens geschlossen, das Aufräumen hat danach aufgehört. "
                       "Im Papierkorb: " +
                       K::Format::Zahl(n) + " von " + K::Format::Zahl(static_cast<int64_t>(anzahl)) + " Einträgen (" +
                       K::Format::Groesse(bericht.Bytes()) +
                       "), dort lassen sie sich zurücklegen. Die übrigen blieben, wo sie waren.";
    int gezeigt = 0;
    for (const auto& v : bericht.Verschoben) {
        // The post-increment check fires on the 201st entry: with 250 moved, 200 lines are written
        // and then "… und 50 weitere".
        if (gezeigt++ == kMaxImProtokoll) {
            text += "\n… und " + K::Format::Zahl(n - kMaxImProtokoll) + " weitere";
            break;
        }
        text += "\n" + K::Text::Sichtbar(v.Pfad) + " → " + K::Text::Sichtbar(v.Ziel.value_or("?"));
    }
    try {
        // The text goes into the log wrapped as a K::Abgebrochen error under the background-task
        // heading.
        Fehlerprotokoll::Schreibe("Hintergrundaufgabe", K::Abgebrochen(text));
    } catch (...) {
        // The log never stops the program's end.
    }
}
} // namespace

// WartenZeigen compares against this same text to recognise the notice it set itself.
QString HauptVm::WarteText() { return QStringLiteral("Wartet, bis das andere Aufräumen fertig ist …"); }

void HauptVm::WartenZeigen(bool wartet) {
    if (wartet) {
        // Stays while the wait lasts: no clearing timer.
        hinweisTimer_->stop();
        SetzeHinweis(WarteText());
        SetzeHinweisWarnung(false);
    } else if (hinweis_ && *hinweis_ == WarteText()) {
        SetzeHinweis(QString());
    }
}

void HauptVm::Fragen() {
    // 1.
    K::AufraeumAuftragPtr auftrag = auswahl_->Auftrag();
    // A text from Pruefen refuses the job: it is shown as a warning, no dialog opens and
    // offenerAuftrag_ keeps its earlier value.
    if (auto text = auftrag->Pruefen()) {
        Melden(Q(*text), true);
        return;
    }
    // 2.
    offenerAuftrag_ = auftrag;
    // The count and bytes are kept so that BestaetigenAsync hands Bestaetigen exactly the numbers
    // the user saw.
    gezeigteAnzahl_ = auftrag->Anzahl();
    gezeigteBytes_ = auftrag->Bytes();
    // 3.
    int64_t dateien = 0;
    // A folder finding adds its Anzahl files and any other finding adds one: a folder holding 40
    // files plus two single files gives 42.
    for (const auto& p : auftrag->Posten()) dateien += p.Fund->IstOrdner ? p.Fund->Anzahl : 1;
    // 4. and 5.
    SetzeDialogTitel(gezeigteAnzahl_ == 1 ? QStringLiteral("1 Eintrag in den Papierkorb legen?")
                                          : Q(K::Format::Zahl(gezeigteAnzahl_) + " Einträge in den Papierkorb legen?"));
    SetzeDialogGroesse(Q(K::Format::Groesse(gezeigteBytes_) + " · " + K::Format::Dateien(dateien)));
    // 6.
    std::map<int, std::pair<int64_t, int64_t>> proBereich;
    for (const auto& p : auftrag->Posten()) {
        auto& [anzahl, bytes] = proBereich[static_cast<int>(p.Bereich)];
        ++anzahl;
        bytes += p.Fund->Frei;
    }
    // What copies of a group free together counts where the group's first item is.
    for (const auto& [erster, mehr] : auftrag->Gemeinsam()) proBereich[static_cast<int>(erster->Bereich)].second += mehr;
    // The new DialogPosten objects are parented to a fresh container owned by this, so the whole
    // set can be dropped at once next time.
    QObject* altePosten = dialogPostenBehaelter_;
    dialogPostenBehaelter_ = new QObject(this);
    QList<QObject*> posten;
    for (const auto& [art, werte] : proBereich)
        posten.append(new DialogPosten(BereichName(art), Q(K::Format::Zahl(werte.first)), Q(K::Format::Groesse(werte.second)),
                                       dialogPostenBehaelter_));
    dialogPostenListe_ = posten;
    Geaendert("DialogPostenListe");
    // The view lets go of the old lines while it takes the new list; only then may they go.
    if (altePosten) altePosten->deleteLater();
    // 7.
    auto inCloud = auftrag->InCloud();
    std::string anbieter;
    // Provider names are joined with " und ", e.g. two providers become "A und B".
    for (const auto& a : auftrag->CloudAnbieter()) anbieter += (anbieter.empty() ? "" : " und ") + a;
    if (inCloud.empty()) SetzeCloudWarnung(QString());
    else if (inCloud.size() == 1)
        SetzeCloudWarnung(Q("1 Eintrag liegt in " + anbieter +
                            ". Legst du ihn in den Papierkorb, verschwindet er auch online und auf deinen anderen Geräten."));
    else
        SetzeCloudWarnung(Q(K::Format::Zahl(static_cast<int64_t>(inCloud.size())) + " Einträge liegen in " + anbieter +
                            ". Legst du sie in den Papierkorb, verschwinden sie auch online und auf deinen anderen Geräten."));
    Geaendert("HatCloudWarnung");
    // 8.
    if (cloudVerstanden_) SetzeCloudVerstanden(false);
    // 9.
    SetzeDialogOffen(true);
    Geaendert("KannBestaetigen");
    // Dialog state and acknowledgement changed, so the confirm command re-evaluates whether it is
    // enabled.
    befehle_.Bestaetigen->NeuPruefen();
}

void HauptVm::DialogSchliessen() {
    // While the worker runs, the dialog cannot be closed and the job stays in place.
    if (arbeitet_) return;
    SetzeDialogOffen(false);
    offenerAuftrag_.reset();
}

void HauptVm::BestaetigenAsync(Befehl::Abschluss fertig) {
    // 1.
    if (!offenerAuftrag_ || !KannBestaetigen()) {
        fertig(nullptr);
        return;
    }
    // 2. A refusal leaves here as an error before anything changed.
    K::BestaetigungPtr beweis = offenerAuftrag_->Bestaetigen(gezeigteAnzahl_, gezeigteBytes_, cloudVerstanden_);
    // 3.
    SetzeArbeitet(true);
    // 4. The worker owns its copies of the services, the rules and the confirmation. It
    // holds the lock of this user's clean-ups for the whole job, and stops after the item
    // being moved when the window goes (Dispose).
    auto papierkorb = umgebung_.Papierkorb;
    auto dateien = umgebung_.Dateien;
    auto regeln = schutzregeln_;
    auto aufraeumen = aufraeumen_;
    ImHintergrund([this, beweis, papierkorb, dateien, regeln, aufraeumen, fertig](std::stop_token stop) -> Fortsetzung {
        K::AufraeumBericht bericht;
        std::exception_ptr fehler;
        std::set<std::string> fehlen;
        // Reaches the window only while it is there (a queued call to a gone object is dropped).
        QObject* fenster = this;
        HauptVm* vm = this;
        // Queues WartenZeigen onto the window object's thread; the entsorgt_ check skips it once
        // the view model is disposed.
        auto wartet = [fenster, vm](bool an) {
            QMetaObject::invokeMethod(
                fenster,
                [vm, an] {
                    if (!vm->entsorgt_) vm->WartenZeigen(an);
                },
                Qt::QueuedConnection);
        };
        try {
            if (!papierkorb || !dateien || !regeln) throw K::UngueltigeOperation("Der Papierkorb ist nicht bereit.");
            // An injected clean-up function replaces the built-in routine; it receives no stop
            // token, lock or wait callback.
            if (aufraeumen) {
                bericht = aufraeumen(beweis, *papierkorb, *dateien, *regeln);
            } else {
                // The lock lives for this scope, so it is held for the whole InDenPapierkorb call.
                K::Plattform::Aufraeumsperre sperre;
                bericht = K::Aufraeumer::InDenPapierkorb(beweis, *papierkorb, *dateien, *regeln, nullptr, stop,
                                                         &sperre, wartet);
                // Only a stopped run logs its partial report, since no done screen follows in that
                // case.
                if (stop.stop_requested()) BeendetProtokollieren(bericht, beweis->Auftrag()->Posten().size());
            }
        } catch (const std::bad_alloc&) {
            // Memory exhaustion is reported here directly and not stored in fehler, so the
            // continuation receives no error and a default report.
            Befehl::FehlerMelden(std::current_exception(), "Knopf");
        } catch (...) {
            fehler = std::current_exception();
            // What is gone now must not be offered again.
            if (dateien && beweis->Auftrag())
                for (const auto& p : beweis->Auftrag()->Posten()) {
                    K::Plattform::DateiInfo info;
                    // Each path whose Info lookup fails counts as gone.
                    if (!dateien->Info(p.Fund->Pfad, info)) fehlen.insert(p.Fund->Pfad);
                }
        }
        // The returned callable carries the report, the error and the missing paths on to
        // AufraeumenFertig.
        return [this, bericht = std::move(bericht), fehler, fehlen = std::move(fehlen), fertig] {
            AufraeumenFertig(bericht, fehler, fehlen, fertig);
        };
    });
}

void HauptVm::AufraeumenFertig(const K::AufraeumBericht& bericht, std::exception_ptr fehler,
                               const std::set<std::string>& fehlen, Befehl::Abschluss fertig) {
    // The worker's error takes precedence; an error thrown while updating the view replaces it
    // only when there was none.
    std::exception_ptr folge = fehler;
    try {
        if (fehler) {
            // An error with nothing gone keeps the dialog and the job open, so the same
            // confirmation can be tried again.
            if (!fehlen.empty() && ergebnis_) {
                // The job no longer matches what is there: it is not offered again.
                SetzeArbeitet(false);
                SetzeDialogOffen(false);
                offenerAuftrag_.reset();
                AusErgebnisEntfernen(fehlen);
                NeueAuswahl();
                Neuberechnen();
            }
        } else {
            // 5.
            SetzeDialogOffen(false);
            offenerAuftrag_.reset();
            // The notice, e.g. the wait text, is cleared directly together with both change
            // signals.
            if (hinweis_) {
                hinweis_.reset();
                Geaendert("Hinweis");
                Geaendert("HatHinweis");
            }
            SetzeArbeitet(false);
            BerichtZeigen(bericht);
        }
    } catch (...) {
        if (!folge) folge = std::current_exception();
    }
    // 6.
    SetzeArbeitet(false);
    PapierkorbLesen();
    fertig(folge);
}

// Requires ergebnis_ to be set; both callers check it first.
void HauptVm::AusErgebnisEntfernen(const std::set<std::string>& weg) {
    auto& e = *ergebnis_;
    auto filtern = [&](std::vector<K::FundPtr>& liste) {
        std::erase_if(liste, [&](const K::FundPtr& f) { return weg.contains(f->Pfad); });
    };
    filtern(e.Gross);
    filtern(e.Downloads);
    filtern(e.Installer);
    filtern(e.CachesUndReste);
    std::vector<K::DuplikatGruppePtr> gruppen;
    for (const auto& g : e.Duplikate) {
        std::vector<K::FundPtr> rest;
        for (const auto& f : g->Dateien)
            if (!weg.contains(f->Pfad)) rest.push_back(f);
        // A group with fewer than two copies left is no longer a duplicate group and is dropped;
        // an untouched group is reused as it is.
        if (rest.size() < 2) continue;
        if (rest.size() == g->Dateien.size()) {
            gruppen.push_back(g);
            continue;
        }
        // Otherwise a new group keeps Hash and Teilung and gets a fresh proposal from the
        // remaining files: a group of three with one moved becomes a group of two.
        auto neu = std::make_shared<K::DuplikatGruppe>();
        neu->Dateien = rest;
        neu->Hash = g->Hash;
        neu->Teilung = g->Teilung;
        neu->Vorschlag = K::Duplikate::Vorschlagen(rest, umgebung_.Heim);
        gruppen.push_back(std::move(neu));
    }
    e.Duplikate = std::move(gruppen);
}

void HauptVm::BerichtZeigen(const K::AufraeumBericht& bericht) {
    // 1.
    QStringList texte;
    for (const auto& u : bericht.Uebersprungen) {
        // At most 200 skipped entries are listed; the rest are left out.
        if (texte.size() >= kMaxUebersprungen) break;
        texte << Q(Anzeige::DateiName(u.Pfad) + ": " + u.Grund);
    }
    uebersprungen_->Ersetzen(texte);
    Geaendert("HatUebersprungen");
    // 2. and 3.
    size_t n = bericht.Verschoben.size();
    if (n > 0) {
        SetzeErledigtTitel(Q(K::Format::Groesse(bericht.Bytes()) + " liegen jetzt im Papierkorb"));
        SetzeErledigtText(Q((n == 1 ? std::string("1 Eintrag") : K::Format::Zahl(static_cast<int64_t>(n)) + " Einträge") +
                            " verschoben. Frei wird der Platz, sobald du den Papierkorb leerst " +
                            "(im Dock mit der rechten Maustaste auf den Papierkorb, dann «Papierkorb entleeren»)." +
                            " Bis dahin kannst du alles zurücklegen."));
    } else {
        SetzeErledigtTitel(QStringLiteral("Nichts verschoben"));
        SetzeErledigtText(QStringLiteral("Es wurde nichts verändert."));
    }
    // 4.
    if (ergebnis_) {
        std::set<std::string> verschoben;
        for (const auto& v : bericht.Verschoben) verschoben.insert(v.Pfad);
        // The areas offered before pruning are noted, so that any area emptied by this clean-up
        // can be marked in geleert_ afterwards.
        std::vector<int> vorherAngeboten;
        for (int art = 0; art < 4; ++art)
            if (BietetAn(art)) vorherAngeboten.push_back(art);
        AusErgebnisEntfernen(verschoben);
        NeueAuswahl();
        for (int art : vorherAngeboten)
            if (!BietetAn(art)) geleert_.insert(art);
        Neuberechnen();
    }
    // 5.
    PlatzLesen();
    SetzeZustand(Modelle::Zustand::Erledigt);
}

} // namespace Sortello::App::Modelle
