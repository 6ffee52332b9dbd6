/*
 * Drives the main window. The constructor builds the card, row and list collections, reads
 * settings and platform state, and binds each command to a member. Slow work runs through
 * ImHintergrund on its own jthread and returns as a continuation queued onto the UI thread, which
 * is dropped once Dispose has set entsorgt_. A search links these parts: SuchenAsync snapshots
 * settings and the rules version, the worker fills a shared progress slot that a timer polls, and
 * SucheFertig adopts the result only while its number is still the newest. State goes through
 * Setze, so bindings and command predicates are told only of real changes.
 */
#include "FlinkwerkSortello/viewmodels/HauptVm.h"

#include "FlinkwerkSortello/Fehlerprotokoll.h"
#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "Sortello.Kern/Fehler.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Plattform/Programmort.h"
#include "Sortello.Kern/Plattform/Prozessor.h"
#include "Sortello.Kern/Suche.h"
#include "Sortello.Kern/Text.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <new>

namespace Sortello::App::Modelle {

namespace K = Sortello::Kern;

namespace {

QString Q(const std::string& s) { return Anzeige::Text(s); }

// Number of UTF-8 characters (code points) of a valid text.
size_t Zeichen(std::string_view s) {
    size_t n = 0;
    // A byte counts unless it is a continuation byte (top bits 10), so "äb", three bytes long,
    // gives 2.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of the character with this index in a valid text.
size_t ZeichenStelle(std::string_view s, size_t index) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Only lead bytes advance the count; the offset returned is that of the lead byte
            // whose count equals index.
            if (n == index) return i;
            ++n;
        }
    }
    // An index at or beyond the character count yields the text's end, so a substring taken from
    // here is empty.
    return s.size();
}

} // namespace

HauptVm::HauptVm(K::Plattform::Umgebung umgebung, Datenordner datenordner, std::shared_ptr<IDialoge> dialoge,
                 bool musterdatenmodus, std::optional<std::vector<std::string>> startOrdner,
                 std::optional<bool> falscheVersion, std::optional<bool> ausserhalbProgramme, QObject* eltern)
    : Beobachtbar(eltern), umgebung_(std::move(umgebung)), datenordner_(std::move(datenordner)),
      dialoge_(std::move(dialoge)), musterdatenmodus_(musterdatenmodus), startOrdner_(std::move(startOrdner)) {
    // 1. Collections and timers.
    bereiche_ = new ObjektListe(this);
    zeilen_ = new ObjektListe(this);
    uebersprungen_ = new TextListe(this);
    nurOrdnerListe_ = new ObjektListe(this);
    ausgeschlossen_ = new ObjektListe(this);
    laufwerkListe_ = new ObjektListe(this);
    hinweisTimer_ = new QTimer(this);
    // Single shot: each Melden restarts it, so a message disappears hinweisDauerMs_ after the
    // latest report.
    hinweisTimer_->setSingleShot(true);
    connect(hinweisTimer_, &QTimer::timeout, this, [this] { HinweisLoeschen(); });
    fortschrittTimer_ = new QTimer(this);
    // Ticks at half the display period while FortschrittAbholen shows at most once per full
    // period, so a waiting update appears within about half a period after the throttle lapses.
    fortschrittTimer_->setInterval(FortschrittTaktMs / 2);
    connect(fortschrittTimer_, &QTimer::timeout, this, [this] { FortschrittAbholen(); });

    // 2. Platform readings.
    falscheVersion_ = falscheVersion ? *falscheVersion : K::Plattform::Prozessor::LaeuftUeberRosetta();
    // Explicit arguments win over the platform reading; a missing own path is checked as an empty
    // text.
    ausserhalbProgramme_ = ausserhalbProgramme
                               ? *ausserhalbProgramme
                               : K::Plattform::Programmort::AusserhalbProgramme(
                                     K::Plattform::Programmort::EigenerPfad().value_or(""), umgebung_.Heim);

    // 3. to 5. Settings, rules, an empty selection.
    std::optional<std::string> einstellungsProblem;
    einstellungsdatei_ = std::make_unique<K::Einstellungsdatei>(EinstellungsDatei());
    // Laden can report a problem through einstellungsProblem; that problem is logged and shown
    // once the whole model is built.
    einstellungen_ = std::make_shared<K::Einstellungen>(einstellungsdatei_->Laden(&einstellungsProblem));
    // Built from the stored exclusions; a finished search may later replace it with the rules it
    // used.
    schutzregeln_ = std::make_shared<K::Schutzregeln>(umgebung_.Heim, einstellungen_->Ausgeschlossen);
    auswahl_ = std::make_unique<K::Auswahl>();

    // 6. The four cards, their chips and their commands.
    static const char* const titel[] = {"Doppelte Dateien", "Grosse, alte Dateien", "Alte Downloads", "Caches und Reste"};
    static const char* const erklaerung[] = {
        "Gleicher Inhalt, egal welcher Name. Sortello schlägt vor, welche Kopien weg können. Eine Kopie bleibt immer.",
        "Grosse Dateien, die du lange nicht mehr verändert hast, nach Ordnern.",
        "Was schon länger im Ordner Downloads liegt, und Installer (.dmg, .pkg …) an anderen Orten.",
        // One text in two pieces; the parentheses tell clang it is not a missing comma.
        ("Zwischenspeicher von Programmen, Protokolle, Reste entfernter Programme und alte iPhone-Backups. "
         "Programme legen Caches bei Bedarf neu an.")};
    // The cards are parented to the container from NeuerBehaelter and handed to the list together
    // in one Ersetzen call.
    QObject* behaelter = bereiche_->NeuerBehaelter();
    std::vector<QObject*> karten;
    for (int art = 0; art < 4; ++art) {
        // Art runs from 0 to 3 and indexes titel and erklaerung; the visible number is art + 1, so
        // the cards read 1 to 4.
        auto karte = new BereichVm(art, QString::number(art + 1), QString::fromUtf8(titel[art]),
                                   QString::fromUtf8(erklaerung[art]), behaelter);
        karten_.push_back(karte);
        karten.push_back(karte);
    }
    bereiche_->Ersetzen(std::move(karten));
    // Chips are built only after all four cards exist.
    FilterAufbauen();
    // Each card's command is parented to that card and captures it, so running it activates
    // exactly that card.
    for (BereichVm* karte : karten_)
        karte->SetzeWaehlen(Befehl::Sync([this, karte] { Aktivieren(karte); }, {}, karte));

    // 7. Commands.
    auto keineArbeit = [this] { return !arbeitet_ && !sucheLaeuft_; };
    // keineArbeit, shared by several predicates, means no clean-up (arbeitet_) and no search
    // (sucheLaeuft_). Search is offered only outside the Suchen state, and the command stays busy
    // until SucheFertig calls its Abschluss.
    befehle_.Suchen = Befehl::Async([this](Befehl::Abschluss f) { SuchenAsync(std::move(f)); },
                                    [this, keineArbeit] { return zustand_ != Modelle::Zustand::Suchen && keineArbeit(); },
                                    this);
    befehle_.Abbrechen = Befehl::Sync(
        [this] {
            // Stops only the current search source; without one the press does nothing.
            if (abbruch_) abbruch_->request_stop();
        },
        {}, this);
    befehle_.VorschlagUebernehmen = Befehl::Sync([this] { Vorschlag(); }, {}, this);
    befehle_.AlleWaehlen = Befehl::Sync([this] { AlleSetzen(true); }, {}, this);
    befehle_.KeineWaehlen = Befehl::Sync([this] { AlleSetzen(false); }, {}, this);
    befehle_.PapierkorbFragen = Befehl::Sync(
        [this] { Fragen(); },
        [this, keineArbeit] {
            // Needs ticked items, a usable Trash, no running search and no clean-up.
            return auswahl_->Anzahl() > 0 && papierkorbVerfuegbar_ && zustand_ != Modelle::Zustand::Suchen &&
                   keineArbeit();
        },
        this);
    // The overlay cannot be closed while a clean-up runs.
    befehle_.DialogAbbrechen = Befehl::Sync([this] { DialogSchliessen(); }, [this] { return !arbeitet_; }, this);
    befehle_.Bestaetigen = Befehl::Async([this](Befehl::Abschluss f) { BestaetigenAsync(std::move(f)); },
                                         [this] { return KannBestaetigen(); }, this);
    // Returns to the results when a result exists, otherwise to the start screen.
    befehle_.ZurUebersicht = Befehl::Sync(
        [this] { SetzeZustand(ergebnis_ ? Modelle::Zustand::Ergebnis : Modelle::Zustand::Start); }, {}, this);
    befehle_.PapierkorbOeffnen = Befehl::Sync(
        [this] {
            // Without an access service, this command and the next two do nothing.
            if (umgebung_.Zugriff) umgebung_.Zugriff->PapierkorbOeffnen();
        },
        {}, this);
    befehle_.VollzugriffEinstellungen = Befehl::Sync(
        [this] {
            if (umgebung_.Zugriff) umgebung_.Zugriff->EinstellungenOeffnen();
        },
        {}, this);
    befehle_.WebseiteOeffnen = Befehl::Sync(
        [this] {
            if (umgebung_.Zugriff) umgebung_.Zugriff->WebseiteOeffnen();
        },
        {}, this);
    befehle_.ZugriffZeigen = Befehl::Sync([this] { SetzeZugriffOffen(true); }, {}, this);
    befehle_.ZugriffSchliessen = Befehl::Sync([this] { SetzeZugriffOffen(false); }, {}, this);
    befehle_.UeberZeigen = Befehl::Sync([this] { SetzeUeberOffen(true); }, {}, this);
    befehle_.UeberSchliessen = Befehl::Sync([this] { SetzeUeberOffen(false); }, {}, this);
    befehle_.EinstellungenZeigen = Befehl::Sync(
        [this] { EinstellungenOeffnen(); },
        [this, keineArbeit] { return zustand_ != Modelle::Zustand::Suchen && keineArbeit(); }, this);
    befehle_.EinstellungenSchliessen = Befehl::Sync([this] { EinstellungenFertig(); }, {}, this);
    // The flag, false here and true for exclusions, chooses the mode in which OrdnerWaehlen runs.
    befehle_.OrdnerHinzufuegen =
        Befehl::Async([this](Befehl::Abschluss f) { OrdnerWaehlen(false, std::move(f)); }, {}, this);
    befehle_.AusschliessenHinzufuegen =
        Befehl::Async([this](Befehl::Abschluss f) { OrdnerWaehlen(true, std::move(f)); }, {}, this);

    // 8. Follow the selection.
    auswahlAbo_ = auswahl_->Geaendert.Abonnieren([this] { BeiAuswahlAenderung(); });

    // 9. The duplicates card is active first.
    aktiv_ = karten_[0];
    // aktiv_ was set directly above without notification, since nothing can be bound during
    // construction; the card's own flag goes through its notifying setter.
    karten_[0]->SetzeAktiv(true);

    // 10. Readings.
    PlatzLesen();
    // PlatzLesen above runs in the background; these three readings run here on the UI thread.
    VollzugriffLesen();
    PapierkorbLesen();
    SuchbereichBeschreiben();

    // Settings that could not be used are never dropped without a word.
    if (einstellungsProblem) {
        const std::string text = "Die Einstellungsdatei «" + EinstellungsDatei() + "» " + *einstellungsProblem +
                                 ". Es gelten die Standardwerte; beim nächsten Speichern wird sie mit der Endung "
                                 "«.defekt» aufbewahrt.";
        // The text is made valid UTF-8 before it is logged, then shown as a warning.
        Fehlerprotokoll::Schreibe("Einstellungen", K::IoFehler(K::Text::GueltigesUtf8(text)));
        Melden(Q(text), true);
    }
}

HauptVm::~HauptVm() {
    // Dispose runs first, so every worker is stopped and joined before the selection subscription
    // is ended with the kept token.
    Dispose();
    if (auswahl_) auswahl_->Geaendert.Abbestellen(auswahlAbo_);
}

void HauptVm::Dispose() {
    // Runs only once; the destructor's call after an explicit Dispose returns here.
    if (entsorgt_) return;
    entsorgt_ = true;
    // A running search listens to abbruch_, not to its thread's token, so this request is what
    // stops it.
    if (abbruch_) abbruch_->request_stop();
    hinweisTimer_->stop();
    fortschrittTimer_->stop();
    // A search stops at its next check, a clean-up after the item it is moving. Answers
    // still queued are dropped (every continuation checks entsorgt_).
    for (auto& a : arbeiter_) a.Faden.request_stop();
    // Destroying each jthread requests stop and joins it, so this returns only after every worker
    // has ended.
    arbeiter_.clear();
}

// ---------------------------------------------------------------- background work

void HauptVm::ImHintergrund(std::function<Fortsetzung(std::stop_token)> arbeit) {
    // After Dispose no new worker starts, and offeneLesungen_ stays unchanged.
    if (entsorgt_) return;
    // Threads that already set their flag are removed first, so the list does not grow from run to
    // run.
    FertigeArbeiterEinsammeln();
    auto fertig = std::make_shared<std::atomic<bool>>(false);
    // Raised here and lowered in the queued lambda on the UI thread, even when the model is
    // disposed or there is no continuation.
    ++offeneLesungen_;
    QObject* empfaenger = this;
    HauptVm* vm = this;
    std::jthread faden([arbeit = std::move(arbeit), fertig, empfaenger, vm](std::stop_token stop) {
        Fortsetzung weiter;
        try {
            weiter = arbeit(stop);
        } catch (const std::bad_alloc&) {
            // Out of memory ends the process inside FehlerMelden, so weiter stays empty.
            Befehl::FehlerMelden(std::current_exception(), "Hintergrundaufgabe");
        } catch (...) {
            // Every worker catches its own failures; this is the last guard.
            std::exception_ptr fehler = std::current_exception();
            // Other failures are not reported on the worker thread but carried to the UI thread as
            // the continuation.
            weiter = [fehler] { Befehl::FehlerMelden(fehler, "Hintergrundaufgabe"); };
        }
        // The receiver outlives this thread: it joins every worker before it goes.
        QMetaObject::invokeMethod(
            empfaenger,
            [vm, weiter = std::move(weiter)] {
                --vm->offeneLesungen_;
                // Continuations capture this and touch UI state, so they are skipped after
                // Dispose.
                if (vm->entsorgt_ || !weiter) return;
                try {
                    weiter();
                } catch (...) {
                    // A failing continuation becomes a message instead of reaching the event loop.
                    vm->SchreiberFehler(std::current_exception());
                }
            },
            Qt::QueuedConnection);
        // Set only after the answer is queued, so a thread that FertigeArbeiterEinsammeln erases
        // has nothing left to do and its join returns at once.
        fertig->store(true, std::memory_order_release);
    });
    arbeiter_.push_back({std::move(faden), fertig});
}

void HauptVm::FertigeArbeiterEinsammeln() {
    // The acquire load pairs with the worker's release store of the flag.
    std::erase_if(arbeiter_, [](const Arbeiter& a) { return a.Fertig->load(std::memory_order_acquire); });
}

void HauptVm::SchreiberFehler(std::exception_ptr fehler) {
    try {
        // Rethrown only to sort the failure by type.
        std::rethrow_exception(fehler);
    } catch (const std::bad_alloc&) {
        Befehl::FehlerMelden(std::current_exception(), "Oberfläche");
    } catch (const std::exception& e) {
        // Logging may fail itself; that failure is swallowed and the message below is still shown.
        try {
            Fehlerprotokoll::Schreibe("Oberfläche", e);
        } catch (...) {
        }
        Melden(QStringLiteral("Das hat nicht geklappt: ") + Anzeige::Text(e.what()), true);
    } catch (...) {
        Melden(QStringLiteral("Das hat nicht geklappt: Unbekannter Fehler"), true);
    }
}

// ---------------------------------------------------------------- search

K::Einstellungen HauptVm::FuerSuche() const {
    // Changes to the copy never touch the stored settings.
    K::Einstellungen kopie = einstellungen_->Kopie();
    // Start folders given at construction replace NurOrdner for every search.
    if (startOrdner_) kopie.NurOrdner = *startOrdner_;
    return kopie;
}

void HauptVm::SuchenAsync(Befehl::Abschluss fertig) {
    // One search at a time, and none beside a clean-up.
    if (sucheLaeuft_ || arbeitet_ || entsorgt_) {
        // A refused start ends the command at once as a success, so no error is shown.
        fertig(nullptr);
        return;
    }
    // The settings as stored now: an exclusion saved in another window counts at once.
    EinstellungenAuffrischen();
    // 1. A new cancellation source; the old one is asked to stop first.
    if (abbruch_) abbruch_->request_stop();
    // The new source's token goes to this search only; both Abbrechen and Dispose reach it through
    // abbruch_.
    abbruch_ = std::make_shared<std::stop_source>();
    // 2. to 4.
    if (hinweis_) {
        // An old message is cleared so it does not stand over the progress view.
        hinweis_.reset();
        Geaendert("Hinweis");
        Geaendert("HatHinweis");
    }
    sucheLaeuft_ = true;
    SetzeZustand(Modelle::Zustand::Suchen);
    ArbeitGeaendert();
    SetzePhase(QStringLiteral("Suche startet …"));
    SetzeFortschrittText(QString());
    SetzeOrtText(QString());
    SetzeAnteilBekannt(false);

    // 5. to 7. The worker owns copies of everything it touches.
    uint64_t nummer = ++suchNummer_;
    // The search number lets SucheFertig recognise this run; regelStand records the rules version
    // at start, so a settings change during the run keeps its own rules.
    uint64_t regelStand = regelStand_;
    // Shared by the worker and the timer; fach_ holds it until SucheFertig resets it.
    auto fach = std::make_shared<Fortschrittsfach>();
    fach_ = fach;
    fortschrittTimer_->start();
    K::Plattform::Umgebung umgebung = umgebung_;
    K::Einstellungen kopie = FuerSuche();
    bool nurHeim = musterdatenmodus_;
    // The search watches this token; the worker's own thread token is left unnamed and unused.
    std::stop_token stop = abbruch_->get_token();
    ImHintergrund([this, umgebung, kopie, nurHeim, stop, fach, nummer, regelStand,
                   fertig](std::stop_token) -> Fortsetzung {
        K::SuchergebnisPtr ergebnis;
        std::shared_ptr<const K::Schutzregeln> regeln;
        std::exception_ptr fehler;
        // Read before the search, so the continuation carries the duplicate threshold this run
        // used.
        int64_t duplikateAb = kopie.DuplikateAb;
        try {
            K::Suche suche(umgebung, kopie);
            suche.NurHeim = nurHeim;
            // Read before Laufen as well, so if Laufen throws, these rules still reach
            // SucheFertig.
            regeln = suche.Regeln();
            K::FortschrittsMelder melder = [fach](const K::Fortschritt& f) {
                // Each report overwrites the last under the lock; only the newest reaches the
                // window.
                std::lock_guard halt(fach->Sperre);
                fach->Letzter = f;
            };
            ergebnis = suche.Laufen(melder, stop);
            regeln = suche.Regeln();
        } catch (const std::bad_alloc&) {
            // Ends the process, as every out-of-memory report does.
            Befehl::FehlerMelden(std::current_exception(), "Knopf");
        } catch (...) {
            fehler = std::current_exception();
        }
        // Even a failed search returns a continuation, so SucheFertig always leaves the Suchen
        // state.
        return [this, nummer, ergebnis, regeln, regelStand, duplikateAb, fehler, fertig] {
            SucheFertig(nummer, ergebnis, regeln, regelStand, duplikateAb, fehler, fertig);
        };
    });
    // The command ends with the search.
}

void HauptVm::SucheFertig(uint64_t nummer, K::SuchergebnisPtr ergebnis, std::shared_ptr<const K::Schutzregeln> regeln,
                          uint64_t regelStand, int64_t duplikateAb, std::exception_ptr fehler,
                          Befehl::Abschluss fertig) {
    // A search that finishes after a newer one has started changes nothing.
    if (nummer != suchNummer_) return;
    sucheLaeuft_ = false;
    fortschrittTimer_->stop();
    fach_.reset();
    std::exception_ptr folge;
    try {
        // 8. The rules of this search, unless the settings overlay replaced them meanwhile.
        if (regeln && regelStand == regelStand_) schutzregeln_ = regeln;
        // 9. and the Trash state.
        VollzugriffLesen();
        // Read again because the search may have changed access and Trash state.
        PapierkorbLesen();
        if (fehler || !ergebnis) {
            SetzeZustand(ergebnis_ ? Modelle::Zustand::Ergebnis : Modelle::Zustand::Start);
            // A missing result without an error is still reported as a failure through the
            // command.
            folge = fehler ? fehler : std::make_exception_ptr(K::Fehler("Die Suche hat kein Ergebnis geliefert."));
        } else if (ergebnis->Abgebrochen) {
            // 10.
            SetzeZustand(ergebnis_ ? Modelle::Zustand::Ergebnis : Modelle::Zustand::Start);
            // A cancelled run keeps the earlier result and is not treated as an error.
            Melden(QStringLiteral("Suche abgebrochen. Es wurde nichts verändert."), false);
        } else {
            // 11.
            ErgebnisUebernehmen(ergebnis, duplikateAb);
            SetzeZustand(Modelle::Zustand::Ergebnis);
        }
    } catch (...) {
        folge = std::current_exception();
        // Only a state still at Suchen is reset; an earlier step may already have left it.
        if (zustand_ == Modelle::Zustand::Suchen)
            SetzeZustand(ergebnis_ ? Modelle::Zustand::Ergebnis : Modelle::Zustand::Start);
    }
    // Commands are re-checked now that sucheLaeuft_ is false; then the command learns the outcome,
    // and a failure goes to Befehl's reporting.
    ArbeitGeaendert();
    fertig(folge);
}

void HauptVm::FortschrittAbholen() {
    if (!fach_) return;
    const qint64 jetzt = taktUhr_();
    // Throttle: with period P, a tick less than P after the last shown update leaves the slot
    // untouched.
    if (fortschrittGezeigt_ && jetzt - *fortschrittGezeigt_ < FortschrittTaktMs) return;
    std::optional<K::Fortschritt> f;
    {
        std::lock_guard halt(fach_->Sperre);
        // Swap takes the update and empties the slot, so the same progress is never shown twice.
        f.swap(fach_->Letzter);
    }
    if (!f) return;
    fortschrittGezeigt_ = jetzt;
    FortschrittZeigen(*f);
}

void HauptVm::FortschrittZeigen(const K::Fortschritt& f) {
    SetzePhase(Q(f.Phase));
    SetzeFortschrittText(Q(K::Format::Zahl(f.Dateien) + " Dateien angeschaut · " + K::Format::Groesse(f.Bytes)));
    SetzeOrtText(f.Ort ? Kuerzen(*f.Ort) : QString());
    SetzeAnteilBekannt(f.Anteil.has_value());
    // Anteil is scaled to percent, so 0.25 shows as 25; an unknown share shows 0 with
    // AnteilBekannt false.
    SetzeAnteil(f.Anteil ? *f.Anteil * 100.0 : 0.0);
}

QString HauptVm::Kuerzen(const std::string& pfad) const {
    std::string text;
    auto rel = schutzregeln_->ImHeim(pfad);
    // Paths inside the home folder are shown relative to it; the home itself becomes just the
    // word.
    if (rel) text = rel->empty() ? std::string("Heimordner") : "Heimordner/" + *rel;
    else text = pfad;
    text = K::Text::GueltigesUtf8(text);
    // Texts over 70 characters keep the first 30 and the last 36 around " … ": with n = 100,
    // characters 0 to 29 and 64 to 99 remain, 69 characters in all.
    size_t n = Zeichen(text);
    // Cut by characters first, then make each part visible, so no escape is cut in two.
    if (n > 70)
        return Q(text.substr(0, ZeichenStelle(text, 30))) + QStringLiteral(" … ") +
               Q(text.substr(ZeichenStelle(text, n - 36)));
    return Q(text);
}

// ---------------------------------------------------------------- state

void HauptVm::SetzeZustand(Modelle::Zustand z) {
    // An unchanged state does nothing more; otherwise the derived flags and the three
    // state-dependent commands are refreshed.
    if (!Setze(zustand_, z, "Zustand")) return;
    Geaendert("IstStart");
    Geaendert("IstSuchen");
    Geaendert("IstErgebnis");
    Geaendert("IstErledigt");
    befehle_.Suchen->NeuPruefen();
    befehle_.EinstellungenZeigen->NeuPruefen();
    befehle_.PapierkorbFragen->NeuPruefen();
}

void HauptVm::ArbeitGeaendert() {
    befehle_.Suchen->NeuPruefen();
    befehle_.EinstellungenZeigen->NeuPruefen();
    befehle_.PapierkorbFragen->NeuPruefen();
    befehle_.DialogAbbrechen->NeuPruefen();
    befehle_.Bestaetigen->NeuPruefen();
    Geaendert("KannBestaetigen");
}

bool HauptVm::KannBestaetigen() const {
    // A cloud warning blocks confirming until the user has acknowledged it.
    return dialogOffen_ && !arbeitet_ && !sucheLaeuft_ && (cloudWarnung_.isEmpty() || cloudVerstanden_);
}

// ---------------------------------------------------------------- readings

void HauptVm::PlatzLesen() {
    // Copied before the worker starts, so the thread never reads umgebung_.
    auto laufwerke = umgebung_.Laufwerke;
    std::string heim = umgebung_.Heim;
    if (!laufwerke) return;
    ImHintergrund([this, laufwerke, heim](std::stop_token) -> Fortsetzung {
        std::pair<int64_t, int64_t> platz{0, 0};
        // Any failure leaves {0, 0}, which clears the text below.
        try {
            platz = laufwerke->Platz(heim);
        } catch (...) {
        }
        return [this, platz] {
            auto [frei, gesamt] = platz;
            if (gesamt <= 0) {
                SetzePlatzText(QString());
                return;
            }
            SetzePlatzText(Q(K::Format::Groesse(frei) + " frei von " + K::Format::Groesse(gesamt)));
            SetzePlatzBelegtText(Q(K::Format::Groesse(gesamt - frei) + " belegt"));
            // Used share in percent: 200 free of 500 gives 60; the clamp covers readings where
            // free exceeds total or is negative.
            double anteil = static_cast<double>(gesamt - frei) * 100.0 / static_cast<double>(gesamt);
            SetzePlatzAnteil(std::clamp(anteil, 0.0, 100.0));
        };
    });
}

void HauptVm::VollzugriffLesen() {
    std::optional<bool> wert;
    // No value, meaning unknown, in sample-data mode or without an access service.
    if (!musterdatenmodus_ && umgebung_.Zugriff) wert = umgebung_.Zugriff->HatVollzugriff();
    // FehltVollzugriff is derived from Vollzugriff, so it is notified together with it.
    if (Setze(vollzugriff_, wert, "Vollzugriff")) Geaendert("FehltVollzugriff");
}

void HauptVm::PapierkorbLesen() {
    bool verfuegbar = false;
    QString hinweis;
    if (umgebung_.Papierkorb) {
        verfuegbar = umgebung_.Papierkorb->Verfuegbar();
        if (auto h = umgebung_.Papierkorb->Hinweis()) hinweis = Q(*h);
    }
    // The Trash command is re-checked only when availability really changed.
    if (Setze(papierkorbVerfuegbar_, verfuegbar, "PapierkorbVerfuegbar")) befehle_.PapierkorbFragen->NeuPruefen();
    Setze(papierkorbHinweis_, hinweis, "PapierkorbHinweis");
}

void HauptVm::ImOrdnerZeigen(const std::string& pfad) {
    if (umgebung_.Zugriff) umgebung_.Zugriff->ImOrdnerZeigen(pfad);
}

// ---------------------------------------------------------------- status message

void HauptVm::Melden(const QString& text, bool warnung) {
    try {
        std::optional<QString> neu = text;
        if (Setze(hinweis_, neu, "Hinweis")) Geaendert("HatHinweis");
        Setze(hinweisWarnung_, warnung, "HinweisWarnung");
        // Remembered so the timer clears only this text; a different message set meanwhile stays.
        hinweisGemeldet_ = text;
        // Restarted even when the text is unchanged, which extends its display time.
        if (!entsorgt_) hinweisTimer_->start(hinweisDauerMs_);
    } catch (...) {
        // Showing a message must never fail its caller.
    }
}

void HauptVm::HinweisLoeschen() {
    // Clears only while the shown text is still the one reported last.
    if (hinweis_ && *hinweis_ == hinweisGemeldet_) {
        hinweis_.reset();
        Geaendert("Hinweis");
        Geaendert("HatHinweis");
    }
}

// ---------------------------------------------------------------- version and licences

QString HauptVm::Version() const {
    QString roh = QStringLiteral(SORTELLO_VERSION);
    QStringList teile = roh.split(QLatin1Char('.'));
    if (teile.size() < 3) return QStringLiteral("0.1.1");
    QStringList zahlen;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        uint wert = teile[i].toUInt(&ok);
        if (!ok) return QStringLiteral("0.1.1");
        zahlen << QString::number(wert);
    }
    return zahlen.join(QLatin1Char('.'));
}

QString HauptVm::Lizenzen() const {
    QFile datei(QString::fromLatin1(LizenzRessource));
    // An unreadable resource yields a null text.
    if (!datei.open(QIODevice::ReadOnly)) return QString();
    QByteArray inhalt = datei.readAll();
    datei.close();
    // Three leading marker bytes are cut before decoding, when present.
    if (inhalt.startsWith("\xEF\xBB\xBF")) inhalt.remove(0, 3);
    return QString::fromUtf8(inhalt);
}

QString HauptVm::PapierkorbInfo() const {
    // A null text unless HatPapierkorbInfo holds; only then is ergebnis_ read.
    if (!HatPapierkorbInfo()) return QString();
    return Q("Im Papierkorb liegen schon " + K::Format::Groesse(ergebnis_->PapierkorbBytes) +
             ". Frei wird dieser Platz erst, wenn du ihn leerst.");
}

// ---------------------------------------------------------------- setters

#define SORTELLO_SETZER(Name, Typ, feld) \
    void HauptVm::Setze##Name(Typ v) {    \
        try {                             \
            Setze(feld, v, #Name);        \
        } catch (...) {                   \
            SchreiberFehler(std::current_exception()); \
        }                                 \
    }

// Each generated setter notifies under its own name through #Name, so Name must equal the property
// name; failures from the notification go to SchreiberFehler and never reach the binding.
SORTELLO_SETZER(PlatzText, const QString&, platzText_)
SORTELLO_SETZER(PlatzBelegtText, const QString&, platzBelegtText_)
SORTELLO_SETZER(GesamtText, const QString&, gesamtText_)
SORTELLO_SETZER(GesamtUnter, const QString&, gesamtUnter_)
SORTELLO_SETZER(StatusText, const QString&, statusText_)
SORTELLO_SETZER(AuswahlText, const QString&, auswahlText_)
SORTELLO_SETZER(AuswahlBetrag, const QString&, auswahlBetrag_)
SORTELLO_SETZER(Phase, const QString&, phase_)
SORTELLO_SETZER(FortschrittText, const QString&, fortschrittText_)
SORTELLO_SETZER(OrtText, const QString&, ortText_)
SORTELLO_SETZER(Suchbereich, const QString&, suchbereich_)
SORTELLO_SETZER(ErledigtTitel, const QString&, erledigtTitel_)
SORTELLO_SETZER(ErledigtText, const QString&, erledigtText_)
SORTELLO_SETZER(DialogTitel, const QString&, dialogTitel_)
SORTELLO_SETZER(DialogGroesse, const QString&, dialogGroesse_)
SORTELLO_SETZER(PlatzAnteil, double, platzAnteil_)
SORTELLO_SETZER(Anteil, double, anteil_)
SORTELLO_SETZER(AnteilBekannt, bool, anteilBekannt_)
SORTELLO_SETZER(HinweisWarnung, bool, hinweisWarnung_)
SORTELLO_SETZER(ZugriffOffen, bool, zugriffOffen_)
SORTELLO_SETZER(EinstellungenOffen, bool, einstellungenOffen_)
SORTELLO_SETZER(UeberOffen, bool, ueberOffen_)
SORTELLO_SETZER(Aktiv, BereichVm*, aktiv_)

#undef SORTELLO_SETZER

void HauptVm::SetzeCloudWarnung(const QString& v) {
    // Confirming depends on the warning, so a changed warning refreshes KannBestaetigen and the
    // command.
    if (Setze(cloudWarnung_, v, "CloudWarnung")) {
        Geaendert("HatCloudWarnung");
        Geaendert("KannBestaetigen");
        befehle_.Bestaetigen->NeuPruefen();
    }
}

void HauptVm::SetzeDialogOffen(bool v) {
    if (Setze(dialogOffen_, v, "DialogOffen")) {
        Geaendert("KannBestaetigen");
        befehle_.Bestaetigen->NeuPruefen();
    }
}

void HauptVm::SetzeHinweis(const QString& v) {
    // A null text means no message; an empty but non-null text still counts as one.
    std::optional<QString> neu = v.isNull() ? std::nullopt : std::optional<QString>(v);
    if (Setze(hinweis_, neu, "Hinweis")) Geaendert("HatHinweis");
}

void HauptVm::SetzeCloudVerstanden(bool v) {
    // The re-check below runs even when the value did not change.
    Setze(cloudVerstanden_, v, "CloudVerstanden");
    Geaendert("KannBestaetigen");
    befehle_.Bestaetigen->NeuPruefen();
}

void HauptVm::SetzeArbeitet(bool v) {
    // ArbeitGeaendert runs even when the flag did not change.
    Setze(arbeitet_, v, "Arbeitet");
    ArbeitGeaendert();
}

void HauptVm::SetzeGanzerMac(bool v) {
    // NurOrdnerModus is the inverse of GanzerMac and has no field of its own.
    if (Setze(ganzerMac_, v, "GanzerMac")) Geaendert("NurOrdnerModus");
}

// Passing true here stores false in ganzerMac_.
void HauptVm::SetzeNurOrdnerModus(bool v) { SetzeGanzerMac(!v); }

// Plain stores, like the next one: no notification.
void HauptVm::SetzeDialogPostenListe(const QList<QObject*>& v) { dialogPostenListe_ = v; }

void HauptVm::SetzeDuplikatSchwellen(const QList<QObject*>& v) { duplikatSchwellen_ = v; }

} // namespace Sortello::App::Modelle
