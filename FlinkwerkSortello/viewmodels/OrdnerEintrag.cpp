/*
 * Builds a folder entry that keeps the raw path, shows its text form, and whose Weg command hands
 * the entry itself to the callback.
 */
#include "FlinkwerkSortello/viewmodels/OrdnerEintrag.h"

#include "FlinkwerkSortello/viewmodels/Anzeige.h"

namespace Sortello::App::Modelle {

OrdnerEintrag::OrdnerEintrag(std::string pfad, std::function<void(OrdnerEintrag*)> weg, QObject* eltern)
    : QObject(eltern), pfad_(std::move(pfad)), anzeige_(Anzeige::Text(pfad_)) {
    weg_ = Befehl::Sync([this, weg = std::move(weg)] { weg(this); }, {}, this);
}

} // namespace Sortello::App::Modelle
