// The scan program's settings in the registry, and the data-source choice
// files, read by the rules the program has always used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace q455::scanner {

// Limits of the values, in characters: a longer value counts as missing.
inline constexpr size_t kPathLimit = 255;
inline constexpr size_t kDestinationIdLimit = 259;
inline constexpr size_t kUiCaptionLimit = 127;
inline constexpr size_t kProgramPathLimit = 259;
inline constexpr size_t kNeedOcrLimit = 259;
// The "DS" value of "source.dat" is read into a buffer of this many
// characters (and its terminator).
inline constexpr size_t kSourceChoiceLimit = 33;
// Source names are fields of 34 bytes.
inline constexpr size_t kSourceNameField = 34;

inline constexpr std::string_view kDefaultSourceName = "ZorvexScan-Q455MF V1.03";
inline constexpr std::string_view kSourceMatch = "ZorvexScan-Q455MF";

// The leading decimal digits of `text` as a 16-bit unsigned value (0 when
// it starts with none); longer numbers wrap, as 16-bit arithmetic does.
uint16_t DestinationNumber(std::string_view text);

// "DstID", "NeedOCR" and "Path" of the destination for one image.
struct DestinationSettings {
  std::string destinationId = "1";
  bool needOcr = false;
  std::string appPath;
};

// Reads the destination of the next image under `key`: numbers below 32
// read no subkey; a value that cannot be read gives "1", no OCR and no
// program.
DestinationSettings ReadDestinationSettings(Registry& registry, const std::string& key);

// The data source to open, from the bytes of "source.dat" (no value: the
// file is missing): key "DS" of section "Default", cut to the buffer, then
// without its last character; the default name when that leaves nothing.
std::string SourceToOpen(const std::optional<std::string>& sourceDat);

// The name to preselect in the selection dialog, from the first 34 bytes of
// "C:\windows\temp\file.dat" (no value: the file is missing).
std::string SourceToPreselect(const std::optional<std::string>& fileDat);

}  // namespace q455::scanner
