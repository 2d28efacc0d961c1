// In-memory facilities for the maintenance library's tests: files, the help
// viewer, and one bundle with the headless dialog host as dialogs and
// message boxes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "platform/file_reader.h"
#include "platform/headless_dialog_host.h"
#include "platform/help_viewer.h"
#include "platform/maintenance_platform.h"
#include "platform/module_resources.h"

namespace q455::fakes {

class FakeFileReader final : public FileReader {
 public:
  std::map<std::string, std::string> files;  // by path as asked for
  std::vector<std::string> requested;

  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    requested.push_back(path);
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second.substr(0, limit);
  }

  // Library files come from the same map; their paths are kept apart.
  std::vector<std::string> libraryRequested;

  std::optional<std::string> ReadLibraryFile(const std::string& path, size_t limit) override {
    libraryRequested.push_back(path);
    auto it = files.find(path);
    if (it == files.end() || it->second.size() > limit) return std::nullopt;
    return it->second;
  }
};

struct HelpCall {
  std::string file;
  uint32_t command = 0;
  uintptr_t data = 0;

  friend bool operator==(const HelpCall&, const HelpCall&) = default;
};

class FakeHelpViewer final : public HelpViewer {
 public:
  std::vector<HelpCall> calls;

  bool HtmlHelpA(const std::string& file, uint32_t command, uintptr_t data) override {
    calls.push_back({file, command, data});
    return true;
  }
};

class FakeModuleResources final : public ModuleResources {
 public:
  std::map<int, std::string> bitmaps;  // packed DIBs by id

  std::optional<std::string> LoadBitmapResource(int id) override {
    auto it = bitmaps.find(id);
    if (it == bitmaps.end()) return std::nullopt;
    return it->second;
  }
};

// A maintenance platform of fakes whose dialogs run headless from `script`;
// what the host wrote for a person is in `errors`.
struct FakeMaintenancePlatform {
  explicit FakeMaintenancePlatform(DialogScript script = {}) : dialogs(std::move(script), errors) {}

  std::ostringstream errors;
  FakeLibraryLoader loader;
  FakeSystemFolders folders;
  HeadlessDialogHost dialogs;
  FakeHelpViewer help;
  FakeFileReader files;
  FakeModuleResources resources;
  MaintenancePlatform platform{loader, folders, dialogs, dialogs, help, files, resources};
};

}  // namespace q455::fakes
