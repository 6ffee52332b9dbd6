#pragma once
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Sortello::App {

// The one error log of the windowed program: "Fehler.log" in the data folder once start-up
// has named it, a per-user fallback file before that. Written from any thread.
class Fehlerprotokoll {
public:
    // Points the log at "Fehler.log" in the folder (neither is created). An empty folder
    // name points it back at the fallback file.
    static void Festlegen(const std::string& ordner);

    // Hooks unhandled exceptions (std::terminate) so they are logged as "Unbehandelt"
    // before the process ends as it would have. Calling it again changes nothing.
    static void Anmelden();

    // Appends one entry: local time, " [", source, "] ", the error's text, a blank line.
    // A log above 1,000,000 bytes is first cut to "…" and its last quarter: of its characters
    // up to kGanzGelesen bytes; beyond that (a log grown by other means) of its bytes, from
    // the first whole character on, read and copied in pieces so that neither time nor memory
    // grows with what is dropped. Input/output and access errors lose the entry silently.
    static void Schreibe(std::string_view quelle, const std::exception& fehler);

    // The file the next entry goes to.
    static std::string Datei();

    // The fallback file: $XDG_RUNTIME_DIR/FlinkwerkSortello-Fehler.log, else
    // "FlinkwerkSortello-Fehler-<uid>.log" in the temporary folder.
    static std::string Ausweichdatei();

    // The text form of an error: "Typ: Nachricht", then one " ---> Typ: Nachricht" line
    // per nested error.
    static std::string FehlerText(const std::exception& fehler);
    // The error's short type name: the family's own ("IoFehler"), else the C++ type.
    static std::string TypName(const std::exception& fehler);

    // The cut of an over-long log: "…", a line feed and the last quarter of its characters.
    static std::string Gekuerzt(std::string_view inhalt);

    static constexpr long long kGrenze = 1'000'000;
    static constexpr long long kGanzGelesen = 4 * kGrenze;

private:
    static void SchreibeGesperrt(std::string_view quelle, const std::string& text);
    static void BeiTerminate();

    static inline std::timed_mutex sperre_;
    static inline std::optional<std::string> pfad_;
    static inline std::terminate_handler vorheriger_ = nullptr;
};

} // namespace Sortello::App
