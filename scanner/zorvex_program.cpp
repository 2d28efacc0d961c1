#include "scanner/zorvex_program.h"

namespace q455::scanner {

int RunZorvexMfp(ScanPlatform& platform, const StringTable& strings, const CodePage& codePage,
                 const TwainFactory& makeTwain, Destinations& destinations, const std::string& programName) {
  bool alreadyExisted = false;
  // Held, not owned, for the life of the run: a second start sees the name.
  const std::unique_ptr<NamedMutex> instance = platform.locks.CreateMutexA(programName, alreadyExisted);
  if (alreadyExisted) return 0;
  CScanHostDialog host(platform, strings, codePage, makeTwain, destinations);
  return platform.windows.RunMainWindow(host);
}

}  // namespace q455::scanner
