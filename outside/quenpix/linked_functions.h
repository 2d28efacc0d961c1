// The scaling library's four functions by name, for a fake loader that
// offers the library linked into a test, fuzz target or benchmark, so a job
// binds them the way it binds the real library.
#pragma once

#include <map>
#include <string>

#include "outside/quenpix/quenpix.h"

namespace quenpix {

// Where a job looks for the library through the fake platform.
inline constexpr const char* kSystemPath = "C:\\WINDOWS\\system32\\Quenpix.dll";

inline std::map<std::string, void*> LinkedFunctions() {
  return {{"GetScaleSrcByDst", reinterpret_cast<void*>(&GetScaleSrcByDst)},
          {"ScalingGrayByBand", reinterpret_cast<void*>(&ScalingGrayByBand)},
          {"ScalingColorByBand", reinterpret_cast<void*>(&ScalingColorByBand)},
          {"ScalingGray", reinterpret_cast<void*>(&ScalingGray)}};
}

}  // namespace quenpix
