// One call of the monitor library against the state folder: read the state,
// act on it, store it when it changed, log what happened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "outside/pelomon/printer_state.h"

namespace pelomon {

inline constexpr const char* kStateFileName = "state.txt";
inline constexpr const char* kLogFileName = "pelomon.log";

// What a call answers: its result, and what the log shows after it
// (" left=3 right=1"; empty when there is nothing but the result).
struct Answer {
  int32_t result = 0;
  std::string detail;
};

using Action = std::function<Answer(PrinterState&)>;

// The folder that holds state.txt and pelomon.log (an OS-specific file).
std::filesystem::path StateFolder();

// Runs `action` on the state read from `folder` and appends to the log
// "<call> -> result=<n><detail>", preceded by an "error: " line for a state
// file that is missing, malformed or unreadable (the action then sees the
// default state) and followed by one when the state cannot be stored.
//
// A changed state replaces the file through a temporary file and a rename,
// so a reader sees the old or the new file, never a part. A malformed file is
// never overwritten (it holds someone's edits): a change made on the default
// state in its place is dropped, and a call whose state could not be stored
// answers 0. Never throws.
int32_t RunCall(const std::filesystem::path& folder, const std::string& call, const Action& action);

}  // namespace pelomon
