/*
 * Turns a dialog description into the bytes of a dialog template and converts its 8-bit texts to
 * UTF-16. BuildDialogTemplate refuses unusable descriptions first, then makes one forward pass:
 * header, menu and class words, caption, font, then the controls. Fixed parts are reserved as
 * zeros and filled in by offset, while texts are appended, so the order of the calls is the
 * layout. Positions are kept as offsets, not pointers, because the buffer can move as it grows.
 */
#include "platform/dialog_template.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace q455 {
namespace {

using namespace dialog;

// Offsets in the template's header and in each item's fixed part.
constexpr size_t kHeaderStyle = 0;
constexpr size_t kHeaderExStyle = 4;
constexpr size_t kHeaderItemCount = 8;
constexpr size_t kHeaderX = 10;
constexpr size_t kHeaderY = 12;
constexpr size_t kHeaderCx = 14;
constexpr size_t kHeaderCy = 16;
constexpr size_t kHeaderSize = 18;

constexpr size_t kItemStyle = 0;
constexpr size_t kItemExStyle = 4;
constexpr size_t kItemX = 8;
constexpr size_t kItemY = 10;
constexpr size_t kItemCx = 12;
constexpr size_t kItemCy = 14;
constexpr size_t kItemId = 16;
constexpr size_t kItemSize = 18;

// kDsSetFont goes with the point size and face name written after the caption. Without the flag a
// reader would take those words for the first control.
constexpr uint32_t kDialogStyle = kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame | kDsSetFont;
constexpr uint16_t kOrdinalMark = 0xFFFF;
// Same value as kOrdinalMark but for another field: this one fills the id, while the mark stands
// where a title's first unit would be.
constexpr uint16_t kNoIdWord = 0xFFFF;

// Bytes 0x80..0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Appends to a growing template; every value is written at its offset,
// low byte first.
class TemplateWriter {
 public:
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

  // Reserves `count` zero bytes and returns where they start.
  size_t Reserve(size_t count) {
    const size_t at = bytes_.size();
    bytes_.resize(at + count, 0);
    return at;
  }
  void PutU16(size_t at, uint16_t v) {
    bytes_[at] = static_cast<uint8_t>(v & 0xFF);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PutU32(size_t at, uint32_t v) {
    // The low half goes first, so 0x12345678 is stored as 78 56 34 12.
    PutU16(at, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  // Dialog units and positions are 16-bit signed; DialogDescriptionProblem
  // has checked that they fit.
  void PutI16(size_t at, int v) { PutU16(at, static_cast<uint16_t>(static_cast<int16_t>(v))); }

  void AppendU16(uint16_t v) { PutU16(Reserve(2), v); }
  // The text up to its first zero byte, one unit per byte, then a zero.
  void AppendText(std::string_view text) {
    for (const char c : text) {
      if (c == '\0') break;
      AppendU16(Cp1252ToUtf16(static_cast<uint8_t>(c)));
    }
    AppendU16(0);
  }
  // The outer % 4 turns a full step of 4 into 0: at size 18 it adds 2 bytes, at size 20 none.
  void AlignTo4() { Reserve((4 - bytes_.size() % 4) % 4); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

uint16_t Cp1252ToUtf16(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

std::optional<uint16_t> BitmapOrdinal(std::string_view text) {
  // A '#' and one to five digits. The length limit keeps the value at 99999 or less, so the sum
  // cannot overflow; "#65536" gets past this test and is refused by the range check below.
  if (text.size() < 2 || text.size() > 6 || text[0] != '#') return std::nullopt;
  uint32_t value = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::vector<uint8_t> BuildDialogTemplate(const DialogDescription &description) {
  // Must come before any writing: the narrowing casts below would silently cut values that do not
  // fit.
  if (DialogDescriptionProblem(description)) return {};
  // The size is stored as one unsigned 16-bit word, so 65536 would end up as 0.
  if (description.fontPoints < 0 || description.fontPoints > 0xFFFF) return {};

  TemplateWriter out;
  const size_t header = out.Reserve(kHeaderSize);
  out.PutU32(header + kHeaderStyle, kDialogStyle);
  out.PutU32(header + kHeaderExStyle, 0);
  out.PutU16(header + kHeaderItemCount, static_cast<uint16_t>(description.controls.size()));
  out.PutI16(header + kHeaderX, 0);
  out.PutI16(header + kHeaderY, 0);
  out.PutI16(header + kHeaderCx, description.cx);
  out.PutI16(header + kHeaderCy, description.cy);
  out.AppendU16(0);  // no menu
  out.AppendU16(0);  // the dialog class
  out.AppendText(description.caption);
  out.AppendU16(static_cast<uint16_t>(description.fontPoints));
  out.AppendText(description.fontName);

  for (const ControlDescription &c : description.controls) {
    // Padding goes before each item, so none follows the last one. Everything written has an even
    // size, so it is 0 or 2 bytes.
    out.AlignTo4();
    const size_t item = out.Reserve(kItemSize);
    out.PutU32(item + kItemStyle, ControlStyle(c));
    out.PutU32(item + kItemExStyle, 0);
    out.PutI16(item + kItemX, c.x);
    out.PutI16(item + kItemY, c.y);
    out.PutI16(item + kItemCx, c.cx);
    out.PutI16(item + kItemCy, c.cy);
    out.PutU16(item + kItemId, c.id == kNoId ? kNoIdWord : static_cast<uint16_t>(c.id));
    out.AppendText(WindowClassName(c.kind));
    // Only a picture's "#12" becomes an ordinal; any other kind of control keeps it as its title.
    // The ordinal form is exactly two words, with no terminating zero.
    const auto bitmap = c.kind == ControlKind::kPicture ? BitmapOrdinal(c.text) : std::nullopt;
    if (bitmap) {
      out.AppendU16(kOrdinalMark);
      out.AppendU16(*bitmap);
    } else {
      out.AppendText(c.text);
    }
    out.AppendU16(0);  // no creation data
  }
  return out.Take();
}

}  // namespace q455
