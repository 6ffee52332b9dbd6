/*
 * Turns a scan result held by HauptVm into what the screen shows: per-area cards with amounts and
 * counts, a grand total, a flat list of header, finding and note rows for the active card, and a
 * summary of the selection. ErgebnisUebernehmen stores a new result, builds a fresh selection with
 * the proposed duplicate copies ticked, writes the status line and calls Neuberechnen.
 * Neuberechnen fills every card, then rebuilds the rows through ZeilenAufbauen and the selection
 * summary through BeiAuswahlAenderung. Offer lists are rebuilt through K::Angebot on each call
 * from the result, the settings and uhr_(). Each FundZeile keeps a pointer back to HauptVm and
 * asks its current selection whether it is ticked.
 */
#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "FlinkwerkSortello/viewmodels/HauptVm.h"
#include "Sortello.Kern/Duplikate.h"
#include "Sortello.Kern/Format.h"
#include "Sortello.Kern/Zeit.h"

#include <QMetaMethod>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace Sortello::App::Modelle {

namespace K = Sortello::Kern;

namespace {

// Every display string in this file passes through Anzeige::Text by way of this helper.
QString Q(const std::string& s) { return Anzeige::Text(s); }

// Adds up Frei, the space a finding would free, not its Groesse; an empty list gives 0.
int64_t Summe(const std::vector<K::FundPtr>& funde) {
    int64_t s = 0;
    for (const auto& f : funde) s += f->Frei;
    return s;
}

// Each path once, first occurrence first.
std::vector<K::FundPtr> Einmal(const K::Angebot::Folge& folge) {
    std::vector<K::FundPtr> aus;
    // The views point into each finding's Pfad, so the set must not outlive the findings held by
    // folge.
    std::unordered_set<std::string_view> gesehen;
    gesehen.reserve(1024);
    for (const auto& f : folge)
        if (gesehen.insert(f->Pfad).second) aus.push_back(f);
    return aus;
}

// Largest Frei first; stable_sort keeps equal values in their incoming order, e.g. Frei 5, 9, 5
// becomes 9, 5, 5 with the two 5s unchanged in order.
void NachFreiAbsteigend(std::vector<K::FundPtr>& funde) {
    std::stable_sort(funde.begin(), funde.end(), [](const K::FundPtr& a, const K::FundPtr& b) { return a->Frei > b->Frei; });
}

} // namespace

// ---------------------------------------------------------------- offers

std::vector<K::FundPtr> HauptVm::GrossListe() const {
    // Without a result every list is empty; otherwise the offer is recomputed against the current
    // settings and the time from uhr_().
    if (!ergebnis_) return {};
    return K::Angebot::Gross(ErgebnisKonst(), einstellungen_, uhr_()).Liste();
}

std::vector<K::FundPtr> HauptVm::DownloadListe() const {
    if (!ergebnis_) return {};
    return K::Angebot::Downloads(ErgebnisKonst(), einstellungen_, uhr_()).Liste();
}

std::vector<K::FundPtr> HauptVm::InstallerListe() const {
    if (!ergebnis_) return {};
    return K::Angebot::Installer(ErgebnisKonst(), einstellungen_, uhr_()).Liste();
}

// art is cast straight to K::Bereich; BereichName gives 0 duplicates, 1 large old files, 2
// downloads and anything else caches and leftovers.
std::vector<K::FundPtr> HauptVm::FundeVon(int art) const {
    if (!ergebnis_) return {};
    return K::Angebot::Von(static_cast<K::Bereich>(art), ErgebnisKonst(), einstellungen_, uhr_()).Liste();
}

bool HauptVm::BietetAn(int art) const {
    if (!ergebnis_) return false;
    // Duplicates are judged only by whether the result holds any group, without building an offer.
    if (art == 0) return !ergebnis_->Duplikate.empty();
    return !K::Angebot::Von(static_cast<K::Bereich>(art), ErgebnisKonst(), einstellungen_, uhr_()).Leer();
}

// Subtitle for a known cache category, matched by exact text against the same names as the order
// list in ZeilenAufbauen; any other category gets an empty string.
QString HauptVm::GruppenText(const std::string& kategorie) {
    if (kategorie == "App-Caches")
        return QStringLiteral("Zwischenspeicher. Das Programm legt sie bei Bedarf neu an; schliesse es vorher.");
    if (kategorie == "Entwickler-Caches") return QStringLiteral("Zwischendateien von Xcode und dem Simulator");
    if (kategorie == "Protokolle") return QStringLiteral("Protokolle und Absturzberichte");
    if (kategorie == "Reste entfernter Programme")
        return QStringLiteral("Programm nicht mehr installiert, seit über 30 Tagen unverändert");
    if (kategorie == "Alte iPhone-Backups")
        return QStringLiteral("Sicherungen von iPhone oder iPad, die letzte ist über ein halbes Jahr alt");
    return QString();
}

QString HauptVm::BereichName(int art) {
    switch (art) {
    case 0: return QStringLiteral("Doppelte Dateien");
    case 1: return QStringLiteral("Grosse, alte Dateien");
    case 2: return QStringLiteral("Alte Downloads");
    // Any art other than 0, 1 or 2, negative values included, falls to this name.
    default: return QStringLiteral("Caches und Reste");
    }
}

// ---------------------------------------------------------------- taking a result over

void HauptVm::NeueAuswahl() {
    // auswahl_ must not be null here. Unsubscribing first stops the old selection from calling
    // back once it is replaced and destroyed on the next line.
    auswahl_->Geaendert.Abbestellen(auswahlAbo_);
    // Without a result the new selection is built over no duplicate groups.
    auswahl_ = std::make_unique<K::Auswahl>(ergebnis_ ? ergebnis_->Duplikate : std::vector<K::DuplikatGruppePtr>{});
    auswahlAbo_ = auswahl_->Geaendert.Abonnieren([this] { BeiAuswahlAenderung(); });
    Geaendert("Auswahl");
}

// Order matters: ergebnis_ must be set before NeueAuswahl and StatusAufbauen read it, and
// Neuberechnen runs last because it rebuilds cards, rows and the selection summary from all of
// this. Clearing geleert_ makes empty areas read "keine gefunden" again instead of "keine mehr".
void HauptVm::ErgebnisUebernehmen(K::SuchergebnisPtr ergebnis, int64_t duplikateAb) {
    // 1.
    ergebnis_ = std::move(ergebnis);
    ergebnisDuplikateAb_ = duplikateAb;
    geleert_.clear();
    Geaendert("HatErgebnis");
    // 2. and 3.
    NeueAuswahl();
    // The proposed duplicate copies are ticked as soon as a result arrives.
    auswahl_->AlleSetzen(K::Angebot::DuplikatAnkreuzen(ErgebnisKonst()), K::Bereich::Duplikate, true);
    // 4. and 5.
    StatusAufbauen();
    Geaendert("OhneZugriff");
    Geaendert("PapierkorbInfo");
    Geaendert("HatPapierkorbInfo");
    // 6.
    Neuberechnen();
}

// Needs a stored result. The file count and duration part is always present; every other part is
// added only when its count is above zero, with a singular text for exactly 1.
void HauptVm::StatusAufbauen() {
    const auto& e = *ergebnis_;
    std::vector<std::string> teile;
    teile.push_back(K::Format::Zahl(e.Dateien) + " Dateien in " + K::Format::Dauer(e.Dauer) + " angeschaut");
    if (e.NurOnline > 0) teile.push_back(K::Format::Zahl(e.NurOnline) + " nur online, nicht geladen");
    if (!e.OhneZugriff.empty())
        teile.push_back(e.OhneZugriff.size() == 1
                            ? std::string("1 Ordner ohne Zugriff")
                            : K::Format::Zahl(static_cast<int64_t>(e.OhneZugriff.size())) + " Ordner ohne Zugriff");
    if (e.Entwicklungsordner > 0)
        teile.push_back(e.Entwicklungsordner == 1 ? std::string("1 Entwicklungsordner ausgelassen")
                                                  : K::Format::Zahl(e.Entwicklungsordner) +
                                                        " Entwicklungsordner ausgelassen");
    std::string text;
    // The separator goes before every part but the first, so one part gives no separator.
    for (size_t i = 0; i < teile.size(); ++i) text += (i ? " · " : "") + teile[i];
    SetzeStatusText(Q(text));
}

// Walks karten_ in order: each card's offer is reduced to one entry per path, its amount is the
// sum of Frei, and for duplicates the space shared within each group's proposal is added on top.
void HauptVm::Neuberechnen() {
    if (!ergebnis_) return;
    std::vector<std::vector<K::FundPtr>> angebote;
    angebote.reserve(karten_.size());
    for (BereichVm* karte : karten_) {
        int art = karte->Art();
        std::vector<K::FundPtr> eintraege =
            Einmal(K::Angebot::Von(static_cast<K::Bereich>(art), ErgebnisKonst(), einstellungen_, uhr_()));
        int64_t betrag = Summe(eintraege);
        // A group's proposed copies free together what they share only among themselves.
        if (art == 0)
            for (const auto& g : ergebnis_->Duplikate)
                if (g) betrag += g->Gemeinsam([&g](const K::Fund& f) { return g->Vorschlag.contains(f.Pfad); });
        karte->SetzeBetrag(Q(K::Format::Groesse(betrag)));
        // Duplicates count groups, not files: 3 groups holding 10 files read "3 Gruppen".
        int64_t n = art == 0 ? static_cast<int64_t>(ergebnis_->Duplikate.size()) : static_cast<int64_t>(eintraege.size());
        std::string unter;
        // "keine mehr" appears only for areas recorded in geleert_; all others read "keine
        // gefunden".
        if (n == 0) unter = geleert_.contains(art) ? "keine mehr" : "keine gefunden";
        else if (art == 0) unter = n == 1 ? std::string("1 Gruppe") : K::Format::Zahl(n) + " Gruppen";
        else if (art == 3) unter = n == 1 ? std::string("1 Eintrag") : K::Format::Zahl(n) + " Einträge";
        else unter = K::Format::Dateien(n);
        karte->SetzeUnter(Q(unter));
        angebote.push_back(std::move(eintraege));
    }
    // listen points into angebote, which no longer grows, so the pointers stay valid through
    // KannFreiWerden.
    std::vector<const std::vector<K::FundPtr>*> listen;
    for (const auto& a : angebote) listen.push_back(&a);
    // The grand total comes from KannFreiWerden over all card lists and the duplicate groups, not
    // from adding the card amounts.
    const int64_t gesamt = K::Angebot::KannFreiWerden(listen, ergebnis_->Duplikate).Bytes;
    SetzeGesamtText(Q(K::Format::Groesse(gesamt)));
    SetzeGesamtUnter(QStringLiteral("können frei werden"));
    // Rows and the selection summary come last so the rows are rebuilt first and
    // BeiAuswahlAenderung then syncs the new FundZeile objects.
    ZeilenAufbauen();
    BeiAuswahlAenderung();
}

// ---------------------------------------------------------------- rows

void HauptVm::ZeilenAufbauen() {
    // All new rows are parented to a fresh holder; Ersetzen at the end swaps it in and disposes of
    // the previous rows. Finding rows are also kept in funde so they become fundZeilen_ for
    // ticking.
    QObject* b = zeilen_->NeuerBehaelter();
    std::vector<QObject*> zeilen;
    std::vector<FundZeile*> funde;
    auto fund = [&](const K::FundPtr& f, int art, std::optional<std::string> grund, bool bleibt, FundZeile::Datum d) {
        auto z = new FundZeile(this, f, art, std::move(grund), bleibt, d, b);
        zeilen.push_back(z);
        funde.push_back(z);
    };
    auto kopf = [&](const std::string& titel, const std::string& unter, const std::string& rechts) {
        zeilen.push_back(new KopfZeile(Q(titel), Q(unter), Q(rechts), b));
    };
    auto kopfQ = [&](const QString& titel, const QString& unter, const std::string& rechts) {
        zeilen.push_back(new KopfZeile(titel, unter, Q(rechts), b));
    };
    auto hinweis = [&](const std::string& text) { zeilen.push_back(new HinweisZeile(Q(text), b)); };

    // Without a result or an active card no rows are made, and Ersetzen empties the list.
    if (ergebnis_ && aktiv_) {
        const auto& e = *ergebnis_;
        switch (aktiv_->Art()) {
        case 0: {
            for (const auto& g : e.Duplikate) {
                if (!g || g->Dateien.empty()) continue;
                // The header names the first file outside the proposal, the copy that stays; if
                // every file is proposed the first file is used.
                const K::FundPtr* titelFund = &g->Dateien.front();
                for (const auto& f : g->Dateien)
                    if (!g->Vorschlag.contains(f->Pfad)) {
                        titelFund = &f;
                        break;
                    }
                const int64_t vorgeschlagen = g->Moeglich();
                kopf(Anzeige::DateiName((*titelFund)->Pfad),
                     std::to_string(g->Dateien.size()) + " gleiche Dateien · je " +
                         K::Format::Groesse(g->Dateien.front()->Groesse),
                     K::Format::Groesse(vorgeschlagen));
                // Two passes: round 0 emits files without a proposal reason, round 1 the proposed
                // ones, each in group order. Files A kept, B proposed, C kept come out as A, C, B.
                for (int runde = 0; runde < 2; ++runde)
                    for (const auto& f : g->Dateien) {
                        const std::string* grund = g->Vorschlag.Grund(f->Pfad);
                        bool bleibt = grund == nullptr;
                        if (bleibt != (runde == 0)) continue;
                        fund(f, 0, bleibt ? std::nullopt : std::optional<std::string>(*grund), bleibt,
                             FundZeile::Datum::Geaendert);
                    }
            }
            if (e.Duplikate.empty()) {
                if (geleert_.contains(0)) hinweis("Keine doppelten Dateien mehr.");
                else hinweis("Keine doppelten Dateien gefunden (ab " + K::Format::Groesse(ergebnisDuplikateAb_) + ").");
            }
            // Clone groups are only mentioned in a note; they get no rows.
            if (e.KlonGruppen >= 1)
                hinweis((e.KlonGruppen == 1 ? std::string("1 weitere Gruppe gleicher Dateien belegt")
                                            : K::Format::Zahl(e.KlonGruppen) + " weitere Gruppen gleicher Dateien belegen") +
                        " keinen zusätzlichen Platz (der Mac speichert sie nur einmal). Sie werden darum nicht angeboten.");
            break;
        }
        case 1: {
            std::vector<K::FundPtr> liste = GrossListe();
            std::vector<std::string> orte;
            // Groups by Ort; orte keeps first-seen order, so locations with equal totals stay in
            // that order after the stable sort.
            std::unordered_map<std::string, std::vector<K::FundPtr>> gruppen;
            for (const auto& f : liste) {
                auto [it, neu] = gruppen.try_emplace(f->Ort);
                if (neu) orte.push_back(f->Ort);
                it->second.push_back(f);
            }
            // reihe holds pointers into orte, which is not changed afterwards. Locations come
            // largest total first, files within each by Frei.
            std::vector<std::pair<int64_t, const std::string*>> reihe;
            for (const auto& o : orte) reihe.emplace_back(Summe(gruppen[o]), &o);
            std::stable_sort(reihe.begin(), reihe.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [summe, ort] : reihe) {
                auto& g = gruppen[*ort];
                // An empty Ort is shown as the home folder.
                kopf(ort->empty() ? std::string("Heimordner") : *ort, K::Format::Dateien(static_cast<int64_t>(g.size())),
                     K::Format::Groesse(summe));
                NachFreiAbsteigend(g);
                for (const auto& f : g) fund(f, 1, std::nullopt, false, FundZeile::Datum::VeraendertZuletzt);
            }
            if (liste.empty())
                hinweis("Keine Dateien ab " + K::Format::Groesse(einstellungen_->GrossAb) + ", die " +
                        K::Einstellungen::AlterText(einstellungen_->GrossAlterTage) + " sind.");
            break;
        }
        case 2: {
            std::vector<K::FundPtr> downloads = DownloadListe();
            // Oldest Zuletzt first.
            std::stable_sort(downloads.begin(), downloads.end(),
                             [](const K::FundPtr& a, const K::FundPtr& b) { return a->Zuletzt() < b->Zuletzt(); });
            bool etwas = false;
            if (!downloads.empty()) {
                etwas = true;
                QString seit;
                // Needs at least three cards. The heading uses the text of the first switched-on
                // chip in the downloads card's first filter.
                for (QObject* o : karten_[2]->Filter1())
                    if (auto w = qobject_cast<Wahl*>(o); w && w->An()) {
                        seit = w->Text();
                        break;
                    }
                // A hand-edited age that no chip stands for still gets a heading.
                if (seit.isEmpty()) seit = QString::number(einstellungen_->DownloadsAlterTage) + QStringLiteral(" Tagen");
                kopfQ(QStringLiteral("Im Ordner Downloads"), QStringLiteral("liegen dort seit über ") + seit,
                      K::Format::Groesse(Summe(downloads)));
                for (const auto& f : downloads) fund(f, 2, std::nullopt, false, FundZeile::Datum::SeitZuletzt);
            }
            // Installers come largest Frei first, under their own header after the downloads.
            std::vector<K::FundPtr> installer = InstallerListe();
            NachFreiAbsteigend(installer);
            if (!installer.empty()) {
                etwas = true;
                kopf("Installer an anderen Orten",
                     ".dmg, .pkg, .iso und ähnliche, die man nach der Installation nicht mehr braucht",
                     K::Format::Groesse(Summe(installer)));
                for (const auto& f : installer) fund(f, 2, std::nullopt, false, FundZeile::Datum::SeitZuletzt);
            }
            // etwas records whether either section produced rows.
            if (!etwas)
                hinweis(geleert_.contains(2) ? "Keine alten Downloads und Installer mehr."
                                             : "Keine alten Downloads und Installer gefunden.");
            break;
        }
        default: {
            // rang gives -1 to categories not in this list, so they sort ahead of known ones,
            // keeping their first-seen order. Findings without Kategorie are grouped under an
            // empty name.
            static const std::array<std::string_view, 5> reihenfolge{
                "App-Caches", "Entwickler-Caches", "Protokolle", "Reste entfernter Programme", "Alte iPhone-Backups"};
            auto rang = [](const std::string& k) {
                for (size_t i = 0; i < reihenfolge.size(); ++i)
                    if (reihenfolge[i] == k) return static_cast<int>(i);
                return -1;
            };
            std::vector<std::string> kategorien;
            std::unordered_map<std::string, std::vector<K::FundPtr>> gruppen;
            for (const auto& f : e.CachesUndReste) {
                std::string k = f->Kategorie.value_or("");
                auto [it, neu] = gruppen.try_emplace(k);
                if (neu) kategorien.push_back(k);
                it->second.push_back(f);
            }
            std::stable_sort(kategorien.begin(), kategorien.end(),
                             [&](const std::string& a, const std::string& b) { return rang(a) < rang(b); });
            // Because the two notes below also add rows, the "none" note appears only when no
            // category rows and neither note were added.
            size_t vorher = zeilen.size();
            for (const auto& k : kategorien) {
                auto& g = gruppen[k];
                kopfQ(Q(k), GruppenText(k), K::Format::Groesse(Summe(g)));
                NachFreiAbsteigend(g);
                for (const auto& f : g)
                    fund(f, 3, std::nullopt, false, f->IstOrdner ? FundZeile::Datum::Dateien : FundZeile::Datum::Keins);
            }
            if (e.NeuereBackups > 0)
                hinweis(e.NeuereBackups == 1
                            ? std::string("1 neueres iPhone-Backup bleibt, es wird nicht angeboten.")
                            : std::to_string(e.NeuereBackups) + " neuere iPhone-Backups bleiben, sie werden nicht angeboten.");
            if (FehltVollzugriff())
                hinweis("Ohne Festplattenvollzugriff fehlen hier iPhone-Backups und Reste mancher Programme.");
            if (zeilen.size() == vorher)
                hinweis(geleert_.contains(3) ? "Keine Caches und Reste mehr." : "Keine Caches und Reste gefunden.");
            break;
        }
        }
    }
    // The new finding rows are stored before the list swap; the old rows are deleted later with
    // their holder.
    fundZeilen_ = std::move(funde);
    zeilen_->Ersetzen(std::move(zeilen));
    KnoepfeMelden();
}

// These three properties depend on the rows, so they are announced after every rebuild.
void HauptVm::KnoepfeMelden() {
    Geaendert("HatFundZeilen");
    Geaendert("ZeigtVorschlagKnopf");
    Geaendert("ZeigtAlleKnopf");
}

// Exactly the given card is marked active. IstDuplikate is announced only when Setze reports that
// aktiv_ really changed.
void HauptVm::Aktivieren(BereichVm* karte) {
    // 1. and 2.
    for (BereichVm* k : karten_) k->SetzeAktiv(k == karte);
    if (Setze(aktiv_, karte, "Aktiv")) Geaendert("IstDuplikate");
    // 3.
    if (ergebnis_ && zustand_ == Modelle::Zustand::Erledigt) SetzeZustand(Modelle::Zustand::Ergebnis);
    // 4.
    ZeilenAufbauen();
}

// ---------------------------------------------------------------- ticking

bool HauptVm::Waehlen(FundZeile* zeile, bool an) {
    // Setzen may fill grund when it refuses; without one a generic message is shown.
    std::optional<std::string> grund;
    if (auswahl_->Setzen(zeile->Fund(), static_cast<K::Bereich>(zeile->Art()), an, grund)) return true;
    Melden(grund ? Q(*grund) : QStringLiteral("Geht nicht."), true);
    return false;
}

// Applies to every finding row currently shown, under the active card's area.
void HauptVm::AlleSetzen(bool an) {
    if (!aktiv_) return;
    std::vector<K::FundPtr> funde;
    funde.reserve(fundZeilen_.size());
    for (FundZeile* z : fundZeilen_) funde.push_back(z->Fund());
    auswahl_->AlleSetzen(funde, static_cast<K::Bereich>(aktiv_->Art()), an);
}

void HauptVm::Vorschlag() {
    if (!ergebnis_) return;
    // n is the number newly ticked; 0 means the whole proposal was already ticked.
    int32_t n = auswahl_->AlleSetzen(K::Angebot::DuplikatAnkreuzen(ErgebnisKonst()), K::Bereich::Duplikate, true);
    if (n > 0) Melden(Q("Vorschlag angekreuzt: " + K::Format::Dateien(n) + "."), false);
    else Melden(QStringLiteral("Der Vorschlag ist schon angekreuzt."), false);
}

// Runs on every selection change: updates count text and byte total, lets each shown row recheck
// its tick, and rechecks the trash command.
void HauptVm::BeiAuswahlAenderung() {
    int32_t n = auswahl_->Anzahl();
    SetzeAuswahlText(n == 0   ? QStringLiteral("nichts")
                     : n == 1 ? QStringLiteral("1 Eintrag")
                              : Q(K::Format::Zahl(n) + " Einträge"));
    SetzeAuswahlBetrag(Q(K::Format::Groesse(auswahl_->Bytes())));
    for (FundZeile* z : fundZeilen_) z->Abgleichen();
    befehle_.PapierkorbFragen->NeuPruefen();
    Geaendert("Auswahl");
}

// ---------------------------------------------------------------- FundZeile

FundZeile::FundZeile(HauptVm* haupt, K::FundPtr fund, int art, std::optional<std::string> grund, bool bleibt, Datum datum,
                     QObject* eltern)
    : Beobachtbar(eltern), haupt_(haupt), fund_(std::move(fund)), art_(art), grund_(std::move(grund)), bleibt_(bleibt),
      datum_(datum) {}

bool FundZeile::Gewaehlt() const {
    // The answer is kept in gewaehlt_ so Abgleichen can tell later whether it changed.
    gewaehlt_ = haupt_->AktuelleAuswahl().IstGewaehlt(fund_->Pfad);
    return gewaehlt_;
}

QString FundZeile::Name() const { return Q(fund_->Name ? *fund_->Name : Anzeige::DateiName(fund_->Pfad)); }

QString FundZeile::Ort() const {
    // Findings with a Kategorie show their reason in place of a location.
    if (fund_->Kategorie) return Q(fund_->Grund.value_or(""));
    return fund_->Ort.empty() ? QStringLiteral("Heimordner") : Q(fund_->Ort);
}

QString FundZeile::GroesseText() const { return Q(K::Format::Groesse(fund_->Frei)); }

QString FundZeile::KlonText() const {
    return Q("teilt den Speicher mit einer Kopie (" + K::Format::Groesse(fund_->Groesse) + " gross), bringt kaum Platz");
}

// Only rows carrying a proposal reason can be display-only; K::Duplikate::NurAnzeigen decides from
// that reason.
bool FundZeile::NurAnzeigen() const { return grund_ && K::Duplikate::NurAnzeigen(*grund_); }

QString FundZeile::Grund() const { return grund_ ? Q(*grund_) : QString(); }

QString FundZeile::Cloud() const { return fund_->Cloud ? Q(*fund_->Cloud) : QString(); }

QString FundZeile::DatumText() const {
    switch (datum_) {
    case Datum::Geaendert: return Q("verändert " + K::Format::Datum(fund_->Geaendert));
    case Datum::VeraendertZuletzt: return Q("verändert " + K::Format::Datum(fund_->Zuletzt()));
    case Datum::SeitZuletzt: return Q("seit " + K::Format::Datum(fund_->Zuletzt()));
    case Datum::Dateien: return Q(K::Format::Dateien(fund_->Anzahl));
    case Datum::Keins: break;
    }
    return QString();
}

// The command is made on first request and parented to the row, so it lives and dies with it; the
// const getter needs const_cast to create it.
Befehl* FundZeile::Zeigen() const {
    if (!zeigen_) {
        auto selbst = const_cast<FundZeile*>(this);
        zeigen_ = Befehl::Sync([selbst] { selbst->haupt_->ImOrdnerZeigen(selbst->fund_->Pfad); }, {}, selbst);
    }
    return zeigen_;
}

void FundZeile::SetzeGewaehlt(bool an) { Umschalten(an); }

// Returns true without change when the row is already in the requested state; a refusal or any
// exception leaves it unchanged and gives false.
bool FundZeile::Umschalten(bool an) {
    try {
        if (an == Gewaehlt()) return true;
        if (!haupt_->Waehlen(this, an)) return false;
        Abgleichen();
        return true;
    } catch (...) {
        Befehl::FehlerMelden(std::current_exception(), "Oberfläche");
        return false;
    }
}

// When nothing listens to either signal, the check is skipped and gewaehlt_ is left as is.
void FundZeile::Abgleichen() {
    static const QMetaMethod eigen = QMetaMethod::fromSignal(&FundZeile::GewaehltGeaendert);
    static const QMetaMethod allgemein = QMetaMethod::fromSignal(&Beobachtbar::EigenschaftGeaendert);
    if (!isSignalConnected(eigen) && !isSignalConnected(allgemein)) return;
    bool alt = gewaehlt_;
    // Compares against the last value read; Gewaehlt is announced only when it differs.
    if (Gewaehlt() != alt) Geaendert("Gewaehlt");
}

} // namespace Sortello::App::Modelle
