#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The self-test (--selbsttest): nine checks of the installed program, five of them on a
// fresh sample home in the data folder, each reported as passed or failed with a short text.
namespace Sortello::App::Selbsttest {

// One check's result.
struct Punkt {
    std::string Name;
    bool Ok = false;
    std::string Text;
    bool operator==(const Punkt&) const = default;
};

// Creates the data folder (default when none), runs the nine checks, writes the result to
// the file (default "Selbsttest.txt" in the data folder) and always to stdout. Exit status
// 0 when all passed, 1 when one failed, 2 when the data folder or the file cannot be made.
int Laufen(const std::optional<std::string>& datenordner, const std::optional<std::string>& ergebnisDatei);

// Runs one check: its text when it returns; when it throws, Ok false and
// "<error type>: <message>".
Punkt Pruefe(const std::string& name, const std::function<std::string()>& pruefung);

// Every entry below the folder, links not followed, sorted by path:
// "path|length|UTC modification time in 100 ns ticks since 0001-01-01", length -1 for
// anything that is not a file; lines joined by a line feed.
std::string Schnappschuss(const std::string& ordner);

// Check 1: the Qt parts the window loads at run time are present: the platform plugin and
// the Qt Quick and Qt Quick Controls modules. Throws DateiFehlt "Fehlt: ..." otherwise.
std::string NativeDateien();
// The same against given plugin and QML folders.
std::string NativeDateien(const std::string& pluginOrdner, const std::string& qmlOrdner);

// The result file's text: head line, one line per check, the verdict.
std::string ErgebnisText(const std::vector<Punkt>& punkte, const std::string& jetzt, const std::string& system,
                         const std::string& architektur);

} // namespace Sortello::App::Selbsttest
