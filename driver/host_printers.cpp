/*
 * Carries printer settings between DEVMODEA blocks and PrintOptions, shows the print setup dialog,
 * and turns device context calls into pages of a DocumentPrinter. PrintSetup decodes the caller's
 * block, lets a dialog controller edit the options and encodes them again; CreateDCA decodes such
 * a block into a context. On that context StartDocA must succeed first, since the drawing and
 * ending calls return 0 until it has. StretchDIBits then checks the bitmap, wraps its source
 * rectangle as a row source and hands it to DrawImage. Settings a block has no field for, such as
 * margins, return to their PrintOptions defaults when it is decoded.
 */
#include "driver/host_printers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace q455::driver {
namespace {

// DEVMODEA offsets and field bits.
constexpr size_t kDeviceName = 0, kSpecVersion = 32, kSize = 36, kFields = 40, kOrientation = 44, kPaperSize = 46,
                 kPrintQuality = 58, kYResolution = 64;
// A set bit says that the block's matching field holds a value; DecodeDevMode ignores a field
// whose bit is clear.
constexpr uint32_t kDmOrientation = 0x1, kDmPaperSize = 0x2, kDmPrintQuality = 0x400, kDmYResolution = 0x2000;
constexpr uint16_t kPortrait = 1, kLandscape = 2;

// Low byte first, as a DEVMODEA has it: 0x0401 is stored as 01 04. Neither the Put nor the Get
// helpers check `at`, so the caller must know the block is long enough.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The casts through uint8_t matter where char is signed: a byte of 0xFF would otherwise widen to a
// negative number and fill the upper bits.
uint32_t Get16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t Get32(std::string_view b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// The source rectangle of a device-independent bitmap, row by row from its
// top, as RGB or grey.
class DibRectRows final : public RowSource {
 public:
  // `bottomRow` counts from the image's bottom whichever way the rows are stored. With bottomRow
  // 10 and height 5, next_ starts at 14 and end_ is 9, so rows 14 down to 10 are given, top first.
  // The bits are borrowed and must outlive this object.
  DibRectRows(const uint8_t* bits, size_t stride, int32_t storedRows, bool topDown, int32_t x, int32_t bottomRow,
              int32_t width, int32_t height, int bitCount, std::vector<std::array<uint8_t, 3>> palette, bool grey)
      : bits_(bits), stride_(stride), storedRows_(storedRows), topDown_(topDown), x_(x), width_(width),
        bitCount_(bitCount), palette_(std::move(palette)), grey_(grey), next_(bottomRow + height - 1),
        end_(bottomRow - 1) {}

  // next_ carries on from call to call, so strips follow one another without a position from the
  // caller. Asking for more rows than remain gives false, with the rows that did remain already
  // written.
  bool ReadRows(uint8_t* rows, int32_t count) override {
    const size_t out = grey_ ? 1 : 3;
    for (int32_t r = 0; r < count; ++r, --next_) {
      if (next_ <= end_) return false;
      // Row `next_` counted from the image's bottom.
      const int32_t stored = topDown_ ? storedRows_ - 1 - next_ : next_;
      // Widened before the multiplication, so the offset into a large bitmap does not overflow 32
      // bits.
      const uint8_t* row = bits_ + static_cast<size_t>(stored) * stride_;
      uint8_t* to = rows + static_cast<size_t>(r) * width_ * out;
      for (int32_t i = 0; i < width_; ++i) {
        const int32_t px = x_ + i;
        std::array<uint8_t, 3> rgb;
        if (bitCount_ == 24) {
          // The bitmap stores blue, green, red; the page image wants red first.
          rgb = {row[3 * px + 2], row[3 * px + 1], row[3 * px]};
        } else if (bitCount_ == 8) {
          // Any byte is a valid index, because StretchDIBits pads the palette to 256 entries (2
          // for one-bit images).
          rgb = palette_[row[px]];
        } else {
          // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1, shifted down
          // by 5.
          rgb = palette_[(row[px / 8] >> (7 - px % 8)) & 1];
        }
        if (grey_) {
          // Grey is chosen only when every palette entry has three equal channels, so the first
          // one stands for all.
          to[i] = rgb[0];
        } else {
          std::copy(rgb.begin(), rgb.end(), to + 3 * i);
        }
      }
    }
    return true;
  }

 private:
  const uint8_t* bits_;
  size_t stride_;
  int32_t storedRows_;
  bool topDown_;
  int32_t x_, width_;
  int bitCount_;
  std::vector<std::array<uint8_t, 3>> palette_;
  bool grey_;
  int32_t next_, end_;
};

// The device context on the driver library: the printable area's top left
// corner is (0, 0), as on a printer's device context.
class DriverPrinterDC final : public PrinterDeviceContext {
 public:
  // geometry_ is worked out from the member options_, not the moved-from parameter, and so depends
  // on options_ being declared before it.
  DriverPrinterDC(const RecorderEntryPoints& recorder, PrintOptions options)
      : recorder_(recorder), options_(std::move(options)), geometry_(GeometryOf(options_)) {}

  // The size is the printable area, already turned for landscape. A4 portrait at 300 dpi with 5 mm
  // margins gives 2480 - 59 - 59 = 2362 dots across. Other indexes answer 0.
  int GetDeviceCaps(int index) override {
    switch (index) {
      case kHorzRes:
        return geometry_.printableWidth;
      case kVertRes:
        return geometry_.printableHeight;
      case kLogPixelsX:
      case kLogPixelsY:
        return options_.resolution;
      default:
        return 0;
    }
  }
  // One context carries one document: printer_ stays set after EndDoc, so a second StartDocA
  // returns 0. A start that fails clears it, and the caller may try again.
  int StartDocA(const std::string& documentName) override {
    if (printer_) return 0;
    // The name goes into a copy, so options_ keeps what the context was created with.
    PrintOptions options = options_;
    options.documentName = documentName;
    printer_.emplace(recorder_, options);
    if (!printer_->Start()) {
      printer_.reset();
      return 0;
    }
    return 1;
  }
  // Nothing has to be opened for a page: DrawImage draws on the current one and EndPage closes it.
  int StartPage() override { return printer_ ? 1 : 0; }
  int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource, int sourceWidth,
                    int sourceHeight, const uint8_t* bits, size_t bitsSize, const uint8_t* info,
                    size_t infoSize) override {
    // The header fields read below end at byte 36, so 40 bytes of info cover them all.
    if (!printer_ || bits == nullptr || info == nullptr || infoSize < 40) return 0;
    const std::string_view header(reinterpret_cast<const char*>(info), infoSize);
    const int32_t width = static_cast<int32_t>(Get32(header, 4));
    const int32_t height = static_cast<int32_t>(Get32(header, 8));
    const int bitCount = static_cast<int>(Get16(header, 14));
    const uint32_t headerSize = Get32(header, 0), compression = Get32(header, 16), colorsUsed = Get32(header, 32);
    if (headerSize < 40 || headerSize > infoSize || compression != 0) return 0;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return 0;
    // A negative height marks rows stored top first. INT32_MIN is refused because its negation
    // does not fit in 32 bits.
    if (width <= 0 || height == 0 || height == INT32_MIN) return 0;
    const int32_t rowsStored = height < 0 ? -height : height;
    // Stored rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, rounded up
    // to 8 units or 32 bytes.
    const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    // Dividing avoids the overflow that stride times rows could have; stride is at least 4 here
    // because width is positive.
    if (bitsSize / stride < static_cast<size_t>(rowsStored)) return 0;
    // The bounds are written as subtractions so that a large offset plus a size cannot overflow. A
    // source wider than the image makes the right side negative, which a non-negative xSource
    // exceeds, so it is refused too.
    if (xSource < 0 || ySource < 0 || sourceWidth <= 0 || sourceHeight <= 0 || xSource > width - sourceWidth ||
        ySource > rowsStored - sourceHeight || destWidth <= 0 || destHeight <= 0) {
      return 0;
    }
    std::vector<std::array<uint8_t, 3>> palette;
    bool grey = bitCount != 24;
    if (bitCount != 24) {
      // Zero colours used means a full table: 2 entries for one bit, 256 for eight. A full 8-bit
      // table after a 40-byte header needs 40 + 256 * 4 = 1064 bytes of info.
      const size_t colors = colorsUsed == 0 ? (size_t{1} << bitCount) : colorsUsed;
      if (colors > (size_t{1} << bitCount) || headerSize + colors * 4 > infoSize) return 0;
      for (size_t i = 0; i < colors; ++i) {
        const uint8_t* q = info + headerSize + 4 * i;
        palette.push_back({q[2], q[1], q[0]});
        grey = grey && q[0] == q[1] && q[1] == q[2];
      }
      // Entries the table leaves out become black, which keeps each possible pixel value a valid
      // index and does not disturb the grey test.
      palette.resize(size_t{1} << bitCount, {0, 0, 0});
    }
    DibRectRows rows(bits, stride, rowsStored, height < 0, xSource, ySource, sourceWidth, sourceHeight, bitCount,
                     std::move(palette), grey);
    const PageImage image{sourceWidth, sourceHeight, grey ? PixelFormat::kGray8 : PixelFormat::kRgb24};
    // Success is reported as the number of source rows, failure as 0.
    return printer_->DrawImage(image, rows, xDest, yDest, destWidth, destHeight) ? sourceHeight : 0;
  }
  int EndPage() override { return printer_ && printer_->EndPage() ? 1 : 0; }
  int EndDoc() override { return printer_ && printer_->Finish() ? 1 : 0; }

 private:
  RecorderEntryPoints recorder_;
  PrintOptions options_;
  PageGeometry geometry_;
  std::optional<DocumentPrinter> printer_;
};

// The print setup dialog: printer, paper and orientation, as the system's
// "Print Setup" has them.
class PrintSetupController final : public DialogController {
 public:
  PrintSetupController(std::string device, PrintOptions options)
      : device_(std::move(device)), options_(std::move(options)) {}

  // Papers are added in table order, so a list position is also an index into Papers(), which OnOk
  // relies on. The current paper is found by address and must therefore point into that table.
  bool OnInitDialog(DialogWindow& window) override {
    window.ComboAddString(kPrinterListId, device_);
    window.ComboSetCurSel(kPrinterListId, 0);
    int i = 0;
    for (const Paper& paper : Papers()) {
      window.ComboAddString(kPaperListId, paper.name);
      if (&paper == options_.paper) window.ComboSetCurSel(kPaperListId, i);
      ++i;
    }
    window.CheckRadioButton(kPortraitId, kLandscapeId, options_.landscape ? kLandscapeId : kPortraitId);
    return true;
  }
  void OnOk(DialogWindow& window) override {
    const int paper = window.ComboGetCurSel(kPaperListId);
    // A position outside the table, as when nothing is selected, leaves the earlier paper in
    // place.
    if (paper >= 0 && static_cast<size_t>(paper) < Papers().size()) options_.paper = &Papers()[paper];
    options_.landscape = window.IsDlgButtonChecked(kLandscapeId) == dialog::kBstChecked;
    window.EndDialog(dialog::kIdOk);
  }
  const PrintOptions& options() const { return options_; }

 private:
  std::string device_;
  PrintOptions options_;
};

}  // namespace
}  // namespace q455::driver

namespace q455::driver {

// Bytes not written here stay zero from the fill. Only printer, orientation, paper and resolution
// survive a round trip through the block.
std::string EncodeDevMode(const PrintOptions& options) {
  std::string b(kDevModeSize, '\0');
  // At most 31 bytes are copied, so the 32-byte name field keeps a closing zero.
  std::memcpy(b.data() + kDeviceName, options.printer.data(), std::min<size_t>(options.printer.size(), 31));
  Put16(b, kSpecVersion, 0x0401);
  Put16(b, kSize, kDevModeSize);
  Put32(b, kFields, kDmOrientation | kDmPaperSize | kDmPrintQuality | kDmYResolution);
  Put16(b, kOrientation, options.landscape ? kLandscape : kPortrait);
  Put16(b, kPaperSize, options.paper != nullptr ? options.paper->code : 0);
  Put16(b, kPrintQuality, options.resolution);
  Put16(b, kYResolution, options.resolution);
  return b;
}

// Accepts blocks shorter or longer than 156 bytes as long as they reach past the y resolution, 66
// bytes in all. The y resolution itself is not read; the print quality sets both directions.
std::optional<PrintOptions> DecodeDevMode(std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PrintOptions> {
    // Callers that only need to know whether the block is usable pass null for the error.
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() < kYResolution + 2) return fail("the device settings are too short");
  const uint32_t size = Get16(bytes, kSize);
  if (size < kYResolution + 2 || size > bytes.size()) return fail("the device settings have a wrong size");
  PrintOptions options;
  const uint32_t fields = Get32(bytes, kFields);
  if (fields & kDmPaperSize) {
    const uint32_t code = Get16(bytes, kPaperSize);
    const Paper* found = nullptr;
    for (const Paper& p : Papers()) {
      if (p.code == code) found = &p;
    }
    if (found == nullptr) return fail("paper size " + std::to_string(code) + " is not one of the printer's");
    options.paper = found;
  }
  if (fields & kDmOrientation) {
    const uint32_t orientation = Get16(bytes, kOrientation);
    if (orientation != kPortrait && orientation != kLandscape) return fail("unknown orientation");
    options.landscape = orientation == kLandscape;
  }
  if (fields & kDmPrintQuality) {
    const uint32_t quality = Get16(bytes, kPrintQuality);
    // Windows' negative quality codes are read as unsigned, -4 as 65532, and are refused here like
    // other unsupported resolutions.
    if (quality != 300 && quality != 600) return fail("resolution " + std::to_string(quality) + " dpi");
    options.resolution = static_cast<uint16_t>(quality);
  }
  const std::string_view name = bytes.substr(kDeviceName, 32);
  // Without a zero in the field, find gives npos and all 32 bytes are the name.
  options.printer = std::string(name.substr(0, name.find('\0')));
  return options;
}

HostPrinters::HostPrinters(Registry& registry, DialogHost& dialogs, RecorderEntryPoints recorder)
    : registry_(registry), dialogs_(dialogs), recorder_(recorder) {}

std::optional<DefaultPrinterInfo> HostPrinters::DefaultPrinter() {
  std::optional<std::string> name = DefaultPrinterNameInRegistry(registry_);
  if (!name) return std::nullopt;
  PrintOptions options;
  options.printer = *name;
  return DefaultPrinterInfo{*name, EncodeDevMode(options)};
}

std::optional<PrinterChoice> HostPrinters::PrintSetup(WindowHandle, const std::string& deviceName,
                                                      const std::string& devMode) {
  // A block that cannot be decoded does not stop the dialog: it opens with default options.
  // CreateDCA, by contrast, refuses such a block.
  PrintOptions options = DecodeDevMode(devMode, nullptr).value_or(PrintOptions{});
  options.printer = deviceName;
  DialogDescription d;
  d.resourceId = kPrintSetupDialogId;
  d.caption = "Print Setup";
  d.cx = 260;
  d.cy = 110;
  d.controls = {
      {ControlKind::kGroupBox, dialog::kNoId, "Printer", 0, 7, 7, 246, 30},
      {ControlKind::kComboBox, kPrinterListId, "", 0, 14, 18, 230, 80},
      {ControlKind::kGroupBox, dialog::kNoId, "Paper", 0, 7, 42, 150, 30},
      {ControlKind::kComboBox, kPaperListId, "", 0, 14, 53, 136, 80},
      {ControlKind::kGroupBox, dialog::kNoId, "Orientation", 0, 164, 42, 89, 40},
      {ControlKind::kRadioButton, kPortraitId, "P&ortrait", dialog::kWsGroup, 170, 53, 70, 10},
      {ControlKind::kRadioButton, kLandscapeId, "L&andscape", 0, 170, 66, 70, 10},
      {ControlKind::kDefPushButton, dialog::kIdOk, "OK", 0, 148, 90, 50, 14},
      {ControlKind::kPushButton, dialog::kIdCancel, "Cancel", 0, 203, 90, 50, 14},
  };
  PrintSetupController controller(deviceName, options);
  // The controller's edits are read only after OK; any other result drops them with the
  // controller.
  if (dialogs_.DoModal(d, controller) != dialog::kIdOk) return std::nullopt;
  return PrinterChoice{"winspool", deviceName, EncodeDevMode(controller.options())};
}

std::unique_ptr<PrinterDeviceContext> HostPrinters::CreateDCA(const std::string&, const std::string& deviceName,
                                                              const std::string& devMode) {
  std::optional<PrintOptions> options = DecodeDevMode(devMode, nullptr);
  if (!options || deviceName.empty()) return nullptr;
  // The caller's name wins over the block's, which may have been cut to 31 characters while a
  // printer name may have 39.
  options->printer = deviceName;
  return std::make_unique<DriverPrinterDC>(recorder_, *options);
}

}  // namespace q455::driver
