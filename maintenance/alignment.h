// Cartridge alignment: the printer prints its alignment page, the user
// types the numbers picked from it, and they go back to the printer.
#pragma once

#include <cstdint>

#include "maintenance/maintenance_context.h"

namespace zeb {

// The caller's result block: six 16-bit words, written only on OK.
inline constexpr size_t kAlignResultSize = 12;
inline constexpr size_t kAlignResultA = 0;
inline constexpr size_t kAlignResultB = 2;
inline constexpr size_t kAlignResultD = 4;  // D before C, as callers read it
inline constexpr size_t kAlignResultC = 6;
inline constexpr size_t kAlignResultH = 8;
inline constexpr size_t kAlignResultConfirmed = 10;

// All five values. 1 when the monitor library was reached (confirmed,
// cancelled, or no dialog because the alignment page was not printed);
// 0 when it could not be used (the user was told) or the block is null.
int32_t DoAlign(const MaintenanceContext& context, MonitorArgs args, uint8_t* result);

// A and B only; C, D and H go back to the printer as read (limited).
// Shows its dialog whatever printing the page answered.
int32_t DoAlign6(const MaintenanceContext& context, MonitorArgs args, uint8_t* result);

}  // namespace zeb
