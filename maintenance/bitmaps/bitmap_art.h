// The maintenance library's two pictures, drawn from code so that they can
// be made again exactly: bitmap 254, the colour dialog's sample photograph,
// and bitmap 265, the cartridge holders of the cartridge wizard.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "maintenance/color_preview.h"

namespace zeb::art {

inline constexpr int32_t kSampleWidth = 152;
inline constexpr int32_t kSampleHeight = 200;
inline constexpr int32_t kHoldersWidth = 400;
inline constexpr int32_t kHoldersHeight = 94;

// Three faces in light, medium and dark skin tones against a sky, over
// patches of the six saturated colours, a band of every hue from white to
// black, and a grey ramp from black (left) to white (right) along the
// bottom rows.
Bgr24Image DrawSamplePhoto();

// A picture of 16 colours: one palette index (0..15) per pixel, rows top
// first.
struct IndexedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
};

struct PaletteColor {
  uint8_t red, green, blue;
};

// The standard 16-colour palette, in its usual order: black, the eight dark
// colours and light grey, grey, then the light colours and white.
inline constexpr std::array<PaletteColor, 16> kStandardPalette16 = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The carriage with its two holders: the colour cartridge on the left, the
// black one on the right, each centred over a quarter of the width (x = 100
// and x = 300), where the dialog puts their labels. Light grey background.
IndexedImage DrawCartridgeHolders();

}  // namespace zeb::art
