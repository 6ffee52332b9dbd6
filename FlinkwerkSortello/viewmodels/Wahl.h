#pragma once
#include "FlinkwerkSortello/viewmodels/Beobachtbar.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace Sortello::App::Modelle {

// One filter or threshold chip. Chips of one group behave as radio buttons: a chip is
// switched off only by another of its group switching on, never by a click on itself.
class Wahl final : public Beobachtbar {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text CONSTANT)
    Q_PROPERTY(QString Gruppe READ Gruppe CONSTANT)
    Q_PROPERTY(bool An READ An WRITE SetzeAn NOTIFY AnGeaendert)

public:
    Wahl(std::function<void(Wahl*)> beiWahl, QString text, QString gruppe, int64_t wert, bool an,
         QObject* eltern = nullptr)
        : Beobachtbar(eltern), beiWahl_(std::move(beiWahl)), text_(std::move(text)), gruppe_(std::move(gruppe)),
          wert_(wert), an_(an) {}

    QString Text() const { return text_; }
    QString Gruppe() const { return gruppe_; }
    int64_t Wert() const { return wert_; }
    bool An() const { return an_; }
    // Switching on stores, notifies and runs BeiWahl with the chip. Switching off is
    // refused: the value stays and is announced again, so a view that changed its state
    // shows the chip's own. Failures of the callback are logged and reported, never thrown
    // into the binding.
    void SetzeAn(bool an);
    // Switches the chip off without running anything: another chip of its group was chosen.
    void Aus();
    // Shows the chip on or off without running anything: the setting changed elsewhere.
    void Stellen(bool an);

signals:
    void AnGeaendert();

private:
    std::function<void(Wahl*)> beiWahl_;
    QString text_, gruppe_;
    int64_t wert_;
    bool an_;
};

// One drive switch of the settings overlay.
class LaufwerkWahl final : public Beobachtbar {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Art READ Art CONSTANT)
    Q_PROPERTY(bool Aenderbar READ Aenderbar CONSTANT)
    Q_PROPERTY(bool An READ An WRITE SetzeAn NOTIFY AnGeaendert)

public:
    LaufwerkWahl(std::function<void()> beiAenderung, std::string pfad, QString name, QString art, bool an,
                 bool aenderbar, QObject* eltern = nullptr)
        : Beobachtbar(eltern), beiAenderung_(std::move(beiAenderung)), pfad_(std::move(pfad)), name_(std::move(name)),
          art_(std::move(art)), an_(an), aenderbar_(aenderbar) {}

    // The drive's mount path, exact bytes.
    const std::string& Pfad() const { return pfad_; }
    QString Name() const { return name_; }
    QString Art() const { return art_; }
    bool Aenderbar() const { return aenderbar_; }
    bool An() const { return an_; }
    void SetzeAn(bool an);

signals:
    void AnGeaendert();

private:
    std::function<void()> beiAenderung_;
    std::string pfad_;
    QString name_, art_;
    bool an_;
    bool aenderbar_;
};

} // namespace Sortello::App::Modelle
