#include "Sortello.Kern/Plattform/LinuxZugriff.h"

#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Plattform/FreedesktopPapierkorb.h"
#include "Sortello.Kern/Plattform/Webseite.h"
#include "Sortello.Kern/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sortello::Kern::Plattform {

namespace {

// Whether "files" in the Trash folder is a folder of its own, not a link: the file manager
// would open whatever a link or a file planted there points to. The Trash folder's own path
// may lead through links, as the Trash itself takes it.
bool EchterOrdner(const std::string& korb) {
    const int fd = ::open(korb.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ja = ::fstatat(fd, "files", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return ja;
}

} // namespace

LinuxZugriff::LinuxZugriff(std::string heim) : LinuxZugriff(std::move(heim), Optionen{}) {}

LinuxZugriff::LinuxZugriff(std::string heim, Optionen optionen)
    : heim_(std::move(heim)), papierkorb_(std::move(optionen.Papierkorb)), starter_(std::move(optionen.Start)),
      meldung_(std::move(optionen.BeiFehlschlag)) {
    if (papierkorb_.empty()) papierkorb_ = FreedesktopPapierkorb::HeimPapierkorbAusUmgebung();
    if (!starter_)
        starter_ = [](const std::vector<std::vector<std::string>>& v, Plattform::Starter::Ausgang a) {
            Plattform::Starter::Loslassen(v, std::move(a));
        };
}

std::optional<bool> LinuxZugriff::HatVollzugriff() { return std::nullopt; }

void LinuxZugriff::EinstellungenOeffnen() {}

void LinuxZugriff::Starten(const std::vector<std::vector<std::string>>& versuche, Plattform::Starter::Ausgang ausgang) {
    try {
        starter_(versuche, std::move(ausgang));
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

void LinuxZugriff::PapierkorbOeffnen() {
    try {
        const std::string dateien = Pfad::Verbinden(papierkorb_, "files");
        std::vector<std::vector<std::string>> versuche{{"gio", "open", "trash:///"}};
        // A desktop without a handler for trash:/// (no gvfs) still has a file manager for
        // folders. Nothing is made here: a Trash without its folder has nothing to show.
        const bool ordner = EchterOrdner(papierkorb_);
        if (ordner) versuche.push_back({"xdg-open", dateien});
        Plattform::Starter::Ausgang ausgang;
        if (meldung_) {
            const std::string gezeigt = Text::Sichtbar(dateien);
            ausgang = [meldung = meldung_, ordner, gezeigt](bool gelungen) {
                if (gelungen) return;
                meldung(ordner ? "Der Papierkorb lässt sich nicht öffnen: Weder «gio open trash:///» noch «xdg-open " +
                                     gezeigt + "» hat geklappt."
                               : "Der Papierkorb lässt sich nicht öffnen: «gio open trash:///» hat nicht geklappt, und «" +
                                     gezeigt + "» ist kein Ordner.");
            };
        }
        Starten(versuche, std::move(ausgang));
    } catch (...) {
    }
}

void LinuxZugriff::WebseiteOeffnen() { Oeffnen({"xdg-open", std::string(Webseite)}); }

} // namespace Sortello::Kern::Plattform
