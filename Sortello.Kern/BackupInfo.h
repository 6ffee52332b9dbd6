#pragma once
#include "Sortello.Kern/Suche.h"
#include "Sortello.Kern/Zeit.h"

#include <optional>
#include <string_view>

namespace Sortello::Kern {

// An ISO 8601 date and time as property lists write it ("2024-03-02T18:12:00Z"), with or
// without seconds, fraction and zone; a time without zone is taken as UTC, a date alone as
// its midnight UTC. None when the text is no such date.
std::optional<Zeitpunkt> IsoDatum(std::string_view text);

// The device name and the last backup date in the bytes of a backup's Info.plist; neither
// when they are no readable XML property list (broken, or nested beyond any real one).
Suche::BackupAngaben BackupAngabenAus(std::string_view inhalt);

} // namespace Sortello::Kern
