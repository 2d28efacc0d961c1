// The life of the maintenance library: the translation table is read when
// the library is loaded and freed when it is unloaded; nothing else lasts
// from one export to the next.
#pragma once

#include "maintenance/text_table.h"
#include "platform/maintenance_platform.h"

namespace zeb {

// Appended to the system folder.
inline constexpr const char* kTextTableFile = "\\spool\\Drivers\\w32x86\\2\\pelo.ini";

// The table of the translation file in the printer-driver folder; one that
// translates nothing when the file is missing, unreadable or holds no pair.
TextTable LoadTextTable(q455::MaintenancePlatform& platform);

// Called by the OS-specific load and unload hooks of the library.
void OnLibraryLoad() noexcept;
void OnLibraryUnload() noexcept;

// The table loaded with the library; an empty one before the load hook ran
// (a test linking the exports statically) or after the unload.
const TextTable& LibraryTextTable();

}  // namespace zeb
