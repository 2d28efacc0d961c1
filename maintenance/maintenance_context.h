// What every export of the maintenance library works with: the OS
// facilities and the translation table loaded with the library.
#pragma once

#include "maintenance/monitor_binding.h"
#include "maintenance/text_table.h"
#include "platform/maintenance_platform.h"

namespace zeb {

struct MaintenanceContext {
  q455::MaintenancePlatform& platform;
  const TextTable& texts;

  MonitorHost Monitors() const { return {platform.loader, platform.folders, platform.messages, texts}; }
};

}  // namespace zeb
