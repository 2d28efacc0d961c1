#include "maintenance/maintenance_library.h"

#include <optional>
#include <string>

#include "maintenance/system_folder.h"

namespace zeb {
namespace {

// Written only while the library loads and unloads; the exports only read
// it. A plain pointer: the unload hook may run after the library's static
// objects are gone, so the table must not be one of them.
TextTable* g_table = nullptr;

}  // namespace

TextTable LoadTextTable(q455::MaintenancePlatform& platform) {
  const std::optional<std::string> system = SystemFolder(platform.folders);
  if (!system) return TextTable();
  const std::optional<std::string> text = platform.files.ReadFileStart(*system + kTextTableFile, kTextFileLimit);
  if (!text) return TextTable();
  return TextTable::FromFileText(*text);
}

void OnLibraryLoad() noexcept {
  try {
    g_table = new TextTable(LoadTextTable(q455::DefaultMaintenancePlatform()));
  } catch (...) {
    // Without memory for the table the library works in English.
    g_table = nullptr;
  }
}

void OnLibraryUnload() noexcept {
  delete g_table;
  g_table = nullptr;
}

const TextTable& LibraryTextTable() {
  static const TextTable empty;
  return g_table ? *g_table : empty;
}

}  // namespace zeb
