/*
 * Plays a scanning session from a script instead of a device. Calls that go through Call are
 * logged, counted and can be told to fail; TwainFilter does not go through it. EnableDS posts the
 * first event, TwainFilter turns its number into a transfer or close answer, and DoMemXfer hands
 * over a page in two requests, information before bits. nextPage holds the place in the batch, and
 * closePosted_ remembers until the next EnableDS that a cancel or an empty request has settled the
 * close.
 */
#include "scanner/testing/fake_twain_driver.h"

#include <algorithm>
#include <cstring>

namespace q455::scanner::testing {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Rows are padded to a multiple of 4 bytes: 1700 pixels at 1 bit give (1700 + 31) / 32 = 54 words,
// or 216 bytes. The resolution is rounded to whole pixels per metre, so 300 dpi becomes 11811. The
// part of info after the 40-byte header stays zero.
FakePage MakeFakePage(int width, int height, int bitCount, int dpi, uint8_t seed) {
  FakePage page;
  page.info.assign(scanbridge::kBitmapInfoSize, 0);
  const uint32_t stride = ((static_cast<uint32_t>(width) * bitCount + 31) / 32) * 4;
  const uint32_t size = stride * static_cast<uint32_t>(height);
  const uint32_t pelsPerMeter = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
  Put32(page.info, 0, 40);
  Put32(page.info, 4, static_cast<uint32_t>(width));
  Put32(page.info, 8, static_cast<uint32_t>(height));
  Put16(page.info, 12, 1);
  Put16(page.info, 14, static_cast<uint32_t>(bitCount));
  Put32(page.info, 20, size);
  Put32(page.info, 24, pelsPerMeter);
  Put32(page.info, 28, pelsPerMeter);
  page.bits.resize(size);
  for (uint32_t i = 0; i < size; ++i) page.bits[i] = static_cast<uint8_t>(i * 7 + seed * 31);
  return page;
}

// Counts under the entry's text up to the first space unless failName is given. With "OpenDS" set
// to 2 in failing, the first call answers 1, the second 0 and the third 1 again.
int FakeTwainDriver::Call(const std::string& entry, const std::string& failName) {
  log_.push_back(entry);
  const std::string name = failName.empty() ? entry.substr(0, entry.find(' ')) : failName;
  const int call = ++calls_[name];
  auto it = script_.failing.find(name);
  if (it == script_.failing.end()) return 1;
  return it->second == 0 || it->second == call ? 0 : 1;
}

int FakeTwainDriver::GetAllDriverName(char* names, const char* match) {
  if (!Call(std::string("GetAllDriverName ") + match)) return 0;
  std::memset(names, 0, scanbridge::kSourceNameSize * scanbridge::kMaxSources);
  size_t n = 0;
  for (const std::string& source : script_.sources) {
    if (n == scanbridge::kMaxSources) break;
    if (source.compare(0, std::strlen(match), match) != 0) continue;
    // At most one byte less than the slot is copied, so a zero from the memset still ends a long
    // name.
    std::memcpy(names + n * scanbridge::kSourceNameSize, source.data(),
                std::min(source.size(), scanbridge::kSourceNameSize - 1));
    ++n;
  }
  return n > 0;
}

int FakeTwainDriver::GetDefaultDriverName(char* name, const char* match) {
  if (!Call(std::string("GetDefaultDriverName ") + match)) return 0;
  std::memset(name, 0, scanbridge::kSourceNameSize);
  std::memcpy(name, script_.defaultSource.data(), std::min(script_.defaultSource.size(), scanbridge::kSourceNameSize - 1));
  return 1;
}

int FakeTwainDriver::OpenDS(const char* name) { return Call(std::string("OpenDS ") + name); }

int FakeTwainDriver::EnableDS(int showUi, scanbridge::WindowHandle) {
  if (!Call("EnableDS " + std::to_string(showUi))) return 0;
  closePosted_ = false;
  // nextPage is not set back, so enabling again goes on with the pages that are left.
  if (script_.post) script_.post(kFakeSourceMessage, script_.pages.size() > nextPage ? 1 : 2, 0);
  return 1;
}

int FakeTwainDriver::TwainFilter(scanbridge::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message != kFakeSourceMessage) return scanbridge::kNotSourceEvent;
  return wParam == 1 ? scanbridge::kTransferReady : scanbridge::kCloseRequest;
}

int FakeTwainDriver::DoMemXfer(uint8_t* info, uint8_t* buffer, tagScanData* data) {
  const bool infoRequest = buffer == nullptr;
  if (!Call(infoRequest ? "DoMemXfer info" : "DoMemXfer bits", infoRequest ? "DoMemXfer.info" : "DoMemXfer.bits")) {
    return 0;
  }
  // A scripted failure has already returned, so it neither uses up a page nor posts a close.
  if (nextPage >= script_.pages.size()) {
    if (script_.closeWhenEmpty && !closePosted_ && script_.post) script_.post(kFakeSourceMessage, 2, 0);
    closePosted_ = closePosted_ || script_.closeWhenEmpty;
    return 0;
  }
  const FakePage& page = script_.pages[nextPage];
  if (infoRequest) {
    std::memcpy(info, page.info.data(), scanbridge::kBitmapInfoSize);
    data->imageBytes = script_.claimedBytes.value_or(static_cast<uint32_t>(page.bits.size()));
    return 1;
  }
  // Copies the page's own size, whatever claimedBytes told the caller, so the buffer must hold
  // that much.
  std::memcpy(buffer, page.bits.data(), page.bits.size());
  ++nextPage;
  return 1;
}

int FakeTwainDriver::CancelXfer() {
  const int result = Call("CancelXfer");
  // The batch is over: the source asks to be closed, once.
  if (script_.closeOnCancel && !closePosted_ && script_.post) script_.post(kFakeSourceMessage, 2, 0);
  // Set even with closeOnCancel off: an empty request after a cancel then posts no close either.
  closePosted_ = true;
  return result;
}

int FakeTwainDriver::GetCapImageType(int* pixelType) {
  if (!Call("GetCapImageType")) return 0;
  *pixelType = script_.pixelType;
  return 1;
}

}  // namespace q455::scanner::testing
