// The exported entry points of the maintenance library.
//
// Every entry point takes ten arguments and ignores those it does not use;
// they use the stdcall convention on 32-bit Windows and return 1, or 0 when
// the printer monitor library cannot be used (the user has been told).
// Whether the user confirmed or cancelled a dialog shows only in the last
// word of the result block, which is written on confirmation.
#pragma once

#include <cstdint>

#define ZEBADV32_ARGS                                                                                             \
  uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6, uintptr_t a7, uintptr_t a8, \
      uintptr_t a9, uintptr_t a10

extern "C" {
// a1: the 14-byte colour settings (six signed words -50..50: red, green,
// blue, brightness, contrast, saturation; then confirmed).
Q455_EXPORT int32_t Q455_STDCALL DebugEgg(ZEBADV32_ARGS);
// a1: the 6-byte paper size request (width, length in mm, confirmed).
Q455_EXPORT int32_t Q455_STDCALL DoCustSize(ZEBADV32_ARGS);
// a1, a2: passed on to the monitor library; a3: the 8-byte result block
// (words: left kind, right kind, 20, outcome 0 / 1 / 100).
Q455_EXPORT int32_t Q455_STDCALL DoInstallCartridge(ZEBADV32_ARGS);
// a1, a2: passed on to the monitor library; a3: the 12-byte result block
// (words A, B, D, C, H, confirmed). DoAlign6 writes only A, B and confirmed.
Q455_EXPORT int32_t Q455_STDCALL DoAlign6(ZEBADV32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL DoAlign(ZEBADV32_ARGS);
// a2: the help file's path; a4: the topic selector (1, 2 or 3).
Q455_EXPORT int32_t Q455_STDCALL OnLineHelp(ZEBADV32_ARGS);
// a1, a2: passed on to the monitor library; a3: a 16-bit word set to 1 when
// the printer is connected, else 0.
Q455_EXPORT int32_t Q455_STDCALL QureyConnect(ZEBADV32_ARGS);
// No arguments used: shows the versions of the driver's files.
Q455_EXPORT int32_t Q455_STDCALL ShowVersion(ZEBADV32_ARGS);
}
