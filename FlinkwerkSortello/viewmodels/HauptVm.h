#pragma once
#include "FlinkwerkSortello/Datenordner.h"
#include "FlinkwerkSortello/viewmodels/Befehl.h"
#include "FlinkwerkSortello/viewmodels/BereichVm.h"
#include "FlinkwerkSortello/viewmodels/Beobachtbar.h"
#include "FlinkwerkSortello/viewmodels/DialogPosten.h"
#include "FlinkwerkSortello/viewmodels/FundZeile.h"
#include "FlinkwerkSortello/viewmodels/HinweisZeile.h"
#include "FlinkwerkSortello/viewmodels/IDialoge.h"
#include "FlinkwerkSortello/viewmodels/KopfZeile.h"
#include "FlinkwerkSortello/viewmodels/ObjektListe.h"
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"
#include "FlinkwerkSortello/viewmodels/Wahl.h"
#include "Sortello.Kern/Angebot.h"
#include "Sortello.Kern/AufraeumAuftrag.h"
#include "Sortello.Kern/AufraeumBericht.h"
#include "Sortello.Kern/Bestaetigung.h"
#include "Sortello.Kern/Auswahl.h"
#include "Sortello.Kern/Einstellungen.h"
#include "Sortello.Kern/Einstellungsdatei.h"
#include "Sortello.Kern/Fortschritt.h"
#include "Sortello.Kern/Plattform/Umgebung.h"
#include "Sortello.Kern/Schutzregeln.h"
#include "Sortello.Kern/Suchergebnis.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Sortello::App::Modelle {

// The window's state.
enum class Zustand : int { Start = 0, Suchen = 1, Ergebnis = 2, Erledigt = 3 };

// The main window's view model: the live settings, the protection rules, the last search
// result, the selection and the rows built from them, and every command of the window.
// Lives on the UI thread. The search, the clean-up, describing the search area, listing the
// drives and reading the free space run on worker threads that own copies of what they
// touch; their answers come back through the event loop. Disposing it (the window closes)
// cancels a search and ends a clean-up after the item being moved, logging what it moved,
// and joins both.
class HauptVm final : public Beobachtbar {
    Q_OBJECT
    // Commands
    Q_PROPERTY(Sortello::App::Modelle::Befehl* Suchen READ Suchen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* Abbrechen READ Abbrechen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* VorschlagUebernehmen READ VorschlagUebernehmen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* AlleWaehlen READ AlleWaehlen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* KeineWaehlen READ KeineWaehlen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* PapierkorbFragen READ PapierkorbFragen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* DialogAbbrechen READ DialogAbbrechen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* Bestaetigen READ Bestaetigen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* ZurUebersicht READ ZurUebersicht CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* PapierkorbOeffnen READ PapierkorbOeffnen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* VollzugriffEinstellungen READ VollzugriffEinstellungen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* WebseiteOeffnen READ WebseiteOeffnen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* ZugriffZeigen READ ZugriffZeigen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* ZugriffSchliessen READ ZugriffSchliessen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* EinstellungenZeigen READ EinstellungenZeigen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* EinstellungenSchliessen READ EinstellungenSchliessen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* OrdnerHinzufuegen READ OrdnerHinzufuegen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* AusschliessenHinzufuegen READ AusschliessenHinzufuegen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* UeberZeigen READ UeberZeigen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* UeberSchliessen READ UeberSchliessen CONSTANT)
    // Collections
    Q_PROPERTY(Sortello::App::Modelle::ObjektListe* Bereiche READ Bereiche CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::ObjektListe* Zeilen READ Zeilen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::TextListe* Uebersprungen READ Uebersprungen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::ObjektListe* NurOrdnerListe READ NurOrdnerListe CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::ObjektListe* Ausgeschlossen READ Ausgeschlossen CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::ObjektListe* LaufwerkListe READ LaufwerkListe CONSTANT)
    // Fixed at construction
    Q_PROPERTY(bool AusserhalbProgramme READ AusserhalbProgramme CONSTANT)
    Q_PROPERTY(bool FalscheVersion READ FalscheVersion CONSTANT)
    // Computed
    Q_PROPERTY(bool IstStart READ IstStart NOTIFY IstStartGeaendert)
    Q_PROPERTY(bool IstSuchen READ IstSuchen NOTIFY IstSuchenGeaendert)
    Q_PROPERTY(bool IstErgebnis READ IstErgebnis NOTIFY IstErgebnisGeaendert)
    Q_PROPERTY(bool IstErledigt READ IstErledigt NOTIFY IstErledigtGeaendert)
    Q_PROPERTY(bool HatErgebnis READ HatErgebnis NOTIFY HatErgebnisGeaendert)
    Q_PROPERTY(bool HatHinweis READ HatHinweis NOTIFY HatHinweisGeaendert)
    Q_PROPERTY(bool FehltVollzugriff READ FehltVollzugriff NOTIFY FehltVollzugriffGeaendert)
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(QString Lizenzen READ Lizenzen CONSTANT)
    Q_PROPERTY(bool PapierkorbVerfuegbar READ PapierkorbVerfuegbar NOTIFY PapierkorbVerfuegbarGeaendert)
    Q_PROPERTY(QString PapierkorbHinweis READ PapierkorbHinweis NOTIFY PapierkorbHinweisGeaendert)
    Q_PROPERTY(bool HatFundZeilen READ HatFundZeilen NOTIFY HatFundZeilenGeaendert)
    Q_PROPERTY(bool ZeigtVorschlagKnopf READ ZeigtVorschlagKnopf NOTIFY ZeigtVorschlagKnopfGeaendert)
    Q_PROPERTY(bool ZeigtAlleKnopf READ ZeigtAlleKnopf NOTIFY ZeigtAlleKnopfGeaendert)
    Q_PROPERTY(bool OhneZugriff READ OhneZugriff NOTIFY OhneZugriffGeaendert)
    Q_PROPERTY(QString PapierkorbInfo READ PapierkorbInfo NOTIFY PapierkorbInfoGeaendert)
    Q_PROPERTY(bool HatPapierkorbInfo READ HatPapierkorbInfo NOTIFY HatPapierkorbInfoGeaendert)
    Q_PROPERTY(bool HatCloudWarnung READ HatCloudWarnung NOTIFY HatCloudWarnungGeaendert)
    Q_PROPERTY(bool HatUebersprungen READ HatUebersprungen NOTIFY HatUebersprungenGeaendert)
    Q_PROPERTY(bool SuchbereichFest READ SuchbereichFest CONSTANT)
    // Notified, not bound by the window
    Q_PROPERTY(int Zustand READ Zustand NOTIFY ZustandGeaendert)
    Q_PROPERTY(QVariant Vollzugriff READ Vollzugriff NOTIFY VollzugriffGeaendert)
    Q_PROPERTY(bool KannBestaetigen READ KannBestaetigen NOTIFY KannBestaetigenGeaendert)
    Q_PROPERTY(int Auswahl READ Auswahl NOTIFY AuswahlGeaendert)
    Q_PROPERTY(bool IstDuplikate READ IstDuplikate NOTIFY IstDuplikateGeaendert)
    // With a setter
    Q_PROPERTY(QString PlatzText READ PlatzText WRITE SetzePlatzText NOTIFY PlatzTextGeaendert)
    Q_PROPERTY(QString PlatzBelegtText READ PlatzBelegtText WRITE SetzePlatzBelegtText NOTIFY PlatzBelegtTextGeaendert)
    Q_PROPERTY(QString GesamtText READ GesamtText WRITE SetzeGesamtText NOTIFY GesamtTextGeaendert)
    Q_PROPERTY(QString GesamtUnter READ GesamtUnter WRITE SetzeGesamtUnter NOTIFY GesamtUnterGeaendert)
    Q_PROPERTY(QString StatusText READ StatusText WRITE SetzeStatusText NOTIFY StatusTextGeaendert)
    Q_PROPERTY(QString AuswahlText READ AuswahlText WRITE SetzeAuswahlText NOTIFY AuswahlTextGeaendert)
    Q_PROPERTY(QString AuswahlBetrag READ AuswahlBetrag WRITE SetzeAuswahlBetrag NOTIFY AuswahlBetragGeaendert)
    Q_PROPERTY(QString Phase READ Phase WRITE SetzePhase NOTIFY PhaseGeaendert)
    Q_PROPERTY(QString FortschrittText READ FortschrittText WRITE SetzeFortschrittText NOTIFY FortschrittTextGeaendert)
    Q_PROPERTY(QString OrtText READ OrtText WRITE SetzeOrtText NOTIFY OrtTextGeaendert)
    Q_PROPERTY(QString Suchbereich READ Suchbereich WRITE SetzeSuchbereich NOTIFY SuchbereichGeaendert)
    Q_PROPERTY(QString ErledigtTitel READ ErledigtTitel WRITE SetzeErledigtTitel NOTIFY ErledigtTitelGeaendert)
    Q_PROPERTY(QString ErledigtText READ ErledigtText WRITE SetzeErledigtText NOTIFY ErledigtTextGeaendert)
    Q_PROPERTY(QString DialogTitel READ DialogTitel WRITE SetzeDialogTitel NOTIFY DialogTitelGeaendert)
    Q_PROPERTY(QString DialogGroesse READ DialogGroesse WRITE SetzeDialogGroesse NOTIFY DialogGroesseGeaendert)
    Q_PROPERTY(QString CloudWarnung READ CloudWarnung WRITE SetzeCloudWarnung NOTIFY CloudWarnungGeaendert)
    Q_PROPERTY(double PlatzAnteil READ PlatzAnteil WRITE SetzePlatzAnteil NOTIFY PlatzAnteilGeaendert)
    Q_PROPERTY(double Anteil READ Anteil WRITE SetzeAnteil NOTIFY AnteilGeaendert)
    Q_PROPERTY(bool AnteilBekannt READ AnteilBekannt WRITE SetzeAnteilBekannt NOTIFY AnteilBekanntGeaendert)
    Q_PROPERTY(bool HinweisWarnung READ HinweisWarnung WRITE SetzeHinweisWarnung NOTIFY HinweisWarnungGeaendert)
    Q_PROPERTY(bool DialogOffen READ DialogOffen WRITE SetzeDialogOffen NOTIFY DialogOffenGeaendert)
    Q_PROPERTY(bool ZugriffOffen READ ZugriffOffen WRITE SetzeZugriffOffen NOTIFY ZugriffOffenGeaendert)
    Q_PROPERTY(bool EinstellungenOffen READ EinstellungenOffen WRITE SetzeEinstellungenOffen NOTIFY EinstellungenOffenGeaendert)
    Q_PROPERTY(bool UeberOffen READ UeberOffen WRITE SetzeUeberOffen NOTIFY UeberOffenGeaendert)
    Q_PROPERTY(Sortello::App::Modelle::BereichVm* Aktiv READ Aktiv WRITE SetzeAktiv NOTIFY AktivGeaendert)
    Q_PROPERTY(QString Hinweis READ Hinweis WRITE SetzeHinweis NOTIFY HinweisGeaendert)
    Q_PROPERTY(bool CloudVerstanden READ CloudVerstanden WRITE SetzeCloudVerstanden NOTIFY CloudVerstandenGeaendert)
    Q_PROPERTY(bool Arbeitet READ Arbeitet WRITE SetzeArbeitet NOTIFY ArbeitetGeaendert)
    Q_PROPERTY(bool GanzerMac READ GanzerMac WRITE SetzeGanzerMac NOTIFY GanzerMacGeaendert)
    Q_PROPERTY(bool NurOrdnerModus READ NurOrdnerModus WRITE SetzeNurOrdnerModus NOTIFY NurOrdnerModusGeaendert)
    Q_PROPERTY(QList<QObject*> DialogPostenListe READ DialogPostenListe WRITE SetzeDialogPostenListe NOTIFY DialogPostenListeGeaendert)
    Q_PROPERTY(QList<QObject*> DuplikatSchwellen READ DuplikatSchwellen WRITE SetzeDuplikatSchwellen NOTIFY DuplikatSchwellenGeaendert)

public:
    // umgebung: the services and the home folder. datenordner: holds "Einstellungen.json".
    // dialoge: the folder picker (may be null: the pickers then do nothing).
    // musterdatenmodus: the window runs on a sample home. startOrdner: folders fixed at
    // start (--nur). The two flags override the platform readings when they have a value.
    // Loading the settings may throw (access denied).
    HauptVm(Kern::Plattform::Umgebung umgebung, Datenordner datenordner, std::shared_ptr<IDialoge> dialoge,
            bool musterdatenmodus, std::optional<std::vector<std::string>> startOrdner,
            std::optional<bool> falscheVersion = std::nullopt, std::optional<bool> ausserhalbProgramme = std::nullopt,
            QObject* eltern = nullptr);
    ~HauptVm() override;

    // The licence notices are read from this resource (empty when missing).
    static constexpr const char* LizenzRessource = ":/Sortello/Lizenzen.txt";
    // How long a status message stays.
    static constexpr int HinweisDauerMs = 7000;
    // Another duration for the status message (tests).
    void SetzeHinweisDauer(int ms) { hinweisDauerMs_ = ms; }
    // The clock the offers count ages from; the system clock unless set (tests fix it).
    void SetzeUhr(std::function<Kern::Zeitpunkt()> uhr) { uhr_ = std::move(uhr); }
    // How often progress of a running search reaches the window at most.
    static constexpr int FortschrittTaktMs = 100;
    // Another clock for spacing the progress (tests): milliseconds from any fixed start.
    void SetzeTaktUhr(std::function<qint64()> uhr) { taktUhr_ = std::move(uhr); }
    // What a confirmed clean-up runs on its worker (empty: the move into the Trash). Tests
    // put a failing one in its place; it runs off the UI thread and owns what it touches.
    using Aufraeumen = std::function<Kern::AufraeumBericht(const Kern::BestaetigungPtr&, Kern::Plattform::IPapierkorb&,
                                                           const Kern::Plattform::IDateiSystem&, const Kern::Schutzregeln&)>;
    void SetzeAufraeumen(Aufraeumen aufraeumen) { aufraeumen_ = std::move(aufraeumen); }

    // ---- Commands and collections
    Befehl* Suchen() const { return befehle_.Suchen; }
    Befehl* Abbrechen() const { return befehle_.Abbrechen; }
    Befehl* VorschlagUebernehmen() const { return befehle_.VorschlagUebernehmen; }
    Befehl* AlleWaehlen() const { return befehle_.AlleWaehlen; }
    Befehl* KeineWaehlen() const { return befehle_.KeineWaehlen; }
    Befehl* PapierkorbFragen() const { return befehle_.PapierkorbFragen; }
    Befehl* DialogAbbrechen() const { return befehle_.DialogAbbrechen; }
    Befehl* Bestaetigen() const { return befehle_.Bestaetigen; }
    Befehl* ZurUebersicht() const { return befehle_.ZurUebersicht; }
    Befehl* PapierkorbOeffnen() const { return befehle_.PapierkorbOeffnen; }
    Befehl* VollzugriffEinstellungen() const { return befehle_.VollzugriffEinstellungen; }
    Befehl* WebseiteOeffnen() const { return befehle_.WebseiteOeffnen; }
    Befehl* ZugriffZeigen() const { return befehle_.ZugriffZeigen; }
    Befehl* ZugriffSchliessen() const { return befehle_.ZugriffSchliessen; }
    Befehl* EinstellungenZeigen() const { return befehle_.EinstellungenZeigen; }
    Befehl* EinstellungenSchliessen() const { return befehle_.EinstellungenSchliessen; }
    Befehl* OrdnerHinzufuegen() const { return befehle_.OrdnerHinzufuegen; }
    Befehl* AusschliessenHinzufuegen() const { return befehle_.AusschliessenHinzufuegen; }
    Befehl* UeberZeigen() const { return befehle_.UeberZeigen; }
    Befehl* UeberSchliessen() const { return befehle_.UeberSchliessen; }
    ObjektListe* Bereiche() const { return bereiche_; }
    ObjektListe* Zeilen() const { return zeilen_; }
    TextListe* Uebersprungen() const { return uebersprungen_; }
    ObjektListe* NurOrdnerListe() const { return nurOrdnerListe_; }
    ObjektListe* Ausgeschlossen() const { return ausgeschlossen_; }
    ObjektListe* LaufwerkListe() const { return laufwerkListe_; }

    // ---- Fixed and computed values
    bool AusserhalbProgramme() const { return ausserhalbProgramme_; }
    bool FalscheVersion() const { return falscheVersion_; }
    bool IstStart() const { return zustand_ == Modelle::Zustand::Start; }
    bool IstSuchen() const { return zustand_ == Modelle::Zustand::Suchen; }
    bool IstErgebnis() const { return zustand_ == Modelle::Zustand::Ergebnis; }
    bool IstErledigt() const { return zustand_ == Modelle::Zustand::Erledigt; }
    bool HatErgebnis() const { return ergebnis_ != nullptr; }
    bool HatHinweis() const { return hinweis_.has_value() && !hinweis_->isEmpty(); }
    bool FehltVollzugriff() const { return vollzugriff_.has_value() && !*vollzugriff_; }
    QString Version() const;
    QString Lizenzen() const;
    bool PapierkorbVerfuegbar() const { return papierkorbVerfuegbar_; }
    QString PapierkorbHinweis() const { return papierkorbHinweis_; }
    bool HatFundZeilen() const { return !fundZeilen_.empty(); }
    bool ZeigtVorschlagKnopf() const { return aktiv_ && aktiv_->Art() == 0 && HatFundZeilen(); }
    bool ZeigtAlleKnopf() const { return aktiv_ && aktiv_->Art() != 0 && HatFundZeilen(); }
    bool OhneZugriff() const { return ergebnis_ && !ergebnis_->OhneZugriff.empty(); }
    QString PapierkorbInfo() const;
    bool HatPapierkorbInfo() const { return ergebnis_ && ergebnis_->PapierkorbBytes > 0; }
    bool HatCloudWarnung() const { return !cloudWarnung_.isEmpty(); }
    bool HatUebersprungen() const { return uebersprungen_->Anzahl() > 0; }
    bool SuchbereichFest() const { return startOrdner_.has_value() || musterdatenmodus_; }
    int Zustand() const { return static_cast<int>(zustand_); }
    Modelle::Zustand ZustandWert() const { return zustand_; }
    // true, false, or no value (an invalid QVariant).
    QVariant Vollzugriff() const { return vollzugriff_ ? QVariant(*vollzugriff_) : QVariant(); }
    bool KannBestaetigen() const;
    // The number of ticked items.
    int Auswahl() const { return auswahl_ ? auswahl_->Anzahl() : 0; }
    bool IstDuplikate() const { return aktiv_ && aktiv_->Art() == 0; }

    // ---- Values with a setter
    QString PlatzText() const { return platzText_; }
    QString PlatzBelegtText() const { return platzBelegtText_; }
    QString GesamtText() const { return gesamtText_; }
    QString GesamtUnter() const { return gesamtUnter_; }
    QString StatusText() const { return statusText_; }
    QString AuswahlText() const { return auswahlText_; }
    QString AuswahlBetrag() const { return auswahlBetrag_; }
    QString Phase() const { return phase_; }
    QString FortschrittText() const { return fortschrittText_; }
    QString OrtText() const { return ortText_; }
    QString Suchbereich() const { return suchbereich_; }
    QString ErledigtTitel() const { return erledigtTitel_; }
    QString ErledigtText() const { return erledigtText_; }
    QString DialogTitel() const { return dialogTitel_; }
    QString DialogGroesse() const { return dialogGroesse_; }
    QString CloudWarnung() const { return cloudWarnung_; }
    double PlatzAnteil() const { return platzAnteil_; }
    double Anteil() const { return anteil_; }
    bool AnteilBekannt() const { return anteilBekannt_; }
    bool HinweisWarnung() const { return hinweisWarnung_; }
    bool DialogOffen() const { return dialogOffen_; }
    bool ZugriffOffen() const { return zugriffOffen_; }
    bool EinstellungenOffen() const { return einstellungenOffen_; }
    bool UeberOffen() const { return ueberOffen_; }
    BereichVm* Aktiv() const { return aktiv_; }
    // A null text when there is no message.
    QString Hinweis() const { return hinweis_.value_or(QString()); }
    bool CloudVerstanden() const { return cloudVerstanden_; }
    bool Arbeitet() const { return arbeitet_; }
    bool GanzerMac() const { return ganzerMac_; }
    bool NurOrdnerModus() const { return !ganzerMac_; }
    QList<QObject*> DialogPostenListe() const { return dialogPostenListe_; }
    QList<QObject*> DuplikatSchwellen() const { return duplikatSchwellen_; }

    void SetzePlatzText(const QString& v);
    void SetzePlatzBelegtText(const QString& v);
    void SetzeGesamtText(const QString& v);
    void SetzeGesamtUnter(const QString& v);
    void SetzeStatusText(const QString& v);
    void SetzeAuswahlText(const QString& v);
    void SetzeAuswahlBetrag(const QString& v);
    void SetzePhase(const QString& v);
    void SetzeFortschrittText(const QString& v);
    void SetzeOrtText(const QString& v);
    void SetzeSuchbereich(const QString& v);
    void SetzeErledigtTitel(const QString& v);
    void SetzeErledigtText(const QString& v);
    void SetzeDialogTitel(const QString& v);
    void SetzeDialogGroesse(const QString& v);
    void SetzeCloudWarnung(const QString& v);
    void SetzePlatzAnteil(double v);
    void SetzeAnteil(double v);
    void SetzeAnteilBekannt(bool v);
    void SetzeHinweisWarnung(bool v);
    void SetzeDialogOffen(bool v);
    void SetzeZugriffOffen(bool v);
    void SetzeEinstellungenOffen(bool v);
    void SetzeUeberOffen(bool v);
    // Notifies only: the rows do not switch (the cards' Waehlen does that).
    void SetzeAktiv(BereichVm* v);
    void SetzeHinweis(const QString& v);
    void SetzeCloudVerstanden(bool v);
    void SetzeArbeitet(bool v);
    void SetzeGanzerMac(bool v);
    void SetzeNurOrdnerModus(bool v);
    // Plain stores.
    void SetzeDialogPostenListe(const QList<QObject*>& v);
    void SetzeDuplikatSchwellen(const QList<QObject*>& v);

    // ---- Operations
    // Shows a transient status message, cleared after HinweisDauerMs unless replaced.
    Q_INVOKABLE void Melden(const QString& text, bool warnung = false);
    // The status while a confirmed clean-up waits for another one of this user to end.
    static QString WarteText();
    // Cancels a running search, ends a clean-up after the item being moved, and waits for
    // the workers; called when the application ends.
    Q_INVOKABLE void Dispose();
    // The display form of a folder path: "Heimordner/…" inside the home folder, at most 70
    // characters (longer ones: 30 + " … " + 36), always valid UTF-8, never cut inside a
    // character.
    QString Kuerzen(const std::string& pfad) const;
    // The settings copy for one search.
    Kern::Einstellungen FuerSuche() const;
    // Ticks or unticks the row's item; false (and a warning) when the selection refuses.
    bool Waehlen(FundZeile* zeile, bool an);
    // Takes a search result over: pre-ticks the proposal, computes the areas and the rows.
    // duplikateAb is the duplicate threshold the result was searched with.
    void ErgebnisUebernehmen(Kern::SuchergebnisPtr ergebnis, int64_t duplikateAb);
    // Makes the card the active area and rebuilds the rows.
    void Aktivieren(BereichVm* karte);
    // Reveals an item in the file manager.
    void ImOrdnerZeigen(const std::string& pfad);

    // The live state, for the program and for tests.
    const Kern::Einstellungen& Einstellungen() const { return *einstellungen_; }
    const std::shared_ptr<const Kern::Schutzregeln>& Schutzregeln() const { return schutzregeln_; }
    const std::shared_ptr<Kern::Suchergebnis>& Ergebnis() const { return ergebnis_; }
    const Kern::Auswahl& AktuelleAuswahl() const { return *auswahl_; }
    const std::vector<FundZeile*>& FundZeilen() const { return fundZeilen_; }
    // Whether a search or a clean-up works in the background.
    bool SucheLaeuft() const { return sucheLaeuft_; }
    // Whether answers of background readings (search area, drives, space) are outstanding.
    bool LesenLaeuft() const { return offeneLesungen_ > 0; }

    // The offers of the held result with the live settings and the current time.
    std::vector<Kern::FundPtr> GrossListe() const;
    std::vector<Kern::FundPtr> DownloadListe() const;
    std::vector<Kern::FundPtr> InstallerListe() const;
    std::vector<Kern::FundPtr> FundeVon(int art) const;
    // The explanation line of a caches-and-leftovers group.
    static QString GruppenText(const std::string& kategorie);
    static QString BereichName(int art);

signals:
    void IstStartGeaendert();
    void IstSuchenGeaendert();
    void IstErgebnisGeaendert();
    void IstErledigtGeaendert();
    void HatErgebnisGeaendert();
    void HatHinweisGeaendert();
    void FehltVollzugriffGeaendert();
    void PapierkorbVerfuegbarGeaendert();
    void PapierkorbHinweisGeaendert();
    void HatFundZeilenGeaendert();
    void ZeigtVorschlagKnopfGeaendert();
    void ZeigtAlleKnopfGeaendert();
    void OhneZugriffGeaendert();
    void PapierkorbInfoGeaendert();
    void HatPapierkorbInfoGeaendert();
    void HatCloudWarnungGeaendert();
    void HatUebersprungenGeaendert();
    void ZustandGeaendert();
    void VollzugriffGeaendert();
    void KannBestaetigenGeaendert();
    void AuswahlGeaendert();
    void IstDuplikateGeaendert();
    void PlatzTextGeaendert();
    void PlatzBelegtTextGeaendert();
    void GesamtTextGeaendert();
    void GesamtUnterGeaendert();
    void StatusTextGeaendert();
    void AuswahlTextGeaendert();
    void AuswahlBetragGeaendert();
    void PhaseGeaendert();
    void FortschrittTextGeaendert();
    void OrtTextGeaendert();
    void SuchbereichGeaendert();
    void ErledigtTitelGeaendert();
    void ErledigtTextGeaendert();
    void DialogTitelGeaendert();
    void DialogGroesseGeaendert();
    void CloudWarnungGeaendert();
    void PlatzAnteilGeaendert();
    void AnteilGeaendert();
    void AnteilBekanntGeaendert();
    void HinweisWarnungGeaendert();
    void DialogOffenGeaendert();
    void ZugriffOffenGeaendert();
    void EinstellungenOffenGeaendert();
    void UeberOffenGeaendert();
    void AktivGeaendert();
    void HinweisGeaendert();
    void CloudVerstandenGeaendert();
    void ArbeitetGeaendert();
    void GanzerMacGeaendert();
    void NurOrdnerModusGeaendert();
    void DialogPostenListeGeaendert();
    void DuplikatSchwellenGeaendert();

private:
    struct Befehle {
        Befehl* Suchen = nullptr;
        Befehl* Abbrechen = nullptr;
        Befehl* VorschlagUebernehmen = nullptr;
        Befehl* AlleWaehlen = nullptr;
        Befehl* KeineWaehlen = nullptr;
        Befehl* PapierkorbFragen = nullptr;
        Befehl* DialogAbbrechen = nullptr;
        Befehl* Bestaetigen = nullptr;
        Befehl* ZurUebersicht = nullptr;
        Befehl* PapierkorbOeffnen = nullptr;
        Befehl* VollzugriffEinstellungen = nullptr;
        Befehl* WebseiteOeffnen = nullptr;
        Befehl* ZugriffZeigen = nullptr;
        Befehl* ZugriffSchliessen = nullptr;
        Befehl* EinstellungenZeigen = nullptr;
        Befehl* EinstellungenSchliessen = nullptr;
        Befehl* OrdnerHinzufuegen = nullptr;
        Befehl* AusschliessenHinzufuegen = nullptr;
        Befehl* UeberZeigen = nullptr;
        Befehl* UeberSchliessen = nullptr;
    };

    // ---- Search and status (HauptVm.cpp)
    void SuchenAsync(Befehl::Abschluss fertig);
    void SucheFertig(uint64_t nummer, Kern::SuchergebnisPtr ergebnis, std::shared_ptr<const Kern::Schutzregeln> regeln,
                     uint64_t regelStand, int64_t duplikateAb, std::exception_ptr fehler, Befehl::Abschluss fertig);
    void FortschrittAbholen();
    void FortschrittZeigen(const Kern::Fortschritt& f);
    void SetzeZustand(Modelle::Zustand z);
    void ArbeitGeaendert();
    void PlatzLesen();
    void VollzugriffLesen();
    void PapierkorbLesen();
    void HinweisLoeschen();
    // Runs arbeit on a worker thread. It must own what it touches and catch its own
    // failures; the closure it returns runs afterwards on the UI thread (not after Dispose).
    using Fortsetzung = std::function<void()>;
    void ImHintergrund(std::function<Fortsetzung(std::stop_token)> arbeit);
    void FertigeArbeiterEinsammeln();
    // Logs (source "Oberfläche") and shows the failure of a property writer or invokable.
    void SchreiberFehler(std::exception_ptr fehler);

    // ---- Areas and rows (HauptVmErgebnis.cpp)
    void NeueAuswahl();
    void Neuberechnen();
    void ZeilenAufbauen();
    // Handler of the selection's change event.
    void BeiAuswahlAenderung();
    void KnoepfeMelden();
    void Vorschlag();
    void AlleSetzen(bool an);
    void StatusAufbauen();
    Kern::Angebot::ErgebnisPtr ErgebnisKonst() const { return ergebnis_; }
    bool BietetAn(int art) const;

    // ---- Confirmation and clean-up (HauptVmAufraeumen.cpp)
    void Fragen();
    void DialogSchliessen();
    void BestaetigenAsync(Befehl::Abschluss fertig);
    void AufraeumenFertig(const Kern::AufraeumBericht& bericht, std::exception_ptr fehler,
                          const std::set<std::string>& fehlen, Befehl::Abschluss fertig);
    // Takes the moved (or vanished) paths out of the held result and rebuilds the groups.
    void AusErgebnisEntfernen(const std::set<std::string>& weg);
    void BerichtZeigen(const Kern::AufraeumBericht& bericht);
    // While another clean-up of this user runs first, the status bar says so.
    void WartenZeigen(bool wartet);

    // ---- Settings overlay, filters and folder lists (HauptVmEinstellungen.cpp)
    void FilterAufbauen();
    void ChipGewaehlt(Wahl* chip);
    // After a filter change: unticks what no row shows any more (in one call; the other
    // ticks stay) and files a tick whose area hides it now under an area that shows it.
    void NichtMehrGezeigtesAbwaehlen();
    void EinstellungenOeffnen();
    void LaufwerkeZeigen(std::vector<Kern::Plattform::Laufwerk> laufwerke);
    void EinstellungenFertig();
    // Writes the live settings over what is stored now (changes from elsewhere are merged
    // into them first). Callers follow up with Nachziehen. Answers whether it showed a
    // message (a file that could not be used, kept aside).
    bool EinstellungenSpeichern();
    // After the live settings changed (by the user, or merged from the file): new rules when
    // the exclusions changed (or regelnNeu), the chips and rows when a filter changed.
    // Answers whether what a search covers changed (the search area's description is due).
    bool Nachziehen(const Kern::Einstellungen& vorher, bool regelnNeu = false);
    // Takes in what another window or a hand edit stored since this window last read or
    // wrote the settings; a file that cannot be read is logged and changes nothing.
    void EinstellungenAuffrischen();
    void OrdnerWaehlen(bool ausschliessen, Befehl::Abschluss fertig);
    bool OrdnerAufnehmen(ObjektListe* liste, const std::string& pfad);
    OrdnerEintrag* NeuerEintrag(ObjektListe* liste, const std::string& pfad);
    void SuchbereichBeschreiben();
    std::string EinstellungsDatei() const;

    // Construction arguments.
    Kern::Plattform::Umgebung umgebung_;
    Datenordner datenordner_;
    std::shared_ptr<IDialoge> dialoge_;
    bool musterdatenmodus_;
    std::optional<std::vector<std::string>> startOrdner_;
    bool falscheVersion_ = false;
    bool ausserhalbProgramme_ = false;

    // Live state. The settings are shared with the offers, which read them when walked.
    std::shared_ptr<Kern::Einstellungen> einstellungen_;
    // The settings file, with what this window last read or wrote there.
    std::unique_ptr<Kern::Einstellungsdatei> einstellungsdatei_;
    std::shared_ptr<const Kern::Schutzregeln> schutzregeln_;
    // Counts replacements of the rules by the settings overlay, so a search that started
    // before does not bring back the old rules.
    uint64_t regelStand_ = 0;
    std::shared_ptr<Kern::Suchergebnis> ergebnis_;
    // The duplicate threshold the held result was searched with.
    int64_t ergebnisDuplikateAb_ = 0;
    std::unique_ptr<Kern::Auswahl> auswahl_;
    Kern::Auswahl::Ereignis::Abo auswahlAbo_ = 0;
    std::vector<FundZeile*> fundZeilen_;
    std::set<int> geleert_;
    Kern::AufraeumAuftragPtr offenerAuftrag_;
    Aufraeumen aufraeumen_;
    int32_t gezeigteAnzahl_ = 0;
    int64_t gezeigteBytes_ = 0;

    Befehle befehle_;
    ObjektListe* bereiche_;
    ObjektListe* zeilen_;
    TextListe* uebersprungen_;
    ObjektListe* nurOrdnerListe_;
    ObjektListe* ausgeschlossen_;
    ObjektListe* laufwerkListe_;
    std::vector<BereichVm*> karten_;

    Modelle::Zustand zustand_ = Modelle::Zustand::Start;
    std::optional<bool> vollzugriff_;
    bool papierkorbVerfuegbar_ = false;
    QString papierkorbHinweis_;
    QString platzText_, platzBelegtText_;
    QString gesamtText_ = QStringLiteral("–");
    QString gesamtUnter_ = QStringLiteral("Noch nicht gesucht");
    QString statusText_;
    QString auswahlText_ = QStringLiteral("nichts");
    QString auswahlBetrag_ = QStringLiteral("0 Byte");
    QString phase_, fortschrittText_, ortText_, suchbereich_;
    QString erledigtTitel_, erledigtText_, dialogTitel_, dialogGroesse_, cloudWarnung_;
    double platzAnteil_ = 0;
    double anteil_ = 0;
    bool anteilBekannt_ = false;
    bool hinweisWarnung_ = false;
    bool dialogOffen_ = false;
    bool zugriffOffen_ = false;
    bool einstellungenOffen_ = false;
    bool ueberOffen_ = false;
    BereichVm* aktiv_ = nullptr;
    std::optional<QString> hinweis_;
    bool cloudVerstanden_ = false;
    bool arbeitet_ = false;
    bool ganzerMac_ = true;
    QList<QObject*> dialogPostenListe_;
    QList<QObject*> duplikatSchwellen_;
    QObject* dialogPostenBehaelter_ = nullptr;
    QObject* schwellenBehaelter_ = nullptr;

    // The status message's clearing timer; restarted by every message.
    QTimer* hinweisTimer_;
    int hinweisDauerMs_ = HinweisDauerMs;
    std::function<Kern::Zeitpunkt()> uhr_ = Kern::Zeit::Jetzt;
    QString hinweisGemeldet_;

    // Background work.
    struct Fortschrittsfach {
        std::mutex Sperre;
        std::optional<Kern::Fortschritt> Letzter;
    };
    bool sucheLaeuft_ = false;
    uint64_t suchNummer_ = 0;
    std::shared_ptr<std::stop_source> abbruch_;
    std::shared_ptr<Fortschrittsfach> fach_;
    QTimer* fortschrittTimer_;
    // When progress was last shown (taktUhr_): never twice within FortschrittTaktMs.
    std::function<qint64()> taktUhr_ = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::optional<qint64> fortschrittGezeigt_;
    uint64_t beschreibungsNummer_ = 0;
    uint64_t laufwerksNummer_ = 0;
    int offeneLesungen_ = 0;
    // Whether the overlay's drive switches stand for the live drive list yet.
    bool laufwerkeGezeigt_ = false;
    struct Arbeiter {
        std::jthread Faden;
        std::shared_ptr<std::atomic<bool>> Fertig;
    };
    std::vector<Arbeiter> arbeiter_;
    bool entsorgt_ = false;
};

} // namespace Sortello::App::Modelle
