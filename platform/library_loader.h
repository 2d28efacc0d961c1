// Port: run-time loading of outside libraries (LoadLibraryA, GetProcAddress,
// FreeLibrary). Paths are given in the Windows form the callers build; the
// adapter maps them onto its OS.
#pragma once

#include <memory>
#include <string>

namespace q455 {

// A loaded library; destroying it frees the library (FreeLibrary), after
// which no address it returned may be used.
class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  // Address of an exported function, or null when the library lacks it.
  virtual void* GetProcAddress(const std::string& name) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Null when the library is missing or cannot be loaded.
  virtual std::unique_ptr<LoadedLibrary> LoadLibraryA(const std::string& path) = 0;
};

}  // namespace q455
