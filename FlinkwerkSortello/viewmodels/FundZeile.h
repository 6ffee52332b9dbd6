#pragma once
#include "FlinkwerkSortello/viewmodels/Befehl.h"
#include "FlinkwerkSortello/viewmodels/Beobachtbar.h"
#include "Sortello.Kern/Fund.h"

#include <QString>

#include <optional>
#include <string>

namespace Sortello::App::Modelle {

class HauptVm;

// One found item among the result rows. Its texts are made when the window first reads
// them, so a list of many rows is built quickly.
class FundZeile final : public Beobachtbar {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Ort READ Ort CONSTANT)
    Q_PROPERTY(QString GroesseText READ GroesseText CONSTANT)
    Q_PROPERTY(QString KlonText READ KlonText CONSTANT)
    Q_PROPERTY(bool NurAnzeigen READ NurAnzeigen CONSTANT)
    Q_PROPERTY(bool Bleibt READ Bleibt CONSTANT)
    Q_PROPERTY(QString Grund READ Grund CONSTANT)
    Q_PROPERTY(bool HatGrund READ HatGrund CONSTANT)
    Q_PROPERTY(QString Cloud READ Cloud CONSTANT)
    Q_PROPERTY(bool InCloud READ InCloud CONSTANT)
    Q_PROPERTY(bool Klon READ Klon CONSTANT)
    Q_PROPERTY(QString DatumText READ DatumText CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* Zeigen READ Zeigen CONSTANT)
    Q_PROPERTY(bool Gewaehlt READ Gewaehlt WRITE SetzeGewaehlt NOTIFY GewaehltGeaendert)

public:
    // How the date text is made: "verändert " + date of the modification time, "verändert "
    // or "seit " + date of Zuletzt, the file count of a folder, or none.
    enum class Datum { Keins, Geaendert, VeraendertZuletzt, SeitZuletzt, Dateien };

    FundZeile(HauptVm* haupt, Kern::FundPtr fund, int art, std::optional<std::string> grund, bool bleibt,
              Datum datum, QObject* eltern = nullptr);

    HauptVm* Haupt() const { return haupt_; }
    const Kern::FundPtr& Fund() const { return fund_; }
    int Art() const { return art_; }

    QString Name() const;
    QString Ort() const;
    QString GroesseText() const;
    QString KlonText() const;
    bool NurAnzeigen() const;
    bool Bleibt() const { return bleibt_; }
    // The duplicate proposal's reason; a null text when there is none.
    QString Grund() const;
    bool HatGrund() const { return grund_.has_value(); }
    QString Cloud() const;
    bool InCloud() const { return fund_->Cloud.has_value(); }
    bool Klon() const { return fund_->IstKlon; }
    QString DatumText() const;
    Befehl* Zeigen() const;
    // Whether the selection holds the item, read from the selection itself.
    bool Gewaehlt() const;

    // The write of the window's binding: asks Umschalten and drops its answer.
    void SetzeGewaehlt(bool an);
    // Ticks or unticks through the main view model; false when the selection refused.
    Q_INVOKABLE bool Umschalten(bool an);
    // Re-reads the tick from the selection and notifies a change. A row nobody watches (most
    // rows of a long list have no delegate) has nothing to tell and is skipped.
    void Abgleichen();

signals:
    void GewaehltGeaendert();

private:
    HauptVm* haupt_;
    Kern::FundPtr fund_;
    int art_;
    std::optional<std::string> grund_;
    bool bleibt_;
    Datum datum_;
    // The tick as last told to the watchers.
    mutable bool gewaehlt_ = false;
    mutable Befehl* zeigen_ = nullptr;
};

} // namespace Sortello::App::Modelle
