// Online help topics and the printer connection query.
#pragma once

#include <cstdint>
#include <optional>

#include "maintenance/maintenance_context.h"

namespace zeb {

// The help topic of a selector: 1, 2, 3 give contexts 16, 17, 18; any other
// selector has none.
std::optional<uint32_t> HelpContextOf(uintptr_t selector);

// Opens the topic of `selector` in the help file `helpFile` (null opens
// nothing). Always 1: a viewer that cannot be reached, a missing file or a
// missing topic is not reported.
int32_t OnLineHelp(const MaintenanceContext& context, const char* helpFile, uintptr_t selector);

// Writes 1 to the 16-bit `connected` when the printer answers that it is
// connected, else 0, and returns 1. Returns 0 with `connected` untouched
// when the monitor library cannot be used (the user was told) or the
// pointer is null.
int32_t QureyConnect(const MaintenanceContext& context, MonitorArgs args, uint8_t* connected);

}  // namespace zeb
