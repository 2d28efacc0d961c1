#include "outside/pelomon/monitor.h"

#include <fstream>
#include <optional>
#include <system_error>

namespace pelomon {

namespace fs = std::filesystem;

namespace {

struct LoadedState {
  PrinterState state;
  bool mayStore = true;  // false: the file on disk must stay as it is
  std::string error;     // for the log; empty when the file was read
};

LoadedState Load(const fs::path& path) {
  LoadedState loaded;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    loaded.error = "state file " + path.string() + " is missing; using the default state";
    return loaded;
  }
  // Only a regular file is read: a folder or a device in its place would
  // otherwise be read (or waited on) without end.
  if (ec || status.type() != fs::file_type::regular) {
    loaded.mayStore = false;
    loaded.error = "state file " + path.string() + " is not a readable file; using the default state";
    return loaded;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(kStateFileLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad() || !in.is_open()) {
    loaded.mayStore = false;
    loaded.error = "state file " + path.string() + " cannot be read; using the default state";
    return loaded;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  ParsedState parsed = ParseState(text);
  if (!parsed.state) {
    loaded.mayStore = false;
    loaded.error = "state file " + path.string() + " is malformed, " + parsed.error +
                   "; using the default state, the file is left as it is";
    return loaded;
  }
  loaded.state = *parsed.state;
  return loaded;
}

// Empty on success, else why the state was not stored.
std::string Store(const fs::path& folder, const PrinterState& state) {
  std::error_code ec;
  const fs::path path = folder / kStateFileName;
  fs::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const std::string text = FormatState(state);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      return "cannot write " + temporary.string();
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove(temporary, ec);
    return "cannot replace " + path.string() + ": " + why;
  }
  return {};
}

void AppendLog(const fs::path& folder, const std::string& lines) {
  std::ofstream log(folder / kLogFileName, std::ios::binary | std::ios::app);
  log.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

}  // namespace

int32_t RunCall(const fs::path& folder, const std::string& call, const Action& action) {
  try {
    std::error_code ec;
    fs::create_directories(folder, ec);  // a failure shows when storing
    LoadedState loaded = Load(folder / kStateFileName);
    std::string log;
    if (!loaded.error.empty()) log += "error: " + loaded.error + "\n";

    PrinterState state = loaded.state;
    Answer answer = action(state);
    std::string storeError;
    if (state != loaded.state) {
      storeError = loaded.mayStore ? Store(folder, state) : "the state file is not replaced";
      if (!storeError.empty()) answer.result = 0;
    }
    log += call + " -> result=" + std::to_string(answer.result) + answer.detail + "\n";
    if (!storeError.empty()) log += "error: state not stored: " + storeError + "\n";
    AppendLog(folder, log);
    return answer.result;
  } catch (...) {
    // Out of memory or a failing stream: no exception leaves the library.
    return 0;
  }
}

}  // namespace pelomon
