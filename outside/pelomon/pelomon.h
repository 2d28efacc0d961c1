// pelomon: the printer monitor library the maintenance library loads at run
// time. This stand-in simulates the printer: its state lives in a text file
// that a person or a test edits, and every call is logged beside it.
//
// Files: <root>/pelomon/state.txt and <root>/pelomon/pelomon.log. On the host
// <root> is $Q455_ROOT, else the root the build prepared; on Windows it is
// the folder two levels above the DLL's own (C:\ for
// C:\windows\system32\pelomon.dll). See printer_state.h for the keys; a
// missing state file means the default printer (connected, alignment page
// prints, all five alignment values 0, colour cartridge left, black right,
// nothing changed, counters 0).
//
// Each call reads the state, acts, replaces the file when the state changed
// and appends one line to the log: the function, monArg1 and monArg2 in
// decimal, its other arguments, "-> result=<n>" and what it wrote. A missing
// or malformed file adds an "error: " line and the call runs on the default
// state (a malformed file is never overwritten). A null pointer makes a call
// answer 0 without touching anything.
//
// A cartridge change, simulated: set left_changed and/or right_changed to 1
// (and the new kind in left_kind/right_kind) in the state file while the
// caller's wizard runs. MonCheckCartChange reports 2 for a changed holder and
// 0 for the other; MonInstallCartEnd clears both flags.
#pragma once

#include <cstdint>

// Q455_STDCALL and Q455_EXPORT come from the build: stdcall and the module
// definition file on 32-bit Windows, the default convention and default
// visibility on the host.

extern "C" {

// Prints the alignment page: 1 when connected and alignment_page_prints is
// 1, else 0 (the caller then skips its dialog).
Q455_EXPORT int32_t Q455_STDCALL MonDoAlignment(uintptr_t monArg1, uintptr_t monArg2);

// Writes the five alignment values A, B, C, D, H into values[0..4]. 1.
Q455_EXPORT int32_t Q455_STDCALL MonQueryAlignment(uintptr_t monArg1, uintptr_t monArg2, uint8_t* values);

// Stores values[0..4] as A, B, C, D, H. 1 when stored.
Q455_EXPORT int32_t Q455_STDCALL MonSetAlignment(uintptr_t monArg1, uintptr_t monArg2, const uint8_t* values);

// Enter and leave cartridge-change mode; leaving clears both changed flags.
// 1 when stored.
Q455_EXPORT int32_t Q455_STDCALL MonInstallCartStart(uintptr_t monArg1, uintptr_t monArg2);
Q455_EXPORT int32_t Q455_STDCALL MonInstallCartEnd(uintptr_t monArg1, uintptr_t monArg2);

// Writes the kind in each holder (left: 3 colour, 5 colour high capacity;
// right: 1 black, 4 black high capacity, 2 photo; 0 empty). 1.
Q455_EXPORT int32_t Q455_STDCALL MonQueryCartridgeId(uintptr_t monArg1, uintptr_t monArg2, uint8_t* left,
                                                     uint8_t* right);

// Writes per holder 2 when its cartridge was changed, else 0. 1.
Q455_EXPORT int32_t Q455_STDCALL MonCheckCartChange(uintptr_t monArg1, uintptr_t monArg2, uint8_t* left,
                                                    uint8_t* right);

// Clears the ink counter of each holder whose byte is a kind of that holder;
// 0 leaves the holder alone, and so does (with a note in the log) a kind of
// the other holder or an unknown value. Reads the bytes only. 1 when stored.
Q455_EXPORT int32_t Q455_STDCALL MonSetDotCountClear(uintptr_t monArg1, uintptr_t monArg2, uint8_t* left,
                                                     uint8_t* right);

// 1 when connected, else 0.
Q455_EXPORT int32_t Q455_STDCALL MonCheckUsbConnect(uintptr_t monArg1, uintptr_t monArg2);

}  // extern "C"
