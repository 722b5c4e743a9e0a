// Shared by the benchmarks of the settings and print sheets: Qt on its
// offscreen platform with the print and settings hooks, and a stopwatch.
#pragma once

#include <stdlib.h>

#include <chrono>

#include "platform/user/user.h"
#include "vorlan/print/print.h"
#include "vorlan/settings/embedded_settings.h"

namespace vorlan_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Starts Qt offscreen (unless the caller chose a platform) with the hooks
// the sheets need.
inline void StartOffscreenSheets() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InstallPrintHooks();
  InstallSettingsHooks();
  CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);  // starts Qt
}

}  // namespace vorlan_bench
