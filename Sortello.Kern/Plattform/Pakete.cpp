/*
 * Tells whether a name ends in a known package extension. The text after the last dot is looked
 * up, ignoring case, in a fixed set that is built once on first use as a function-local static.
 */
#include "Sortello.Kern/Plattform/Pakete.h"

#include "Sortello.Kern/Text.h"

#include <string>
#include <unordered_set>

namespace Sortello::Kern::Plattform::Pakete {

namespace {
const std::unordered_set<std::string, Text::HashOhneFall, Text::GleichOhneFallVgl>& Endungen() {
    static const std::unordered_set<std::string, Text::HashOhneFall, Text::GleichOhneFallVgl> s{
        "app", "appex", "bundle", "framework", "plugin", "kext", "xpc", "prefPane", "qlgenerator",
        "mdimporter", "saver", "wdgt", "systemextension", "driver", "component", "vst", "vst3",
        "aaxplugin", "clr", "dext", "photoslibrary", "photolibrary", "migratedphotolibrary", "aplibrary",
        "musiclibrary", "tvlibrary", "imovielibrary", "theater", "fcpbundle", "fcpxbundle", "logicx",
        "band", "lrdata", "lrlibrary", "cocatalog", "cosessiondb", "dvdproj", "rcproject", "motn", "moef",
        "moti", "motr", "pages", "numbers", "key", "rtfd", "scptd", "playground", "xcodeproj",
        "xcworkspace", "xcarchive", "dSYM", "docset", "sketch", "sparsebundle", "backupbundle", "pvm",
        "utm", "vmwarevm", "vbox-extpack", "pkg", "mpkg", "download"};
    return s;
}
} // namespace

bool IstPaketEndung(std::string_view name) {
    size_t k = name.rfind('.');
    // There is no extension when there is no dot, when the only dot is first (a hidden name such
    // as ".app"), or when the name ends in a dot.
    if (k == std::string_view::npos || k == 0 || k + 1 == name.size()) return false;
    // For example, "Foo.APP" gives k = 3 and the extension "APP", which matches "app". "x.tar.pkg"
    // is looked up as "pkg".
    return Endungen().count(name.substr(k + 1)) > 0;
}

} // namespace Sortello::Kern::Plattform::Pakete
