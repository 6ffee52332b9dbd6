// Location texts of finds and the names of cloud providers.
#include "suche/SucheHilfen.h"

#include <gtest/gtest.h>

namespace {

using namespace Sortello::Kern;

const std::string kHeim = "/Users/ana";

// The home folder exists in the fake file system before the search is made.
class Orte : public SortelloTest::MitFakeDateien {
protected:
    std::unique_ptr<Suche> suche;
    void SetUp() override {
        fs->Ordner(kHeim);
        suche = std::make_unique<Suche>(umgebung.Umgebung(kHeim), Einstellungen{});
    }
};

TEST_F(Orte, OrtTextUnterDemHeimordner) {
    // The home root: texts are taken relative to kHeim, so the home itself gives an empty text.
    const Suche::Wurzel heim{kHeim, "/", "", false};
    // Standard names are translated. A cloud folder is replaced by its provider's name, and an app
    // container's Documents level is dropped. The bare Mobile Documents folder stays plain path
    // parts.
    const std::pair<const char*, const char*> faelle[] = {
        {"/Users/ana", ""},
        {"/Users/ana/Documents/Projekte", "Dokumente › Projekte"},
        {"/Users/ana/Downloads", "Downloads"},
        {"/Users/ana/Public/Ablage", "Öffentlich › Ablage"},
        {"/Users/ana/Library/CloudStorage/OneDrive-Firma/Berichte", "OneDrive › Berichte"},
        {"/Users/ana/Library/CloudStorage/pCloud-Drive", "pCloud"},
        {"/Users/ana/Library/Mobile Documents/com~apple~CloudDocs/Fotos", "iCloud Drive › Fotos"},
        {"/Users/ana/Library/Mobile Documents/iCloud~com~apple~Pages/Documents/Briefe", "iCloud Drive › Pages › Briefe"},
        {"/Users/ana/Library/Mobile Documents/com~apple~CloudDocs/Documents", "iCloud Drive › Documents"},
        {"/Users/ana/Library/Mobile Documents/iCloud~com~apple~Pages", "iCloud Drive"},
        {"/Users/ana/Library/Mobile Documents", "Library › Mobile Documents"},
        {"/Users/ana/documents/x", "documents › x"},  // standard names match exactly
    };
    for (const auto& [ordner, text] : faelle) EXPECT_EQ(suche->OrtText(heim, ordner), text) << ordner;
}

// On other roots the text starts with the root's name, followed by the untranslated path parts.
TEST_F(Orte, OrtTextAufAnderenWurzeln) {
    EXPECT_EQ(suche->OrtText({"/Volumes/Archiv", "/Volumes/Archiv", "Archiv", false}, "/Volumes/Archiv/Movies/2020"),
              "Archiv › Movies › 2020");
    EXPECT_EQ(suche->OrtText({"/Volumes/Archiv", "/Volumes/Archiv", "Archiv", false}, "/Volumes/Archiv"), "Archiv");
    // A chosen folder inside the home folder is no home root: no translation.
    EXPECT_EQ(suche->OrtText({"/Users/ana/Documents", "/", "Documents", false}, "/Users/ana/Documents/Movies"),
              "Documents › Movies");
    // A root with an empty name yields only the path parts below it.
    EXPECT_EQ(suche->OrtText({"/", "/", "", false}, "/srv/daten"), "srv › daten");
}

TEST_F(Orte, StandardNamen) {
    // Matching is case-sensitive. Names outside the list, such as Library, are returned unchanged.
    const std::pair<const char*, const char*> faelle[] = {
        {"Desktop", "Schreibtisch"}, {"Documents", "Dokumente"}, {"Movies", "Filme"}, {"Music", "Musik"},
        {"Pictures", "Bilder"},      {"Public", "Öffentlich"},   {"Downloads", "Downloads"},
        {"desktop", "desktop"},      {"Library", "Library"}};
    for (const auto& [name, text] : faelle) EXPECT_EQ(Suche::StandardName(name), text) << name;
}

TEST_F(Orte, CloudNamen) {
    // Under CloudStorage, the part before '-' picks the provider, and "-Strich" stays whole
    // because nothing comes before its dash. Outside CloudStorage, folder names match regardless
    // of case. Desktop and Documents under home give iCloud Drive, and anything else gives
    // "Cloud".
    const std::pair<const char*, const char*> faelle[] = {
        {"/Users/ana/Library/CloudStorage/OneDrive-Firma", "OneDrive"},
        {"/Users/ana/Library/CloudStorage/GoogleDrive-Konto", "Google Drive"},
        {"/Users/ana/Library/CloudStorage/Google Drive Privat", "Google Drive"},
        {"/Users/ana/Library/CloudStorage/Dropbox", "Dropbox"},
        {"/Users/ana/Library/CloudStorage/Box-Box", "Box"},
        {"/Users/ana/Library/CloudStorage/pCloud-Drive", "pCloud"},
        {"/Users/ana/Library/CloudStorage/Nextcloud", "Nextcloud"},
        {"/Users/ana/Library/CloudStorage/-Strich", "-Strich"},
        {"/Users/ana/Library/Mobile Documents/com~apple~CloudDocs", "iCloud Drive"},
        {"/Users/ana/Desktop", "iCloud Drive"},
        {"/Users/ana/Documents/Ablage", "iCloud Drive"},
        {"/Users/ana/onedrive privat", "OneDrive"},
        {"/Users/ana/Sync-Ordner/x", "Sync"},
        {"/Users/ana", "Cloud"},
        {"/Volumes/Extern/Dropbox", "Cloud"},
    };
    for (const auto& [pfad, name] : faelle) EXPECT_EQ(suche->CloudName(pfad), name) << pfad;
}

TEST_F(Orte, BekannteCloudOrte) {
    // Only the provider's folder itself is recognized, not its subfolders or the CloudStorage
    // parent. Names directly under home match case-sensitively, and only under home.
    const std::pair<const char*, std::optional<std::string>> faelle[] = {
        {"/Users/ana/Library/CloudStorage/OneDrive-Firma", "OneDrive"},
        {"/Users/ana/Library/CloudStorage/OneDrive-Firma/Berichte", std::nullopt},
        {"/Users/ana/Library/CloudStorage", std::nullopt},
        {"/Users/ana/Library/Mobile Documents", "iCloud Drive"},
        {"/Users/ana/Dropbox", "Dropbox"},
        {"/Users/ana/Google Drive", "Google Drive"},
        {"/Users/ana/Box", "Box"},
        {"/Users/ana/OneDrive - Firma", "OneDrive"},
        {"/Users/ana/dropbox", std::nullopt},
        {"/Users/ana/Documents", std::nullopt},
        {"/Volumes/X/Dropbox", std::nullopt},
    };
    for (const auto& [pfad, anbieter] : faelle) EXPECT_EQ(suche->BekannterCloudOrt(pfad), anbieter) << pfad;
}

TEST_F(Orte, CloudEinerWurzel) {
    fs->Ordner("/Users/ana/Documents/Akten");
    EXPECT_EQ(suche->CloudVon("/Users/ana/Library/CloudStorage/OneDrive-Firma/Berichte/2024"), "OneDrive");
    EXPECT_EQ(suche->CloudVon("/Users/ana/Dropbox/Fotos"), "Dropbox");
    EXPECT_EQ(suche->CloudVon("/Users/ana/Library/Mobile Documents/com~apple~CloudDocs"), "iCloud Drive");
    EXPECT_EQ(suche->CloudVon("/Users/ana/Documents/Akten"), std::nullopt);
    EXPECT_EQ(suche->CloudVon("/Users/ana"), std::nullopt);
    EXPECT_EQ(suche->CloudVon("/Volumes/Extern"), std::nullopt);
    // Once the attribute is set on Documents, its subfolder Akten reports iCloud Drive, so the
    // attribute of an ancestor folder counts.
    fs->Attribut("/Users/ana/Documents", Suche::DateiAnbieterAttribut);
    EXPECT_EQ(suche->CloudVon("/Users/ana/Documents/Akten"), "iCloud Drive");
}

} // namespace
