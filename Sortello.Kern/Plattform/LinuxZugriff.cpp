#include "Sortello.Kern/Plattform/LinuxZugriff.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Starter.h"
#include "Sortello.Kern/Plattform/Webseite.h"

namespace Sortello::Kern::Plattform {

LinuxZugriff::LinuxZugriff(std::string heim) : LinuxZugriff(std::move(heim), Starter{}) {}

LinuxZugriff::LinuxZugriff(std::string heim, Starter starter) : heim_(std::move(heim)), starter_(std::move(starter)) {
    if (!starter_) starter_ = [](const std::vector<std::vector<std::string>>& v) { Plattform::Starter::Loslassen(v); };
}

std::optional<bool> LinuxZugriff::HatVollzugriff() { return std::nullopt; }

void LinuxZugriff::EinstellungenOeffnen() {}

void LinuxZugriff::Starten(const std::vector<std::vector<std::string>>& versuche) {
    try {
        starter_(versuche);
    } catch (...) {
        // An opener that cannot start simply shows nothing.
    }
}

void LinuxZugriff::Oeffnen(const std::vector<std::string>& argumente) { Starten({argumente}); }

void LinuxZugriff::ImOrdnerZeigen(const std::string& pfad) {
    try {
        if (!Pfad::IstNormal(pfad)) return;
        // Percent-encoded, the URI holds neither quote nor backslash, so it sits safely
        // inside the quoted GVariant text.
        std::string uri = "file://" + FreedesktopPapierkorb::PfadKodieren(pfad);
        std::vector<std::vector<std::string>> versuche{
            {"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
             "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']",
             "''"}};
        if (auto eltern = Pfad::Eltern(pfad)) versuche.push_back({"xdg-open", *eltern});
        Starten(versuche);
    } catch (...) {
    }
}

void LinuxZugriff::PapierkorbOeffnen() { Oeffnen({"gio", "open", "trash:///"}); }

void LinuxZugriff::WebseiteOeffnen() { Oeffnen({"xdg-open", std::string(Webseite)}); }

} // namespace Sortello::Kern::Plattform
