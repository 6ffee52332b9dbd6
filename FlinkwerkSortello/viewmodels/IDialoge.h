#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Sortello::App::Modelle {

// The folder picker as the view models see it.
class IDialoge {
public:
    // The chosen folder's local path as raw bytes (QFile::encodeName of the local file),
    // or none when the user cancelled or the folder has no local path.
    using Antwort = std::function<void(std::optional<std::string> pfad)>;

    virtual ~IDialoge() = default;

    // Shows a folder picker with this title (UTF-8) and returns at once. Calls antwort
    // exactly once, on the UI thread, when the user has chosen or cancelled; it may do so
    // before returning. A failure to show the picker is thrown from this call.
    virtual void OrdnerWaehlenAsync(const std::string& titel, Antwort antwort) = 0;
};

} // namespace Sortello::App::Modelle
