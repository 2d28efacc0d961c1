/*
 * Lets the user tune six colour sliders against a live preview and returns the result through the
 * caller's byte block. DebugEgg doubles the settings into a local array, which the dialog edits by
 * reference, and writes them back only after OK. Scrolling and the Default button change that
 * array and invalidate the window; OnPaint then turns it into value texts and a fresh preview.
 */
#include "maintenance/color_setting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "maintenance/localize.h"
#include "recorder/bytes.h"

namespace zeb {
namespace {

using q455::ControlKind;
using q455::dialog::kNoId;

// BITMAPINFOHEADER fields.
constexpr size_t kInfoSize = 0, kInfoWidth = 4, kInfoHeight = 8, kInfoPlanes = 12, kInfoBitCount = 14,
                 kInfoCompression = 16, kInfoColorsUsed = 32;
constexpr uint32_t kInfoHeaderSize = 40;

// Order is the contract here: entry i belongs to kColorSliders[i], to member i of PreviewSliders
// and to the setting at byte 2 * i.
PreviewSliders SlidersOf(const std::array<int, kColorSliderCount>& s) { return {s[0], s[1], s[2], s[3], s[4], s[5]}; }

}  // namespace

std::optional<Bgr24Image> ImageFromPackedDib(std::string_view dib) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(dib.data());
  // Must come before the loads below, which read the fixed header straight from the bytes.
  if (dib.size() < kInfoHeaderSize) return std::nullopt;
  const uint32_t headerSize = pelo::LoadU32(bytes + kInfoSize);
  const int32_t width = pelo::LoadI32(bytes + kInfoWidth);
  const int32_t height = pelo::LoadI32(bytes + kInfoHeight);
  const uint32_t colorsUsed = pelo::LoadU32(bytes + kInfoColorsUsed);
  if (headerSize < kInfoHeaderSize || headerSize > dib.size() || pelo::LoadU16(bytes + kInfoPlanes) != 1 ||
      pelo::LoadU16(bytes + kInfoBitCount) != 24 || pelo::LoadU32(bytes + kInfoCompression) != 0 || width <= 0 ||
      height == 0 || height == INT32_MIN || colorsUsed > (1u << 24)) {
    return std::nullopt;
  }
  // The negation cannot overflow, as INT32_MIN was refused above.
  const int32_t rows = height < 0 ? -height : height;
  // The bits must be there before anything is allocated for them.
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * 3 + 3) & ~uint64_t{3};
  // Rows are padded to four bytes, so width 5 takes 15 rounded up to 16. With a 40-byte header, no
  // colour table and two rows, need is 40 + 32 = 72. Even the largest accepted width, height and
  // table keep this sum within 64 bits.
  const uint64_t start = uint64_t{headerSize} + uint64_t{colorsUsed} * 4;
  const uint64_t need = start + stride * static_cast<uint64_t>(rows);
  if (need > dib.size()) return std::nullopt;
  std::optional<Bgr24Image> image = Bgr24Image::Create(width, rows);
  if (!image) return std::nullopt;
  // The image holds its bottom row first, as a positive height stores it; a top-down bitmap of
  // three rows fills row 0 from stored row 2.
  for (int32_t y = 0; y < rows; ++y) {
    // A negative height stores the rows from the top down.
    const int32_t from = height < 0 ? rows - 1 - y : y;
    std::memcpy(image->Row(y), bytes + start + static_cast<uint64_t>(from) * image->Stride(), image->Stride());
  }
  return image;
}

q455::DialogDescription ColorSettingDescription() {
  q455::DialogDescription d;
  d.resourceId = kColorDialogId;
  d.caption = "Color Setting";
  d.cx = 250;
  d.cy = 201;
  d.fontName = "Times New Roman";
  d.fontPoints = 10;
  // The preview's frame: the picture is put in when the dialog paints.
  d.controls.push_back({ControlKind::kPicture, kPreviewPicture, "", 0, 7, 7, 88, 116});
  int y = 9;
  // Sliders are 22 units apart, with y going from 9 to 119. The texts sit 3 lower, which centres
  // their 10 units on the slider's 16.
  for (const ColorSlider& s : kColorSliders) {
    d.controls.push_back({ControlKind::kStatic, kNoId, s.label, 0, 102, y + 3, 44, 10});
    d.controls.push_back({ControlKind::kSlider, s.sliderId, "", 0, 146, y, 76, 16});
    d.controls.push_back({ControlKind::kStatic, s.valueStaticId, "", 0, 224, y + 3, 20, 10});
    y += 22;
  }
  d.controls.push_back({ControlKind::kPushButton, kDefaultButton, "Default", 0, 7, 178, 50, 14});
  d.controls.push_back({ControlKind::kDefPushButton, q455::dialog::kIdOk, "OK", 0, 136, 178, 50, 14});
  d.controls.push_back({ControlKind::kPushButton, q455::dialog::kIdCancel, "Cancel", 0, 193, 178, 50, 14});
  return d;
}

ColorSettingDialog::ColorSettingDialog(std::array<int, kColorSliderCount>& sliders, const MaintenanceContext& context)
    : sliders_(sliders), context_(context) {}

bool ColorSettingDialog::OnInitDialog(q455::DialogWindow& window) {
  for (size_t i = 0; i < kColorSliders.size(); ++i) {
    const ColorSlider& s = kColorSliders[i];
    // The range goes first because a trackbar limits a new position to the range it has at that
    // moment.
    window.SliderSetRange(s.sliderId, kSliderMin, kSliderMax);
    window.SliderSetPos(s.sliderId, sliders_[i]);
    window.SliderSetTicFreq(s.sliderId, s.tickAndPage);
    window.SliderSetPageSize(s.sliderId, s.tickAndPage);
  }
  LocalizeWindow(context_.texts, window);
  // Without the sample the preview stays empty.
  if (const std::optional<std::string> dib = context_.platform.resources.LoadBitmapResource(kSampleBitmap)) {
    sample_ = ImageFromPackedDib(*dib);
  }
  if (sample_) {
    preview_ = *sample_;
    shown_.width = sample_->Width();
    shown_.height = sample_->Height();
  }
  return true;
}

void ColorSettingDialog::OnScroll(q455::DialogWindow& window, int sliderId, int scrollCode) {
  for (size_t i = 0; i < kColorSliders.size(); ++i) sliders_[i] = window.SliderGetPos(kColorSliders[i].sliderId);
  window.InvalidateRect();
}

void ColorSettingDialog::OnCommand(q455::DialogWindow& window, int id, int notificationCode) {
  if (id != kDefaultButton || notificationCode != q455::dialog::kBnClicked) return;
  for (size_t i = 0; i < kColorSliders.size(); ++i) {
    // Both copies are reset: OnPaint shows the array, while the next OnScroll reads the controls
    // back into it.
    sliders_[i] = 0;
    window.SliderSetPos(kColorSliders[i].sliderId, 0);
  }
  window.InvalidateRect();
}

void ColorSettingDialog::OnPaint(q455::DialogWindow& window) {
  for (size_t i = 0; i < kColorSliders.size(); ++i) {
    // The caller's settings are not checked on the way in, so they are limited here, before they
    // are shown or reach the preview.
    sliders_[i] = std::clamp(sliders_[i], kSliderMin, kSliderMax);
    char text[16];
    std::snprintf(text, sizeof text, "%4d", sliders_[i]);
    window.SetDlgItemText(kColorSliders[i].valueStaticId, text);
  }
  if (!sample_) return;
  // Computed from the untouched sample each time, so adjustments do not pile up from paint to
  // paint. On failure the previous picture stays.
  if (ComputeColorPreview(*sample_, SlidersOf(sliders_), preview_) != PreviewResult::kDone) return;
  shown_.bits.assign(preview_.Bits().begin(), preview_.Bits().end());
  window.SetPicture(kPreviewPicture, shown_);
}

int32_t DebugEgg(const MaintenanceContext& context, uint8_t* settings) {
  if (settings == nullptr) return 0;
  std::array<int, kColorSliderCount> sliders{};
  for (size_t i = 0; i < sliders.size(); ++i) sliders[i] = 2 * pelo::LoadI16(settings + 2 * i);
  ColorSettingDialog dialog(sliders, context);
  // Cancel also returns 1, but leaves the block untouched; the confirmed word written below is
  // what tells OK apart.
  if (context.platform.dialogs.DoModal(ColorSettingDescription(), dialog) != q455::dialog::kIdOk) return 1;
  // Odd positions lose their last step: 25 is stored as 12 and -25 as -12, which reopen as 24 and
  // -24.
  for (size_t i = 0; i < sliders.size(); ++i) {
    // Toward zero, as the settings are half the slider positions.
    pelo::StoreI16(settings + 2 * i, static_cast<int16_t>(sliders[i] / 2));
  }
  pelo::StoreI16(settings + kColorSettingsConfirmed, 1);
  return 1;
}

}  // namespace zeb
