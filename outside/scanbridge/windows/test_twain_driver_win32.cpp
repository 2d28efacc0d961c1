// Scanbridge.dll for test builds on Windows: the CTwainDriver interface over
// one synthetic data source, "ZorvexScan-Q455MF V1.03", so that the scan
// program links and runs end to end without a scanner. Never installed: on
// a user's machine the vendor's library takes its place.
//
// The scan is configured by environment variables, read at EnableDS:
//   SCANBRIDGE_TEST_PAGES      pages in the batch, 0 to 1000 (default 1)
//   SCANBRIDGE_TEST_KIND       colour (24 bits, default), grey (8), lineart (1)
//                              or deep (48 bits)
//   SCANBRIDGE_TEST_HOLD_FILE  a file EnableDS creates and then waits for
//                              someone to delete (at most two minutes)
//                              before it reports the scan: a caller sees
//                              when the program runs and can act meanwhile
// A value that makes no sense fails EnableDS.
//
// Every page is kPageWidth x kPageHeight pixels at 200 dots per inch
// (7874 pixels per metre). With p the page number from 1, x the column and r
// the stored row (0 is the bottom row, the first in the bits), rows padded
// with zero bytes to a multiple of 4:
//   colour   blue (5x + 40p) mod 256, green (7r + 20p) mod 256,
//            red (x + r + 60p) mod 256
//   grey     (3x + 11r + 50p) mod 256, with a 256-entry grey colour table
//   lineart  bit ((x / 3 + r / 2 + p) mod 2), first pixel in the high bit,
//            with the colour table black, white
//   deep     each colour sample above as the high byte of a 16-bit
//            little-endian sample whose low byte is x mod 256
//
// After EnableDS the source posts kSourceMessage (wParam 1: transfer ready)
// to the window once. When a transfer request finds no page left, or the
// program cancels a transfer, it posts the close request (wParam 2), once.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/scanbridge/twain_driver.h"

namespace {

constexpr char kSourceName[] = "ZorvexScan-Q455MF V1.03";
constexpr UINT kSourceMessage = WM_APP + 0x455;
constexpr WPARAM kReady = 1;
constexpr WPARAM kClose = 2;
constexpr int32_t kPageWidth = 45;
constexpr int32_t kPageHeight = 31;
constexpr int32_t kPelsPerMetre = 7874;
constexpr int kMaxPages = 1000;
constexpr DWORD kHoldLimitMs = 120000;

enum class Kind { kColour, kGrey, kLineart, kDeep };

int BitCount(Kind kind) {
  switch (kind) {
    case Kind::kGrey:
      return 8;
    case Kind::kLineart:
      return 1;
    case Kind::kDeep:
      return 48;
    default:
      return 24;
  }
}

size_t Stride(Kind kind) { return (static_cast<size_t>(kPageWidth) * BitCount(kind) + 31) / 32 * 4; }

void Put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

bool Matches(const char* match) {
  return match == nullptr || std::strncmp(kSourceName, match, std::strlen(match)) == 0;
}

// Creates `path`, then waits until it is gone.
bool Hold(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  for (DWORD waited = 0; waited < kHoldLimitMs; waited += 50) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace

struct CTwainDriver::Impl {
  bool managerLoaded = false;
  bool managerOpen = false;
  bool sourceOpen = false;
  bool enabled = false;
  HWND window = nullptr;
  // Tells this source's messages from others that use the same number.
  LPARAM cookie = 0;
  Kind kind = Kind::kColour;
  int pages = 1;
  int pagesDone = 0;
  bool closePosted = false;

  void PostClose() {
    if (closePosted || !enabled) return;
    closePosted = true;
    PostMessageA(window, kSourceMessage, kClose, cookie);
  }
};

CTwainDriver::CTwainDriver() : impl_(new Impl) {}
CTwainDriver::~CTwainDriver() { delete impl_; }

int CTwainDriver::LoadSM() {
  impl_->managerLoaded = true;
  return 1;
}
int CTwainDriver::OpenSM(scanbridge::WindowHandle) {
  impl_->managerOpen = impl_->managerLoaded;
  return impl_->managerOpen ? 1 : 0;
}
int CTwainDriver::CloseSM(scanbridge::WindowHandle) {
  impl_->managerOpen = false;
  return 1;
}
int CTwainDriver::UnloadSM() {
  impl_->managerLoaded = false;
  return 1;
}

int CTwainDriver::GetAllDriverName(char* names, const char* match) {
  if (names == nullptr || !impl_->managerOpen) return 0;
  std::memset(names, 0, scanbridge::kSourceNameSize * 2);
  if (!Matches(match)) return 0;
  std::memcpy(names, kSourceName, sizeof kSourceName);
  return 1;
}

int CTwainDriver::GetDefaultDriverName(char* name, const char* match) {
  if (name == nullptr || !impl_->managerOpen || !Matches(match)) return 0;
  std::memset(name, 0, scanbridge::kSourceNameSize);
  std::memcpy(name, kSourceName, sizeof kSourceName);
  return 1;
}

int CTwainDriver::OpenDS(const char* name) {
  impl_->sourceOpen = impl_->managerOpen && name != nullptr && std::strcmp(name, kSourceName) == 0;
  return impl_->sourceOpen ? 1 : 0;
}

int CTwainDriver::EnableDS(int, scanbridge::WindowHandle window) {
  if (!impl_->sourceOpen) return 0;
  const std::string pages = Environment("SCANBRIDGE_TEST_PAGES");
  if (!pages.empty()) {
    char* end = nullptr;
    const long n = std::strtol(pages.c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n > kMaxPages) return 0;
    impl_->pages = static_cast<int>(n);
  }
  const std::string kind = Environment("SCANBRIDGE_TEST_KIND");
  if (kind.empty() || kind == "colour") {
    impl_->kind = Kind::kColour;
  } else if (kind == "grey") {
    impl_->kind = Kind::kGrey;
  } else if (kind == "lineart") {
    impl_->kind = Kind::kLineart;
  } else if (kind == "deep") {
    impl_->kind = Kind::kDeep;
  } else {
    return 0;
  }
  const std::string hold = Environment("SCANBRIDGE_TEST_HOLD_FILE");
  if (!hold.empty() && !Hold(hold)) return 0;

  impl_->window = reinterpret_cast<HWND>(window);
  impl_->cookie = static_cast<LPARAM>(GetTickCount() | 1);
  impl_->pagesDone = 0;
  impl_->closePosted = false;
  if (!PostMessageA(impl_->window, kSourceMessage, kReady, impl_->cookie)) return 0;
  impl_->enabled = true;
  return 1;
}

int CTwainDriver::DisableDS(int, scanbridge::WindowHandle) {
  impl_->enabled = false;
  return 1;
}

int CTwainDriver::CloseDS() {
  impl_->enabled = false;
  impl_->sourceOpen = false;
  return 1;
}

int CTwainDriver::TwainFilter(scanbridge::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!impl_->enabled || message != kSourceMessage || reinterpret_cast<HWND>(window) != impl_->window ||
      lParam != impl_->cookie) {
    return scanbridge::kNotSourceEvent;
  }
  if (wParam == kReady) return scanbridge::kTransferReady;
  if (wParam == kClose) return scanbridge::kCloseRequest;
  return scanbridge::kNotSourceEvent;
}

int CTwainDriver::DoMemXfer(uint8_t* info, uint8_t* buffer, tagScanData* data) {
  if (info == nullptr || data == nullptr || !impl_->enabled) return 0;
  if (impl_->pagesDone >= impl_->pages) {
    impl_->PostClose();
    return 0;
  }
  const Kind kind = impl_->kind;
  const int bits = BitCount(kind);
  const size_t stride = Stride(kind);
  const uint32_t imageBytes = static_cast<uint32_t>(stride * kPageHeight);
  if (buffer == nullptr) {
    std::memset(info, 0, scanbridge::kBitmapInfoSize);
    const uint32_t colours = bits == 8 ? 256 : bits == 1 ? 2 : 0;
    Put32(info, 40);
    Put32(info + 4, kPageWidth);
    Put32(info + 8, kPageHeight);
    Put16(info + 12, 1);
    Put16(info + 14, static_cast<uint32_t>(bits));
    Put32(info + 20, imageBytes);
    Put32(info + 24, kPelsPerMetre);
    Put32(info + 28, kPelsPerMetre);
    Put32(info + 32, colours);
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t level = bits == 1 ? static_cast<uint8_t>(i * 255) : static_cast<uint8_t>(i);
      uint8_t* entry = info + 40 + 4 * i;
      entry[0] = entry[1] = entry[2] = level;
    }
    *data = tagScanData{imageBytes, static_cast<uint32_t>(kPageWidth), static_cast<uint32_t>(kPageHeight),
                        static_cast<uint32_t>(stride)};
    return 1;
  }
  if (data->imageBytes < imageBytes) return 0;

  const int p = impl_->pagesDone + 1;
  std::memset(buffer, 0, imageBytes);
  for (int32_t r = 0; r < kPageHeight; ++r) {
    uint8_t* row = buffer + static_cast<size_t>(r) * stride;
    for (int32_t x = 0; x < kPageWidth; ++x) {
      const uint8_t blue = static_cast<uint8_t>(5 * x + 40 * p);
      const uint8_t green = static_cast<uint8_t>(7 * r + 20 * p);
      const uint8_t red = static_cast<uint8_t>(x + r + 60 * p);
      switch (kind) {
        case Kind::kColour:
          row[3 * x] = blue;
          row[3 * x + 1] = green;
          row[3 * x + 2] = red;
          break;
        case Kind::kGrey:
          row[x] = static_cast<uint8_t>(3 * x + 11 * r + 50 * p);
          break;
        case Kind::kLineart:
          if ((x / 3 + r / 2 + p) % 2 != 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          break;
        case Kind::kDeep: {
          const uint8_t samples[3] = {blue, green, red};
          for (int c = 0; c < 3; ++c) {
            row[6 * x + 2 * c] = static_cast<uint8_t>(x);
            row[6 * x + 2 * c + 1] = samples[c];
          }
          break;
        }
      }
    }
  }
  ++impl_->pagesDone;
  return 1;
}

int CTwainDriver::CancelXfer() {
  impl_->PostClose();
  return 1;
}

int CTwainDriver::GetCapImageType(int* pixelType) {
  if (pixelType == nullptr) return 0;
  *pixelType = impl_->kind == Kind::kGrey      ? scanbridge::kPixelTypeGray
               : impl_->kind == Kind::kLineart ? scanbridge::kPixelTypeBw
                                               : scanbridge::kPixelTypeRgb;
  return 1;
}
