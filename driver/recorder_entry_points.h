// The Pelo32 entry points a driver calls, as a table: the library's own
// exports in the programs, a recording stand-in in tests.
#pragma once

#include <cstdint>

#include "recorder/pelo32.h"

namespace q455::driver {

using RecorderCall = int32_t(Q455_STDCALL*)(PELO32_ARGS);
using RecorderEndCall = int32_t(Q455_CDECL*)(PELO32_ARGS);

struct RecorderEntryPoints {
  RecorderCall startDoc = nullptr;
  RecorderCall onePageDump = nullptr;
  RecorderEndCall endDoc = nullptr;
  RecorderCall dibitsToDevice = nullptr;
  RecorderCall stretchDib = nullptr;
};

// The exports of the Pelo32 this program is linked with.
RecorderEntryPoints LinkedPelo32();

}  // namespace q455::driver
