/*
 * Finds the default printer, shows the print setup dialog and draws bitmaps on a printer, carrying
 * settings as plain byte strings. PrintDlgA returns names and settings in global memory; they are
 * copied out within the block's real size, then the block is freed. In the other direction,
 * settings pass IsWholeDevMode and bitmaps pass DibFitsStretch before Windows reads them. Printing
 * on a context from CreateDCA runs StartDocA, then StartPage, drawing and EndPage per page, then
 * EndDoc.
 */
#include "platform/win32/scan_printers_win32.h"

#include <windows.h>
//
#include <commdlg.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace q455::win32 {
namespace {

// The DEVMODE bytes a global handle holds: dmSize + dmDriverExtra, never
// more than the block.
std::string DevModeBytes(HGLOBAL handle) {
  std::string bytes;
  if (handle == nullptr) return bytes;
  const SIZE_T size = GlobalSize(handle);
  if (const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(handle))) {
    // A smaller block may not contain the two size fields read next, and yields an empty string.
    if (size >= offsetof(DEVMODEA, dmFields)) {
      const size_t n = std::min<size_t>(size, size_t{mode->dmSize} + mode->dmDriverExtra);
      bytes.assign(reinterpret_cast<const char*>(mode), n);
    }
    GlobalUnlock(handle);
  }
  return bytes;
}

// A string of DEVNAMES at `offset` (in characters from its start).
std::string DevNamesString(const char* names, SIZE_T size, WORD offset) {
  // Offsets into the header itself or past the block give an empty string; a text without a
  // terminator stops at the block's end.
  if (offset < sizeof(DEVNAMES) || offset >= size) return std::string();
  const char* text = names + offset;
  return std::string(text, strnlen(text, size - offset));
}

// Driver and device names from a DEVNAMES handle.
void ReadDevNames(HGLOBAL handle, std::string& driver, std::string& device) {
  // On a null handle, a failed lock or a short block the outputs stay as they were, so callers
  // pass empty strings.
  if (handle == nullptr) return;
  const SIZE_T size = GlobalSize(handle);
  if (const auto* names = static_cast<const DEVNAMES*>(GlobalLock(handle))) {
    if (size >= sizeof(DEVNAMES)) {
      const auto* base = reinterpret_cast<const char*>(names);
      driver = DevNamesString(base, size, names->wDriverOffset);
      device = DevNamesString(base, size, names->wDeviceOffset);
    }
    GlobalUnlock(handle);
  }
}

// Whether the bytes are a whole DEVMODE: its fixed part up to the fields
// mask, and the size and driver extra it claims.
bool IsWholeDevMode(const std::string& bytes) {
  if (bytes.size() < offsetof(DEVMODEA, dmFields) + sizeof(DWORD)) return false;
  DEVMODEA head;
  // Copies just the part in front of dmFields, which includes both sizes; the rest of head is
  // uninitialised and must not be read.
  std::memcpy(&head, bytes.data(), offsetof(DEVMODEA, dmFields));
  // With dmSize 156 and dmDriverExtra 100, at least 256 bytes must be present.
  return head.dmSize >= offsetof(DEVMODEA, dmFields) + sizeof(DWORD) &&
         size_t{head.dmSize} + head.dmDriverExtra <= bytes.size();
}

HGLOBAL GlobalCopy(const void* bytes, size_t size) {
  // PrintDlgA expects movable memory. The caller owns the returned handle; null means that
  // allocating or locking failed.
  const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (handle == nullptr) return nullptr;
  if (void* target = GlobalLock(handle)) {
    std::memcpy(target, bytes, size);
    GlobalUnlock(handle);
    return handle;
  }
  GlobalFree(handle);
  return nullptr;
}

// DEVNAMES naming the device, for the spooler's driver "winspool" and no
// port: enough for the dialog to open on the device.
HGLOBAL MakeDevNames(const std::string& deviceName) {
  const std::string driver = "winspool";
  // Header, driver, device and an empty port, each text with its NUL. For a device "Lab" that is 8
  // + 9 + 4 + 1 = 22 bytes, with the texts at offsets 8, 17 and 21.
  std::vector<char> block(sizeof(DEVNAMES) + driver.size() + 1 + deviceName.size() + 1 + 1, '\0');
  DEVNAMES names{};
  names.wDriverOffset = static_cast<WORD>(sizeof(DEVNAMES));
  names.wDeviceOffset = static_cast<WORD>(names.wDriverOffset + driver.size() + 1);
  names.wOutputOffset = static_cast<WORD>(names.wDeviceOffset + deviceName.size() + 1);
  std::memcpy(block.data(), &names, sizeof names);
  driver.copy(block.data() + names.wDriverOffset, driver.size());
  deviceName.copy(block.data() + names.wDeviceOffset, deviceName.size());
  return GlobalCopy(block.data(), block.size());
}

class Win32PrinterDeviceContext final : public PrinterDeviceContext {
 public:
  explicit Win32PrinterDeviceContext(HDC dc) : dc_(dc) {}
  // A document left open is dropped, not spooled half done.
  ~Win32PrinterDeviceContext() override {
    if (inDocument_) AbortDoc(dc_);
    DeleteDC(dc_);
  }

  int GetDeviceCaps(int index) override { return ::GetDeviceCaps(dc_, index); }
  int StartDocA(const std::string& documentName) override {
    DOCINFOA document{};
    document.cbSize = sizeof document;
    document.lpszDocName = documentName.c_str();
    const int job = ::StartDocA(dc_, &document);
    // Only a positive job number means a document is open, and only then does the destructor abort
    // it.
    inDocument_ = job > 0;
    return job;
  }
  int StartPage() override { return ::StartPage(dc_); }
  int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource, int sourceWidth,
                    int sourceHeight, const uint8_t* bits, size_t bitsSize, const uint8_t* info,
                    size_t infoSize) override {
    if (bits == nullptr || info == nullptr ||
        !DibFitsStretch(info, infoSize, bitsSize, xSource, ySource, sourceWidth, sourceHeight)) {
      // Zero scan lines drawn, without calling GDI, when the data does not cover the requested
      // area.
      return 0;
    }
    // GDI reads BITMAPINFO through an aligned pointer; the caller's bytes
    // may sit anywhere.
    std::vector<uint32_t> aligned((infoSize + 3) / 4);
    // The buffer is rounded up to whole 32-bit words: 1066 bytes of info take 267 words, or 1068
    // bytes.
    std::memcpy(aligned.data(), info, infoSize);
    return ::StretchDIBits(dc_, xDest, yDest, destWidth, destHeight, xSource, ySource, sourceWidth, sourceHeight, bits,
                           reinterpret_cast<const BITMAPINFO*>(aligned.data()), DIB_RGB_COLORS, SRCCOPY);
  }
  int EndPage() override { return ::EndPage(dc_); }
  int EndDoc() override {
    // Cleared whatever EndDoc returns, so the destructor does not abort a document that was
    // already ended.
    inDocument_ = false;
    return ::EndDoc(dc_);
  }

 private:
  HDC dc_;
  bool inDocument_ = false;
};

}  // namespace

// Tells whether header, colour table and pixel data are all present for the given source
// rectangle. It computes in 64 bits, so that large header values cannot wrap around and pass.
bool DibFitsStretch(const uint8_t* info, size_t infoSize, size_t bitsSize, int xSource, int ySource, int sourceWidth,
                    int sourceHeight) {
  if (info == nullptr || infoSize < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, info, sizeof header);
  if (header.biSize < sizeof header || header.biSize > infoSize || header.biPlanes != 1) return false;
  // A negative height marks a top-down bitmap and is accepted; INT32_MIN is excluded along with
  // zero.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return false;
  const uint16_t bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  uint64_t tableBytes;
  if (header.biCompression == BI_RGB) {
    // Up to 8 bits per pixel, a count of zero means the full table: 8 bits give 256 entries, 1024
    // bytes. Deeper bitmaps have a table only if they declare one.
    const uint64_t entries = header.biClrUsed != 0 ? header.biClrUsed : bits <= 8 ? (uint64_t{1} << bits) : 0;
    tableBytes = entries * sizeof(RGBQUAD);
  } else if (header.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)) {
    // Three colour masks follow the plain header; larger headers contain them already.
    tableBytes = header.biSize == sizeof header ? 3 * sizeof(DWORD) : 0;
  } else {
    return false;
  }
  // Cannot wrap below zero, as biSize was checked against infoSize above.
  if (tableBytes > infoSize - header.biSize) return false;
  const uint64_t width = static_cast<uint64_t>(header.biWidth);
  const uint64_t height = header.biHeight < 0 ? uint64_t(-int64_t{header.biHeight}) : uint64_t(header.biHeight);
  if (xSource < 0 || ySource < 0 || sourceWidth <= 0 || sourceHeight <= 0) return false;
  if (uint64_t(xSource) + uint64_t(sourceWidth) > width || uint64_t(ySource) + uint64_t(sourceHeight) > height) {
    return false;
  }
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes.
  const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
  return rowBytes * height <= bitsSize;
}

// The default printer as the print dialog returns it without showing
// itself: the device name from DEVNAMES and the DEVMODE bytes.
std::optional<DefaultPrinterInfo> Win32Printers::DefaultPrinter() {
  // PD_RETURNDEFAULT requires both handles to be null on entry, which the zeroed structure
  // provides.
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.Flags = PD_RETURNDEFAULT | PD_NOWARNING;
  if (!PrintDlgA(&dialog)) return std::nullopt;
  DefaultPrinterInfo info;
  std::string driver;
  ReadDevNames(dialog.hDevNames, driver, info.deviceName);
  info.devMode = DevModeBytes(dialog.hDevMode);
  if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
  if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
  if (info.deviceName.empty()) return std::nullopt;
  return info;
}

std::optional<PrinterChoice> Win32Printers::PrintSetup(WindowHandle owner, const std::string& deviceName,
                                                       const std::string& devMode) {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = reinterpret_cast<HWND>(owner);
  dialog.Flags = PD_PRINTSETUP | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_NOSELECTION;
  // Incomplete settings are left out, and the dialog then starts from the printer's own.
  if (IsWholeDevMode(devMode)) dialog.hDevMode = GlobalCopy(devMode.data(), devMode.size());
  if (!deviceName.empty()) dialog.hDevNames = MakeDevNames(deviceName);
  std::optional<PrinterChoice> choice;
  // Cancelling or failing leaves choice empty but still passes through the freeing below.
  if (PrintDlgA(&dialog)) {
    PrinterChoice chosen;
    ReadDevNames(dialog.hDevNames, chosen.driverName, chosen.deviceName);
    chosen.devMode = DevModeBytes(dialog.hDevMode);
    if (!chosen.deviceName.empty()) choice = std::move(chosen);
  }
  // The handles in the structure after the call, whether the ones given or
  // new ones, are the caller's to free.
  if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
  if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
  return choice;
}

std::unique_ptr<PrinterDeviceContext> Win32Printers::CreateDCA(const std::string& driverName,
                                                               const std::string& deviceName,
                                                               const std::string& devMode) {
  // DEVMODE is read through an aligned pointer.
  std::vector<uint64_t> mode;
  if (IsWholeDevMode(devMode)) {
    // Room for all bytes in 8-byte units: 220 bytes give 220 / 8 + 1 = 28 units, or 224 bytes.
    mode.resize(devMode.size() / 8 + 1);
    devMode.copy(reinterpret_cast<char*>(mode.data()), devMode.size());
  }
  // Null settings select the driver's defaults.
  const HDC dc = ::CreateDCA(driverName.empty() ? nullptr : driverName.c_str(), deviceName.c_str(), nullptr,
                             mode.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(mode.data()));
  if (dc == nullptr) return nullptr;
  return std::make_unique<Win32PrinterDeviceContext>(dc);
}

}  // namespace q455::win32
