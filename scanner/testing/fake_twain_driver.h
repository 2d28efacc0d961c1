// A TWAIN wrapper for tests: a batch of given pages, every call logged, and
// any call made to fail. Events are posted through `post`, as a data source
// posts them to its window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "outside/scanbridge/twain_driver.h"

namespace q455::scanner::testing {

// One page: its 1064-byte information block and bits.
struct FakePage {
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
};

// A page of `width` x `height` at `bitCount` bits per pixel and `dpi`, its
// bits a pattern that differs from page to page (`seed`).
FakePage MakeFakePage(int width, int height, int bitCount, int dpi, uint8_t seed);

struct FakeTwainScript {
  std::vector<std::string> sources = {"ZorvexScan-Q455MF V1.03"};
  std::string defaultSource = "ZorvexScan-Q455MF V1.03";
  std::vector<FakePage> pages;
  // Calls that answer 0, by name ("OpenDS"); "DoMemXfer.info" and
  // "DoMemXfer.bits" for the two kinds of transfer request. The number says
  // which call of that name fails, counted from 1; 0 fails every one.
  std::map<std::string, int> failing;
  // Posts the source's events to the main window.
  std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)> post;
  // Claims this many bytes for each page instead of its size (the bits are
  // never copied then): for the out-of-memory path.
  std::optional<uint32_t> claimedBytes;
  // Whether the source asks to be closed once a transfer is cancelled (a
  // source whose interface nobody works).
  bool closeOnCancel = true;
  // Whether the source asks to be closed as soon as an information request
  // finds no page left (as sources whose batch has ended do).
  bool closeWhenEmpty = false;
  // What GetCapImageType answers.
  int pixelType = 2;
};

// The private message the fake posts: wParam 1 transfer ready, 2 close.
inline constexpr uint32_t kFakeSourceMessage = 0x8455;

class FakeTwainDriver final : public CTwainDriver {
 public:
  // `log` outlives the driver (it is read after the program freed it).
  FakeTwainDriver(FakeTwainScript& script, std::vector<std::string>& log) : script_(script), log_(log) {}
  ~FakeTwainDriver() override { log_.push_back("~CTwainDriver"); }

  int LoadSM() override { return Call("LoadSM"); }
  int OpenSM(scanbridge::WindowHandle) override { return Call("OpenSM"); }
  int CloseSM(scanbridge::WindowHandle) override { return Call("CloseSM"); }
  int UnloadSM() override { return Call("UnloadSM"); }
  int GetAllDriverName(char* names, const char* match) override;
  int GetDefaultDriverName(char* name, const char* match) override;
  int OpenDS(const char* name) override;
  int EnableDS(int showUi, scanbridge::WindowHandle window) override;
  int DisableDS(int showUi, scanbridge::WindowHandle) override { return Call("DisableDS " + std::to_string(showUi)); }
  int CloseDS() override { return Call("CloseDS"); }
  int TwainFilter(scanbridge::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  int DoMemXfer(uint8_t* info, uint8_t* buffer, tagScanData* data) override;
  int CancelXfer() override;
  int GetCapImageType(int* pixelType) override;

  size_t nextPage = 0;

 private:
  // Logs `entry`; 0 when its name is failing.
  int Call(const std::string& entry, const std::string& failName = "");

  FakeTwainScript& script_;
  std::vector<std::string>& log_;
  bool closePosted_ = false;
  std::map<std::string, int> calls_;
};

}  // namespace q455::scanner::testing
