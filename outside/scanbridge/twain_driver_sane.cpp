// CTwainDriver on SANE, for the host. The "source manager" is libsane
// (sane_init at LoadSM, sane_exit at UnloadSM); the data sources are the
// products of the product table (source_table.cpp), each a SANE device with
// option settings.
//
// A data source has no user interface on the host: EnableDS starts a batch
// at once, as the source's own Scan button would, and posts one
// transfer-ready event. The program then pulls the batch's pages with
// DoMemXfer until the information request fails. A feeder batch (the
// device's "source" option names a feeder or ADF) runs until SANE reports
// an empty feeder or the page limit is reached; any other batch is one page.
// When the batch has ended (no page left, a failed scan, or CancelXfer) the
// source posts the close request once, since nobody can press Scan again.
#include "outside/scanbridge/twain_driver_sane.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "outside/scanbridge/dib_image.h"
#include "outside/scanbridge/source_table.h"
#include "outside/scanbridge/twain_driver.h"
#include "platform/posix/host_root_posix.h"
#include "platform/window_messages.h"

namespace scanbridge {
namespace {

// A product table larger than this is no table.
constexpr uint64_t kMaxTableBytes = 1 << 20;
// More than three frames never make one page.
constexpr int kMaxFrames = 3;

constexpr uintptr_t kEventReady = 1;
constexpr uintptr_t kEventClose = 2;

// State shared by all drivers of the process. The mutex guards each field here, and LoadSM and
// UnloadSM also hold it across sane_init and sane_exit, so one driver cannot shut SANE down while
// another is starting it.
struct ProcessState {
  std::mutex mutex;
  int saneUsers = 0;  // drivers between LoadSM and UnloadSM
  std::optional<std::string> device;
  std::optional<int> pageLimit;
  std::string lastError;
};

// The object is never deleted, so a driver with static lifetime can still reach the mutex and the
// user count when its destructor runs UnloadSM at program exit.
ProcessState& Process() {
  static ProcessState* state = new ProcessState;  // outlives every driver
  return *state;
}

// Records the reason and returns 0, so a failing call can end with "return Fail(...)". It takes
// the process mutex, which is not recursive: a caller that already holds the lock must set
// lastError itself, as LoadSM does.
int Fail(const std::string& text) {
  ProcessState& process = Process();
  std::lock_guard lock(process.mutex);
  process.lastError = text;
  return 0;
}

// Each driver object takes its own number and sends it as lParam with its events. Two drivers that
// share a window can so tell their messages apart, and one left over from a destroyed driver
// matches no later one.
std::atomic<intptr_t> nextCookie{0x5ca0001};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can have.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Status(SANE_Status status) { return sane_strstatus(status); }

// The index and descriptor of the option named `name`, or -1.
int FindOption(SANE_Handle handle, std::string_view name, const SANE_Option_Descriptor** found) {
  // In SANE, option 0 holds the number of options, itself included, so the named ones run from 1
  // to count - 1. Callers search again for each access instead of keeping an index or descriptor,
  // because setting one option may change the others.
  SANE_Int count = 0;
  if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(handle, i);
    if (descriptor != nullptr && descriptor->name != nullptr && name == descriptor->name) {
      *found = descriptor;
      return i;
    }
  }
  return -1;
}

// Accepts the four usual word pairs in any letter case. *value is left untouched when the text is
// none of them, so callers must check the result first.
bool ParseBool(std::string_view text, SANE_Bool* value) {
  const std::string word = Lower(text);
  if (word == "yes" || word == "true" || word == "on" || word == "1") {
    *value = SANE_TRUE;
    return true;
  }
  if (word == "no" || word == "false" || word == "off" || word == "0") {
    *value = SANE_FALSE;
    return true;
  }
  return false;
}

// Converts the whole text or fails: "300" passes, "300dpi" stops at the "d" and fails, and for an
// integer "300.5" stops at the point. A number out of range for T fails through ec.
template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  // std::from_chars accepts a leading minus but no plus, so the plus is removed here. A lone "+"
  // becomes empty text and is refused.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Sets one option of the product table; the reason in `error` otherwise.
bool SetOption(SANE_Handle handle, const SourceOption& option, std::string* error) {
  const SANE_Option_Descriptor* descriptor = nullptr;
  const int index = FindOption(handle, option.name, &descriptor);
  const std::string what = "option \"" + option.name + "\"";
  if (index < 0) {
    *error = what + " does not exist";
    return false;
  }
  // The cap bits are read afresh for each option, since an earlier setting can switch this one on
  // or off. An option that depends on another must therefore come after it in the table entry.
  if (!SANE_OPTION_IS_ACTIVE(descriptor->cap)) {
    *error = what + " is inactive";
    return false;
  }
  if (!SANE_OPTION_IS_SETTABLE(descriptor->cap)) {
    *error = what + " cannot be set";
    return false;
  }
  const std::string badValue = what + ": value \"" + option.value + "\"";
  // For numeric options, size is in bytes and a list of numbers has several words. Passing a
  // one-word buffer for such an option would let the backend read past its end, so lists are
  // refused below.
  const bool oneWord = descriptor->size == static_cast<SANE_Int>(sizeof(SANE_Word));
  std::vector<uint8_t> buffer;
  switch (descriptor->type) {
    case SANE_TYPE_BOOL: {
      SANE_Bool value;
      if (!ParseBool(option.value, &value)) {
        *error = badValue + " is not yes or no";
        return false;
      }
      buffer.resize(sizeof value);
      std::memcpy(buffer.data(), &value, sizeof value);
      break;
    }
    case SANE_TYPE_INT: {
      SANE_Int value;
      if (!oneWord) {
        *error = what + " holds a list of values, which the table cannot set";
        return false;
      }
      if (!ParseNumber(option.value, &value)) {
        *error = badValue + " is not a whole number";
        return false;
      }
      buffer.resize(sizeof value);
      std::memcpy(buffer.data(), &value, sizeof value);
      break;
    }
    case SANE_TYPE_FIXED: {
      double number;
      if (!oneWord) {
        *error = what + " holds a list of values, which the table cannot set";
        return false;
      }
      // The comparison is written in the negative so that "nan", which std::from_chars accepts for
      // a double, fails as well: every comparison with NaN is false.
      if (!ParseNumber(option.value, &number) || !(std::fabs(number) < 32768.0)) {
        *error = badValue + " is not a number between -32768 and 32768";
        return false;
      }
      // SANE_Fixed has 16 fraction bits, so the number is multiplied by 65536: 99.5 becomes
      // 6520832. This is why the magnitude must stay below 32768.
      const SANE_Fixed value = SANE_FIX(number);
      buffer.resize(sizeof value);
      std::memcpy(buffer.data(), &value, sizeof value);
      break;
    }
    case SANE_TYPE_STRING: {
      std::string value = option.value;
      if (descriptor->constraint_type == SANE_CONSTRAINT_STRING_LIST && descriptor->constraint.string_list != nullptr) {
        // A list's word in any letter case stands for the device's spelling.
        const char* match = nullptr;
        for (const SANE_String_Const* entry = descriptor->constraint.string_list; *entry != nullptr; ++entry) {
          if (Lower(*entry) == Lower(value)) {
            match = *entry;
            break;
          }
        }
        if (match == nullptr) {
          std::string words;
          for (const SANE_String_Const* entry = descriptor->constraint.string_list; *entry != nullptr; ++entry) {
            words += words.empty() ? "" : ", ";
            words += *entry;
          }
          *error = badValue + " is none of " + words;
          return false;
        }
        value = match;
      }
      // The size of a string option counts the terminating zero, so an option of size 8 takes at
      // most 7 characters.
      if (descriptor->size <= 0 || value.size() >= static_cast<size_t>(descriptor->size)) {
        *error = badValue + " is too long";
        return false;
      }
      // The buffer gets the option's full size, filled with zeros, because the backend may read
      // that many bytes. The zeros left after the copied text terminate it.
      buffer.assign(static_cast<size_t>(descriptor->size), 0);
      std::memcpy(buffer.data(), value.data(), value.size());
      break;
    }
    default:
      *error = what + " is not a value the table can set";
      return false;
  }
  SANE_Int info = 0;
  const SANE_Status status = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
  if (status != SANE_STATUS_GOOD) {
    *error = badValue + " refused: " + Status(status);
    return false;
  }
  return true;
}

// The current value of a one-word numeric option in dots per inch, or 0.
double Resolution(SANE_Handle handle, std::string_view name) {
  const SANE_Option_Descriptor* descriptor = nullptr;
  const int index = FindOption(handle, name, &descriptor);
  // A missing, inactive or multi-word option counts as unknown and gives 0, which ScanPage takes
  // as the sign to fall back on the common resolution.
  if (index < 0 || !SANE_OPTION_IS_ACTIVE(descriptor->cap) ||
      descriptor->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
    return 0;
  }
  SANE_Word value = 0;
  if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return 0;
  if (descriptor->type == SANE_TYPE_FIXED) return SANE_UNFIX(value);
  if (descriptor->type == SANE_TYPE_INT) return value;
  return 0;
}

// Whether the device's current source is a document feeder.
bool IsFeeder(SANE_Handle handle) {
  const SANE_Option_Descriptor* descriptor = nullptr;
  const int index = FindOption(handle, SANE_NAME_SCAN_SOURCE, &descriptor);
  if (index < 0 || !SANE_OPTION_IS_ACTIVE(descriptor->cap) || descriptor->type != SANE_TYPE_STRING ||
      descriptor->size <= 0) {
    return false;
  }
  // The extra byte stays zero, so the text ends inside the vector even if the device fills the
  // whole field without a terminator.
  std::vector<char> value(static_cast<size_t>(descriptor->size) + 1, 0);
  if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) {
    return false;
  }
  const std::string source = Lower(value.data());
  // "Automatic Document Feeder" and "ADF Duplex" both match, "Flatbed" does not. A device whose
  // source cannot be read counts as no feeder and gets one page per batch.
  return source.find("feeder") != std::string::npos || source.find("adf") != std::string::npos;
}

// Reads one frame to its end. Rows beyond those announced are read and
// dropped, so the frame still ends; a frame of unknown length grows up to
// kMaxImageBytes.
bool ReadFrame(SANE_Handle handle, const SANE_Parameters& parameters, ScanFrame* frame, std::string* error) {
  // SANE announces -1 lines when the length is not known beforehand, as with a hand scanner. Zero
  // and anything below -1 are refused, and so is a line of zero bytes, by which the code below
  // divides.
  if (parameters.pixels_per_line <= 0 || parameters.bytes_per_line <= 0 || parameters.lines == 0 ||
      parameters.lines < -1) {
    *error = "the device announced an empty or invalid page";
    return false;
  }
  frame->format = parameters.format;
  frame->depth = parameters.depth;
  frame->pixelsPerLine = static_cast<uint64_t>(parameters.pixels_per_line);
  frame->bytesPerLine = static_cast<uint64_t>(parameters.bytes_per_line);
  uint64_t wanted = kMaxImageBytes;
  if (parameters.lines > 0) {
    // Dividing the limit instead of multiplying the announced sizes keeps the check free of
    // overflow.
    if (static_cast<uint64_t>(parameters.lines) > kMaxImageBytes / frame->bytesPerLine) {
      *error = "the device announced a page too large";
      return false;
    }
    wanted = static_cast<uint64_t>(parameters.lines) * frame->bytesPerLine;
    frame->data.reserve(wanted);
  }
  std::vector<uint8_t> chunk(64 * 1024);
  uint64_t total = 0;
  for (;;) {
    SANE_Int length = 0;
    const SANE_Status status = sane_read(handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) {
      *error = "reading the page failed: " + Status(status);
      return false;
    }
    // The length comes from the backend and bounds the copy out of chunk below, so it is checked
    // before use.
    if (length < 0 || length > static_cast<SANE_Int>(chunk.size())) {
      *error = "the device returned a bad length";
      return false;
    }
    total += static_cast<uint64_t>(length);
    // Surplus rows are dropped but still read, so this cap on the bytes received is what ends a
    // read from a device that never reports the end.
    if (total > 2 * kMaxImageBytes) {
      *error = "the device sent far more than a page";
      return false;
    }
    // Space left in the frame. With 100 lines of 300 bytes announced, wanted is 30000; once that
    // much is stored, room is 0 and further data is discarded. For a frame of unknown length the
    // excess is an error instead, since cutting it off would lose part of the page.
    const uint64_t room = wanted - std::min<uint64_t>(wanted, frame->data.size());
    if (parameters.lines < 0 && static_cast<uint64_t>(length) > room) {
      *error = "the page of unknown length is too large";
      return false;
    }
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(room, static_cast<uint64_t>(length)));
    frame->data.insert(frame->data.end(), chunk.begin(), chunk.begin() + keep);
  }
  // The row count comes from the data received, not from the announcement, so a page that ends
  // early is kept shorter. An incomplete last row is cut off: 1000 bytes at 300 per line give 3
  // rows and lose 100 bytes.
  frame->rows = frame->data.size() / frame->bytesPerLine;
  frame->data.resize(frame->rows * frame->bytesPerLine);
  if (frame->rows == 0) {
    *error = "the device sent no complete line";
    return false;
  }
  return true;
}

// kNoPage is the normal end of a batch and sets no error text; kFailed comes with one. DoMemXfer
// ends the batch on either.
enum class ScanResult { kPage, kNoPage, kFailed };

// One page from sane_start to the end of its last frame.
ScanResult ScanPage(SANE_Handle handle, std::optional<DibImage>* page, std::string* error) {
  SANE_Status status = sane_start(handle);
  // Only the first start may find the feeder empty. The same status on a later frame means that a
  // page broke off, and it is reported as a failure in the loop.
  if (status == SANE_STATUS_NO_DOCS) return ScanResult::kNoPage;
  std::vector<ScanFrame> frames;
  for (;;) {
    if (status != SANE_STATUS_GOOD) {
      *error = "starting the scan failed: " + Status(status);
      return ScanResult::kFailed;
    }
    SANE_Parameters parameters{};
    status = sane_get_parameters(handle, &parameters);
    if (status != SANE_STATUS_GOOD) {
      *error = "the device gave no scan parameters: " + Status(status);
      return ScanResult::kFailed;
    }
    ScanFrame frame;
    if (!ReadFrame(handle, parameters, &frame, error)) return ScanResult::kFailed;
    frames.push_back(std::move(frame));
    // A three-pass scanner sends red, green and blue as separate frames, with last_frame set on
    // the third only; each frame needs its own sane_start. sane_cancel is left to the end of the
    // batch, so the feeder can go on to the next sheet.
    if (parameters.last_frame) break;
    if (frames.size() >= kMaxFrames) {
      *error = "the device sent more than three frames for a page";
      return ScanResult::kFailed;
    }
    status = sane_start(handle);
  }
  // Read after the scan. An axis without a usable option of its own takes the common resolution;
  // if that is missing too, BuildDib receives 0 for it.
  const double dpi = Resolution(handle, SANE_NAME_SCAN_RESOLUTION);
  double xDpi = Resolution(handle, SANE_NAME_SCAN_X_RESOLUTION);
  double yDpi = Resolution(handle, SANE_NAME_SCAN_Y_RESOLUTION);
  if (xDpi <= 0) xDpi = dpi;
  if (yDpi <= 0) yDpi = dpi;
  *page = BuildDib(frames, xDpi, yDpi, error);
  return page->has_value() ? ScanResult::kPage : ScanResult::kFailed;
}

}  // namespace

// Drivers copy these values, the device in OpenDS and the limit in EnableDS, so a change does not
// touch a source already open or a batch already running. A limit below 1 counts as no limit.
void SetHostOverrides(std::optional<std::string> saneDevice, std::optional<int> pageLimit) {
  ProcessState& process = Process();
  std::lock_guard lock(process.mutex);
  process.device = std::move(saneDevice);
  process.pageLimit = pageLimit && *pageLimit >= 1 ? pageLimit : std::nullopt;
}

// Returns a copy, since another thread may replace the text once the lock is released. Successful
// calls do not clear it, so it means something only after a call that returned 0.
std::string LastError() {
  ProcessState& process = Process();
  std::lock_guard lock(process.mutex);
  return process.lastError;
}

std::string SourceTablePath() { return q455::posix::HostRoot() + "/windows/TWain_32/scanbridge.conf"; }

}  // namespace scanbridge

using namespace scanbridge;

// The state moves through loaded, managerWindow set, device open and batchActive, and the calls
// check for the level they need. A nonzero managerWindow is itself the mark of an open manager,
// and a non-null device that of an open source.
struct CTwainDriver::Impl {
  bool loaded = false;
  WindowHandle managerWindow = 0;
  SourceTable table;

  SANE_Handle device = nullptr;
  std::string deviceName;
  WindowHandle sourceWindow = 0;  // the window EnableDS posts to
  const intptr_t cookie = nextCookie++;

  // The batch that EnableDS started.
  bool batchActive = false;
  bool closePosted = false;
  int pagesDone = 0;
  std::optional<int> pageLimit;
  std::optional<DibImage> page;  // scanned, not yet handed over

  bool Post(uintptr_t event) const {
    return q455::PostWindowMessage({sourceWindow, kSourceEventMessage, event, cookie});
  }

  // The batch is over: the device stops and the source asks to be closed,
  // once.
  void EndBatch() {
    // Clearing batchActive first makes a repeated call do nothing and later DoMemXfer calls fail.
    // The device stays open and sourceWindow stays set, so TwainFilter still recognises the close
    // request when the program gets to it.
    if (!batchActive) return;
    batchActive = false;
    page.reset();
    sane_cancel(device);
    if (!closePosted) {
      closePosted = true;
      Post(kEventClose);
    }
  }

  // Stops a batch without a close request (the program is closing us).
  void StopBatch() {
    batchActive = false;
    page.reset();
    if (device != nullptr) sane_cancel(device);
  }

  // Does nothing without an open device, so CloseDS, CloseSM and UnloadSM can follow one another.
  // Clearing sourceWindow makes TwainFilter disown events of this source that are still queued.
  void CloseDevice() {
    if (device == nullptr) return;
    StopBatch();
    sane_close(device);
    device = nullptr;
    deviceName.clear();
    sourceWindow = 0;
  }
};

CTwainDriver::CTwainDriver() : impl_(new Impl) {}

// UnloadSM returns at once if the program has already called it; otherwise it closes the device
// and gives up this driver's share of SANE before impl_ goes.
CTwainDriver::~CTwainDriver() {
  UnloadSM();
  delete impl_;
}

int CTwainDriver::LoadSM() {
  if (impl_->loaded) return 1;
  ProcessState& process = Process();
  {
    std::lock_guard lock(process.mutex);
    // Only the first driver starts SANE, and UnloadSM stops it with the last one. With two drivers
    // loaded the count is 2, and unloading one leaves the other's device usable.
    if (process.saneUsers == 0) {
      SANE_Int version = 0;
      const SANE_Status status = sane_init(&version, nullptr);
      if (status != SANE_STATUS_GOOD) {
        // Set directly because the lock is already held here; Fail would lock the same mutex
        // again.
        process.lastError = "LoadSM: sane_init failed: " + Status(status);
        return 0;
      }
    }
    ++process.saneUsers;
  }
  impl_->loaded = true;

  // The table is read at every load, so a changed file counts from the
  // next start of the source manager.
  const std::string path = SourceTablePath();
  impl_->table = SourceTable{};
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // A missing, oversized or faulty table does not fail the load. The reason is kept for LastError,
  // and with a missing or oversized table the list of sources stays empty.
  if (!in) {
    Fail("LoadSM: no product table " + path);
    return 1;
  }
  char buffer[4096];
  // The last read usually comes up short and reports failure, yet its bytes count, hence the test
  // of gcount. A file of 5000 bytes gives 4096, then 904, then 0, which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxTableBytes) {
      Fail("LoadSM: product table " + path + " is larger than 1 MiB");
      return 1;
    }
  }
  impl_->table = ParseSourceTable(text);
  if (!impl_->table.problems.empty()) Fail("LoadSM: " + path + ": " + impl_->table.problems.front());
  return 1;
}

int CTwainDriver::OpenSM(WindowHandle window) {
  if (!impl_->loaded) return Fail("OpenSM: the source manager is not loaded");
  if (window == 0) return Fail("OpenSM: no window");
  impl_->managerWindow = window;
  return 1;
}

int CTwainDriver::CloseSM(WindowHandle window) {
  if (impl_->managerWindow == 0) return Fail("CloseSM: the source manager is not open");
  impl_->CloseDevice();
  impl_->managerWindow = 0;
  return 1;
}

int CTwainDriver::UnloadSM() {
  if (!impl_->loaded) return 0;
  // The device must be closed before sane_exit, after which no SANE handle may be used.
  impl_->CloseDevice();
  impl_->managerWindow = 0;
  impl_->loaded = false;
  impl_->table = SourceTable{};
  ProcessState& process = Process();
  std::lock_guard lock(process.mutex);
  if (--process.saneUsers == 0) sane_exit();
  return 1;
}

int CTwainDriver::GetAllDriverName(char* names, const char* match) {
  if (names == nullptr) return 0;
  // Clears all 340 bytes, even when the call then fails, so the caller must always supply the full
  // array. The zeros also end each name, as only the characters are copied: the third name starts
  // at byte 68, and a product name may have at most 33 bytes.
  std::memset(names, 0, kSourceNameSize * kMaxSources);
  if (impl_->managerWindow == 0) return Fail("GetAllDriverName: the source manager is not open");
  const std::string_view prefix = match != nullptr ? match : "";
  size_t count = 0;
  for (const SourceEntry& entry : impl_->table.sources) {
    if (count == kMaxSources) break;
    // compare looks at no more characters than the product has, so a prefix longer than the name
    // simply differs, and an empty prefix matches every entry.
    if (entry.product.compare(0, prefix.size(), prefix) != 0) continue;
    std::memcpy(names + count * kSourceNameSize, entry.product.data(), entry.product.size());
    ++count;
  }
  if (count == 0) return Fail("GetAllDriverName: no data source begins with \"" + std::string(prefix) + "\"");
  return 1;
}

int CTwainDriver::GetDefaultDriverName(char* name, const char* match) {
  if (name == nullptr) return 0;
  if (impl_->managerWindow == 0) return Fail("GetDefaultDriverName: the source manager is not open");
  const std::string_view prefix = match != nullptr ? match : "";
  // The default is the first match in table order, so the order of the product table decides it.
  for (const SourceEntry& entry : impl_->table.sources) {
    if (entry.product.compare(0, prefix.size(), prefix) != 0) continue;
    std::memset(name, 0, kSourceNameSize);
    std::memcpy(name, entry.product.data(), entry.product.size());
    return 1;
  }
  return Fail("GetDefaultDriverName: no data source begins with \"" + std::string(prefix) + "\"");
}

int CTwainDriver::OpenDS(const char* name) {
  if (impl_->managerWindow == 0) return Fail("OpenDS: the source manager is not open");
  if (impl_->device != nullptr) return Fail("OpenDS: a data source is already open");
  const std::string product = name != nullptr ? name : "";
  const SourceEntry* entry = FindSource(impl_->table, product);
  if (entry == nullptr) return Fail("OpenDS: no data source \"" + product + "\" in " + SourceTablePath());
  std::string deviceName = entry->device;
  {
    ProcessState& process = Process();
    std::lock_guard lock(process.mutex);
    // The override replaces only the device name; the options set below are still those of the
    // product's table entry.
    if (process.device) deviceName = *process.device;
  }
  SANE_Handle handle = nullptr;
  const SANE_Status status = sane_open(deviceName.c_str(), &handle);
  if (status != SANE_STATUS_GOOD) {
    return Fail("OpenDS: SANE device \"" + deviceName + "\" of \"" + product + "\" does not open: " + Status(status));
  }
  for (const SourceOption& option : entry->options) {
    std::string error;
    if (!SetOption(handle, option, &error)) {
      // The handle is stored in impl_ only after all options are set, so it must be closed here. A
      // refused option leaves no source open, and OpenDS can be called again.
      sane_close(handle);
      return Fail("OpenDS: " + error + " (device " + deviceName + ", line " + std::to_string(entry->line) + ")");
    }
  }
  impl_->device = handle;
  impl_->deviceName = deviceName;
  return 1;
}

int CTwainDriver::EnableDS(int showUi, WindowHandle window) {
  if (impl_->device == nullptr) return Fail("EnableDS: no data source is open");
  if (window == 0) return Fail("EnableDS: no window");
  if (impl_->batchActive) return Fail("EnableDS: the data source is already enabled");
  // Window and batch state are set before the event is posted, so the program can answer it with
  // DoMemXfer straight away, even from another turn of its message loop.
  impl_->sourceWindow = window;
  impl_->batchActive = true;
  impl_->closePosted = false;
  impl_->pagesDone = 0;
  impl_->page.reset();
  {
    ProcessState& process = Process();
    std::lock_guard lock(process.mutex);
    impl_->pageLimit = process.pageLimit;
  }
  // Without a feeder, sane_start would scan the same sheet again and again, so the limit becomes 1
  // whatever the override says. A feeder keeps the override, or runs until it is empty.
  if (!IsFeeder(impl_->device)) impl_->pageLimit = 1;
  if (!impl_->Post(kEventReady)) {
    impl_->batchActive = false;
    return Fail("EnableDS: the window does not exist");
  }
  return 1;
}

int CTwainDriver::DisableDS(int showUi, WindowHandle window) {
  if (impl_->device == nullptr) return Fail("DisableDS: no data source is open");
  impl_->StopBatch();
  return 1;
}

int CTwainDriver::CloseDS() {
  if (impl_->device == nullptr) return Fail("CloseDS: no data source is open");
  impl_->CloseDevice();
  return 1;
}

int CTwainDriver::TwainFilter(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // batchActive is deliberately not tested: EndBatch clears it before posting the close request,
  // which would then never be recognised.
  if (message != kSourceEventMessage || lParam != impl_->cookie || window == 0 || window != impl_->sourceWindow) {
    return kNotSourceEvent;
  }
  if (wParam == kEventReady) return kTransferReady;
  if (wParam == kEventClose) return kCloseRequest;
  return kNotSourceEvent;
}

int CTwainDriver::DoMemXfer(uint8_t* info, uint8_t* buffer, tagScanData* data) {
  if (info == nullptr || data == nullptr) return Fail("DoMemXfer: no information block or transfer record");
  if (!impl_->batchActive) return Fail("DoMemXfer: no page is pending");

  if (buffer == nullptr) {
    // A page is scanned only when none is waiting, so asking for the information twice describes
    // the same page and does not pull another sheet.
    if (!impl_->page) {
      // Checked before sane_start, so a limited batch draws no extra sheet. With a limit of 1, the
      // first request sees 0 pages done and scans; after the transfer the next sees 1, ends the
      // batch and returns 0.
      const bool limitReached = impl_->pageLimit && impl_->pagesDone >= *impl_->pageLimit;
      std::string error;
      const ScanResult result = limitReached ? ScanResult::kNoPage : ScanPage(impl_->device, &impl_->page, &error);
      if (result != ScanResult::kPage) {
        impl_->EndBatch();
        if (result == ScanResult::kFailed) return Fail("DoMemXfer: " + impl_->deviceName + ": " + error);
        return Fail("DoMemXfer: the batch has ended after " + std::to_string(impl_->pagesDone) + " pages");
      }
    }
  } else if (!impl_->page) {
    return Fail("DoMemXfer: no page was announced");
  }

  const DibImage& page = *impl_->page;
  std::memcpy(info, page.info.data(), kBitmapInfoSize);
  if (buffer != nullptr && data->imageBytes < page.bits.size()) return Fail("DoMemXfer: the buffer is too small");
  data->imageBytes = static_cast<uint32_t>(page.bits.size());
  data->width = page.width;
  data->height = page.height;
  data->bytesPerRow = page.stride;
  // The page is released and counted only once its bits are handed over. A refusal for too small a
  // buffer keeps it pending, so the program can try again with a larger one.
  if (buffer != nullptr) {
    std::memcpy(buffer, page.bits.data(), page.bits.size());
    impl_->page.reset();
    ++impl_->pagesDone;
  }
  return 1;
}

int CTwainDriver::CancelXfer() {
  if (impl_->device == nullptr) return Fail("CancelXfer: no data source is open");
  // Ends the whole batch, not just the pending page: the remaining sheets are not scanned, and the
  // close request follows.
  impl_->EndBatch();
  return 1;
}

int CTwainDriver::GetCapImageType(int* pixelType) {
  if (pixelType == nullptr) return 0;
  if (impl_->device == nullptr) return Fail("GetCapImageType: no data source is open");
  SANE_Parameters parameters{};
  const SANE_Status status = sane_get_parameters(impl_->device, &parameters);
  if (status != SANE_STATUS_GOOD) return Fail("GetCapImageType: " + Status(status));
  // Grey with depth 1 is black and white, any other grey depth is grey. All other formats,
  // including the single colour frames of a three-pass scanner, count as RGB.
  if (parameters.format == SANE_FRAME_GRAY) {
    *pixelType = parameters.depth == 1 ? kPixelTypeBw : kPixelTypeGray;
  } else {
    *pixelType = kPixelTypeRgb;
  }
  return 1;
}
