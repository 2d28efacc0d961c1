// The colour setting dialog (251): six sliders (red, green, blue balance,
// brightness, contrast, saturation) and a preview of the sample photograph
// (bitmap 254) with them applied. The caller's settings are half the
// slider positions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "maintenance/color_preview.h"
#include "maintenance/maintenance_context.h"
#include "platform/dialog.h"

namespace zeb {

inline constexpr int kColorDialogId = 251;
inline constexpr int kPreviewPicture = 1075;
inline constexpr int kDefaultButton = 1000;
inline constexpr int kSampleBitmap = 254;

// The caller's block: six signed 16-bit settings (-50..50) in slider order,
// then the confirmed word.
inline constexpr size_t kColorSettingsSize = 14;
inline constexpr size_t kColorSettingsConfirmed = 12;
inline constexpr int kColorSliderCount = 6;

struct ColorSlider {
  int sliderId;
  int valueStaticId;
  const char* label;
  int tickAndPage;
};
inline constexpr std::array<ColorSlider, kColorSliderCount> kColorSliders = {{
    {1076, 1107, "Red :", 12},
    {1077, 1112, "Green :", 12},
    {1078, 1113, "Blue :", 12},
    {1079, 1115, "Brightness:", 12},
    {1080, 1116, "Contrast :", 12},
    {1081, 1117, "Saturation :", 20},
}};

// A 24-bit packed device-independent bitmap (as a bitmap resource holds it)
// as an image; no value when it is not one (other depths, compression,
// sizes that do not fit the bytes).
std::optional<Bgr24Image> ImageFromPackedDib(std::string_view dib);

q455::DialogDescription ColorSettingDescription();

// The dialog's state: the six slider values, the sample picture and its
// preview.
class ColorSettingDialog final : public q455::DialogController {
 public:
  // `sliders` start the sliders and receive their values on OK.
  ColorSettingDialog(std::array<int, kColorSliderCount>& sliders, const MaintenanceContext& context);

  bool OnInitDialog(q455::DialogWindow& window) override;
  void OnCommand(q455::DialogWindow& window, int id, int notificationCode) override;
  void OnScroll(q455::DialogWindow& window, int sliderId, int scrollCode) override;
  void OnPaint(q455::DialogWindow& window) override;

 private:
  std::array<int, kColorSliderCount>& sliders_;
  const MaintenanceContext& context_;
  std::optional<Bgr24Image> sample_;
  Bgr24Image preview_;
  q455::DibPicture shown_;
};

// 1; 0 only for a null block.
int32_t DebugEgg(const MaintenanceContext& context, uint8_t* settings);

}  // namespace zeb
