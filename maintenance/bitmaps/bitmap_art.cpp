#include "maintenance/bitmaps/bitmap_art.h"

#include <algorithm>
#include <cmath>

namespace zeb::art {

namespace {

// The photograph is a function of continuous coordinates (x right, y down,
// in pixels), sampled 4 x 4 times per pixel and averaged, so every edge is
// smooth. Only +, -, x, / on doubles and one final rounding: the same bytes
// on every IEEE machine, so the committed file can be checked against a
// fresh run.
struct Color {
  double r, g, b;
};

Color Mix(Color a, Color b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Color Scale(Color c, double k) { return {c.r * k, c.g * k, c.b * k}; }
double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// Inside the ellipse centred at (cx, cy) with half-axes rx, ry: the squared
// normalised distance, below 1 inside.
double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy;
}

// Fully saturated colour of hue position h (0..6: red, yellow, green, cyan,
// blue, magenta, back to red).
Color HueColor(double h) {
  const int sextant = std::min(static_cast<int>(h), 5);
  const double f = h - sextant;
  switch (sextant) {
    case 0:
      return {255, 255 * f, 0};
    case 1:
      return {255 * (1 - f), 255, 0};
    case 2:
      return {0, 255, 255 * f};
    case 3:
      return {0, 255 * (1 - f), 255};
    case 4:
      return {255 * f, 0, 255};
    default:
      return {255, 0, 255 * (1 - f)};
  }
}

struct Person {
  double cx, cy;  // centre of the head
  Color skin, hair, shirt;
};

constexpr double kHeadRx = 17, kHeadRy = 22;
constexpr double kSceneBottom = 112;

const Person kPeople[] = {
    {27, 57, {250, 218, 190}, {150, 82, 36}, {205, 32, 40}},  // light skin, auburn hair, red shirt
    {76, 53, {214, 158, 114}, {38, 30, 28}, {36, 148, 66}},   // medium skin, black hair, green shirt
    {125, 57, {132, 84, 56}, {24, 20, 20}, {40, 72, 196}},    // dark skin, black hair, blue shirt
};

// Skin lit from the upper left: brightest at a spot above and left of the
// centre, darker towards the far edge.
Color Shaded(Color base, double x, double y, double cx, double cy, double rx, double ry) {
  const double d = EllipseDistance(x, y, cx - 0.35 * rx, cy - 0.4 * ry, rx, ry);
  return Scale(base, std::max(0.62, 1.12 - 0.28 * d));
}

// What one person puts at (x, y) over `under`.
Color PersonAt(const Person& p, double x, double y, Color under) {
  Color c = under;
  // Neck, then shoulders and shirt, shaded towards the bottom and the sides.
  if (std::abs(x - p.cx) < 7 && y > p.cy + 12) c = Scale(p.skin, 0.78 + 0.1 * Clamp01((p.cx + 7 - x) / 14));
  const double shoulders = EllipseDistance(x, y, p.cx, kSceneBottom + 4, 27, 29);
  if (shoulders < 1) c = Scale(p.shirt, 1.05 - 0.35 * shoulders - 0.15 * Clamp01((y - 87) / 25));
  // Hair behind the head, ears.
  if (EllipseDistance(x, y, p.cx, p.cy - 4, kHeadRx + 3, kHeadRy + 2) < 1) c = Scale(p.hair, 0.92);
  for (double side : {-1.0, 1.0}) {
    if (EllipseDistance(x, y, p.cx + side * kHeadRx, p.cy + 1, 3.2, 5.5) < 1) c = Scale(p.skin, 0.82);
  }
  // Face.
  if (EllipseDistance(x, y, p.cx, p.cy, kHeadRx, kHeadRy) < 1) {
    c = Shaded(p.skin, x, y, p.cx, p.cy, kHeadRx, kHeadRy);
    // Fringe: hair over the top of the forehead, with a gentle curve.
    const double fringe = p.cy - 0.5 * kHeadRy + 0.016 * (x - p.cx) * (x - p.cx);
    if (y < fringe) c = Mix(p.hair, {255, 255, 255}, 0.12 * Clamp01((fringe - y) / 8));
    // Eyes: white, then the iris.
    for (double side : {-1.0, 1.0}) {
      const double ex = p.cx + side * 0.38 * kHeadRx, ey = p.cy - 0.02 * kHeadRy;
      if (EllipseDistance(x, y, ex, ey, 3.0, 1.9) < 1) c = {245, 245, 240};
      if (EllipseDistance(x, y, ex, ey, 1.5, 1.5) < 1) c = {60, 40, 30};
      // Brows.
      if (EllipseDistance(x, y, ex, ey - 4.2, 3.6, 0.9) < 1) c = Scale(p.hair, 0.8);
    }
    // Nose shadow.
    if (EllipseDistance(x, y, p.cx + 1.0, p.cy + 0.28 * kHeadRy, 1.6, 2.6) < 1) c = Scale(p.skin, 0.8);
    // Mouth: the lower half of a flat ellipse.
    const double my = p.cy + 0.5 * kHeadRy;
    if (y > my - 0.6 && EllipseDistance(x, y, p.cx, my, 5.5, 2.6) < 1) {
      c = {p.skin.r * 0.82 + 20, p.skin.g * 0.45, p.skin.b * 0.45};
    }
  }
  return c;
}

Color SceneAt(double x, double y) {
  // Sky, deep blue at the top to pale near the horizon, a little warmer on
  // the right.
  Color c = Mix({70, 128, 212}, {222, 234, 246}, Clamp01(y / kSceneBottom));
  c = Mix(c, {250, 236, 214}, 0.18 * Clamp01(x / 152));
  // A sun in the upper right corner, with a soft halo.
  const double sun = EllipseDistance(x, y, 140, 12, 11, 11);
  if (sun < 1) {
    c = Mix({255, 238, 120}, {255, 250, 210}, Clamp01(1 - sun));
  } else if (sun < 2.2) {
    c = Mix(c, {255, 240, 170}, 0.5 * (2.2 - sun) / 1.2);
  }
  for (const Person& p : kPeople) c = PersonAt(p, x, y, c);
  return c;
}

// Bands from the top: the scene, a separating line, the six saturated
// colours, a line, every hue from white through full colour to black, a
// line, the grey ramp.
constexpr int32_t kPatchesTop = 114, kHuesTop = 136, kHuesBottom = 176, kRampTop = 178;
constexpr Color kSeparator = {236, 236, 236};

Color BandsAt(double x, double y) {
  if (y < kSceneBottom) return SceneAt(x, y);
  if (y < kPatchesTop || (y >= 134 && y < kHuesTop) || (y >= kHuesBottom && y < kRampTop)) return kSeparator;
  if (y < 134) {
    static constexpr Color kPatches[6] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                          {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};
    const int patch = static_cast<int>(x) * 6 / kSampleWidth;
    // One pixel of separator between patches.
    if (patch > 0 && static_cast<int>(x) * 6 / kSampleWidth != (static_cast<int>(x) - 1) * 6 / kSampleWidth) {
      return kSeparator;
    }
    return kPatches[patch];
  }
  if (y < kHuesBottom) {
    const Color hue = HueColor(x / kSampleWidth * 6);
    const double t = (y - kHuesTop) / (kHuesBottom - kHuesTop);  // 0 top .. 1 bottom
    return t < 0.5 ? Mix({255, 255, 255}, hue, t * 2) : Mix(hue, {0, 0, 0}, (t - 0.5) * 2);
  }
  return {};  // the ramp is written exactly per pixel
}

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// The holders picture, drawn on palette indices.
enum Index : uint8_t {
  kBlack = 0,
  kGrey = 8,
  kSilver = 7,
  kWhite = 15,
  kCyan = 14,
  kMagenta = 13,
  kYellow = 11,
  kNavy = 4,
};

class IndexCanvas {
 public:
  explicit IndexCanvas(IndexedImage& image) : image_(image) {}

  void Set(int32_t x, int32_t y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < image_.width && y < image_.height) {
      image_.indices[static_cast<size_t>(y) * static_cast<size_t>(image_.width) + static_cast<size_t>(x)] = index;
    }
  }
  // Inclusive corners.
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) Set(x, y, index);
    }
  }
  void Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
    HLine(x0, x1, y0, index);
    HLine(x0, x1, y1, index);
    VLine(x0, y0, y1, index);
    VLine(x1, y0, y1, index);
  }
  void HLine(int32_t x0, int32_t x1, int32_t y, uint8_t index) { Fill(x0, y, x1, y, index); }
  void VLine(int32_t x, int32_t y0, int32_t y1, uint8_t index) { Fill(x, y0, x, y1, index); }
  // A filled box with its corners cut by one pixel, outlined.
  void RoundBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t fill, uint8_t outline) {
    Fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
    HLine(x0 + 1, x1 - 1, y0, outline);
    HLine(x0 + 1, x1 - 1, y1, outline);
    VLine(x0, y0 + 1, y1 - 1, outline);
    VLine(x1, y0 + 1, y1 - 1, outline);
  }
  // A raised box: light top and left edges, dark bottom and right ones.
  void Raised(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t fill) {
    Fill(x0, y0, x1, y1, fill);
    Frame(x0, y0, x1, y1, kBlack);
    HLine(x0 + 1, x1 - 1, y0 + 1, kWhite);
    VLine(x0 + 1, y0 + 1, y1 - 1, kWhite);
    HLine(x0 + 1, x1 - 1, y1 - 1, kGrey);
    VLine(x1 - 1, y0 + 1, y1 - 1, kGrey);
  }

 private:
  IndexedImage& image_;
};

constexpr int32_t kHolderHalfWidth = 72;
constexpr int32_t kHolderTop = 30, kWallTop = 56, kHolderBottom = 80;
constexpr int32_t kCartridgeTop = 6, kCartridgeHalfWidth = 54;

// One holder centred at cx with its cartridge: the back and sides of the
// holder, the dark well, the cartridge standing in it, then the front wall
// hiding the cartridge's lower part, with the latch.
void DrawHolder(IndexCanvas& canvas, int32_t cx, bool colour) {
  const int32_t x0 = cx - kHolderHalfWidth, x1 = cx + kHolderHalfWidth;
  canvas.Raised(x0, kHolderTop, x1, kHolderBottom, kGrey);
  canvas.Fill(x0 + 7, kHolderTop + 5, x1 - 7, kWallTop, kBlack);

  const int32_t c0 = cx - kCartridgeHalfWidth, c1 = cx + kCartridgeHalfWidth;
  const uint8_t body = colour ? kWhite : kGrey;
  canvas.RoundBox(c0, kCartridgeTop, c1, kWallTop + 10, body, kBlack);
  // The grip on top: a raised strip with ridges.
  canvas.Fill(c0 + 1, kCartridgeTop + 1, c1 - 1, kCartridgeTop + 9, kSilver);
  canvas.HLine(c0 + 1, c1 - 1, kCartridgeTop + 10, kBlack);
  for (int32_t x = c0 + 8; x <= c1 - 8; x += 6) canvas.VLine(x, kCartridgeTop + 3, kCartridgeTop + 7, kGrey);
  // Ink windows: cyan, magenta, yellow for the colour cartridge, one wide
  // black window for the black one.
  const int32_t wTop = kCartridgeTop + 16, wBottom = kWallTop - 4;
  if (colour) {
    const uint8_t inks[3] = {kCyan, kMagenta, kYellow};
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t w0 = c0 + 9 + i * 32;
      canvas.RoundBox(w0, wTop, w0 + 25, wBottom, inks[i], kBlack);
      canvas.VLine(w0 + 3, wTop + 3, wBottom - 3, kWhite);  // a highlight on the glass
    }
  } else {
    canvas.RoundBox(c0 + 20, wTop, c1 - 20, wBottom, kBlack, kBlack);
    canvas.VLine(c0 + 24, wTop + 3, wBottom - 3, kGrey);
  }
  // A side edge of light on the cartridge body.
  canvas.VLine(c0 + 2, kCartridgeTop + 12, kWallTop - 2, kSilver);

  // Front wall.
  canvas.Raised(x0 + 3, kWallTop, x1 - 3, kHolderBottom - 3, kSilver);
  // Latch in the middle of the wall's top edge.
  canvas.Raised(cx - 14, kWallTop - 4, cx + 14, kWallTop + 8, kSilver);
  canvas.HLine(cx - 8, cx + 8, kWallTop + 2, kGrey);
  canvas.HLine(cx - 8, cx + 8, kWallTop + 4, kGrey);
  // Contacts: a row of small pads along the bottom of the wall.
  for (int32_t x = x0 + 16; x <= x1 - 20; x += 10) canvas.Fill(x, kHolderBottom - 11, x + 4, kHolderBottom - 8, kGrey);
}

}  // namespace

Bgr24Image DrawSamplePhoto() {
  Bgr24Image image = *Bgr24Image::Create(kSampleWidth, kSampleHeight);
  for (int32_t y = 0; y < kSampleHeight; ++y) {
    uint8_t* row = image.Row(kSampleHeight - 1 - y);  // the image is bottom-up
    for (int32_t x = 0; x < kSampleWidth; ++x) {
      Color sum{0, 0, 0};
      if (y >= kRampTop) {
        // Rounded 255 x / 151: exactly black at the left and white at the right.
        const int32_t v = (x * 255 + (kSampleWidth - 1) / 2) / (kSampleWidth - 1);
        sum = {static_cast<double>(v), static_cast<double>(v), static_cast<double>(v)};
      } else {
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            const Color c = BandsAt(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            sum = {sum.r + c.r / 16, sum.g + c.g / 16, sum.b + c.b / 16};
          }
        }
      }
      row[3 * x] = ToByte(sum.b);
      row[3 * x + 1] = ToByte(sum.g);
      row[3 * x + 2] = ToByte(sum.r);
    }
  }
  return image;
}

IndexedImage DrawCartridgeHolders() {
  IndexedImage image{kHoldersWidth, kHoldersHeight,
                     std::vector<uint8_t>(static_cast<size_t>(kHoldersWidth) * kHoldersHeight, kSilver)};
  IndexCanvas canvas(image);
  // The carriage the holders ride on, and the guide rod it slides along.
  canvas.HLine(4, kHoldersWidth - 5, 86, kBlack);
  canvas.HLine(4, kHoldersWidth - 5, 87, kWhite);
  canvas.HLine(4, kHoldersWidth - 5, 88, kGrey);
  canvas.HLine(4, kHoldersWidth - 5, 89, kBlack);
  canvas.Raised(14, 74, kHoldersWidth - 15, 90, kGrey);
  canvas.HLine(16, kHoldersWidth - 17, 82, kBlack);
  DrawHolder(canvas, 100, true);
  DrawHolder(canvas, 300, false);
  // The belt clamp between the holders.
  canvas.Raised(186, 48, 213, 80, kGrey);
  canvas.Fill(193, 54, 206, 62, kNavy);
  canvas.Frame(193, 54, 206, 62, kBlack);
  return image;
}

}  // namespace zeb::art
