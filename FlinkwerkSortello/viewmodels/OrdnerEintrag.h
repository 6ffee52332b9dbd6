#pragma once
#include "FlinkwerkSortello/viewmodels/Befehl.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace Sortello::App::Modelle {

// One entry of a folder list in the settings overlay. Pfad is shown; the exact bytes of the
// path are kept apart in Roh.
class OrdnerEintrag final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Pfad READ Pfad CONSTANT)
    Q_PROPERTY(Sortello::App::Modelle::Befehl* Weg READ Weg CONSTANT)

public:
    // weg runs with this entry when its Weg command runs.
    OrdnerEintrag(std::string pfad, std::function<void(OrdnerEintrag*)> weg, QObject* eltern = nullptr);
    QString Pfad() const { return anzeige_; }
    const std::string& Roh() const { return pfad_; }
    Befehl* Weg() const { return weg_; }

private:
    std::string pfad_;
    QString anzeige_;
    Befehl* weg_;
};

} // namespace Sortello::App::Modelle
