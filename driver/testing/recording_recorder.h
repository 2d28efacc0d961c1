// A stand-in for Pelo32's entry points that records every call a
// DocumentPrinter makes, with the blocks it points to decoded, so tests see
// exactly what a driver hands the recorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/recorder_entry_points.h"
#include "recorder/job_settings.h"

namespace q455::driver::testing {

struct RecordedCall {
  std::string name;  // "StartDoc32", "OnePageDump32", "EndDoc32", "DIBitsToDevice32", "StretchDIB32"
  // StartDoc32: the settings block and the document name.
  pelo::JobSettings settings;
  std::string documentName;
  // DIBitsToDevice32: x, y, clip (left, top, right, bottom).
  // StretchDIB32: dest (x, y, w, h), source (x, y, w, h), clip.
  int16_t x = 0, y = 0;
  int16_t dest[4] = {}, source[4] = {}, clip[4] = {};
  uint32_t rop = 0;
  // The DIB: its header values, colour table and bits as passed.
  int32_t dibWidth = 0, dibHeight = 0;
  uint16_t dibBitCount = 0;
  std::vector<uint8_t> colourTable;  // 4 bytes per entry
  std::vector<uint8_t> bits;         // bottom row first, rows padded to 4 bytes
};

// The one log of the process (entry points are plain functions).
class RecordingRecorder {
 public:
  // Clears the log and sets what the next calls answer.
  static void Reset();
  static std::vector<RecordedCall>& Calls();
  static int32_t startDocResult;  // 1 printer opened, 0 not
  static int32_t endDocResult;
  static int32_t pageResult;  // OnePageDump32's answer
  static int32_t drawResult;
  static RecorderEntryPoints EntryPoints();
};

}  // namespace q455::driver::testing
