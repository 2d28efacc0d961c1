// q455-image-compare: compares pictures for the CUPS end-to-end tests.
//
//   q455-image-compare diff A.png B.png LIMIT [AX AY AW AH BX BY BW BH]
//     the mean absolute difference (0..255, over the colour channels) of a
//     rectangle of A and one of B sampled to A's rectangle (by area); the
//     whole pictures without rectangles. Exit 0 when it is at most LIMIT.
//   q455-image-compare ink A.png X Y W H
//     prints the share of pixels in the rectangle darker than 200 (0..1).
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

bool Load(const char* path, Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return false;
  return true;
}

struct Rect {
  int x, y, w, h;
};

bool Inside(const Picture& p, const Rect& r) {
  return r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= p.width && r.y + r.h <= p.height;
}

// B's rectangle averaged over the area each pixel of A's rectangle covers.
double MeanDifference(const Picture& a, Rect ra, const Picture& b, Rect rb) {
  double sum = 0;
  for (int y = 0; y < ra.h; ++y) {
    const int by0 = rb.y + static_cast<int>(static_cast<int64_t>(y) * rb.h / ra.h);
    const int by1 = std::max(by0 + 1, rb.y + static_cast<int>(static_cast<int64_t>(y + 1) * rb.h / ra.h));
    for (int x = 0; x < ra.w; ++x) {
      const int bx0 = rb.x + static_cast<int>(static_cast<int64_t>(x) * rb.w / ra.w);
      const int bx1 = std::max(bx0 + 1, rb.x + static_cast<int>(static_cast<int64_t>(x + 1) * rb.w / ra.w));
      double acc[3] = {0, 0, 0};
      for (int yy = by0; yy < by1; ++yy) {
        for (int xx = bx0; xx < bx1; ++xx) {
          const uint8_t* q = b.At(xx, yy);
          for (int c = 0; c < 3; ++c) acc[c] += q[c];
        }
      }
      const double n = static_cast<double>((by1 - by0) * (bx1 - bx0));
      const uint8_t* pa = a.At(ra.x + x, ra.y + y);
      for (int c = 0; c < 3; ++c) sum += std::fabs(pa[c] - acc[c] / n);
    }
  }
  return sum / (3.0 * ra.w * ra.h);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "q455-image-compare: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "diff" && (argc == 5 || argc == 13)) {
    Picture a, b;
    if (!Load(argv[2], a)) return Fail(std::string("cannot read ") + argv[2]);
    if (!Load(argv[3], b)) return Fail(std::string("cannot read ") + argv[3]);
    const double limit = std::atof(argv[4]);
    Rect ra{0, 0, a.width, a.height}, rb{0, 0, b.width, b.height};
    if (argc == 13) {
      ra = {std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
      rb = {std::atoi(argv[9]), std::atoi(argv[10]), std::atoi(argv[11]), std::atoi(argv[12])};
    }
    if (!Inside(a, ra) || !Inside(b, rb)) return Fail("a rectangle lies outside its picture");
    const double d = MeanDifference(a, ra, b, rb);
    std::printf("mean difference %.3f (limit %.3f): %s %dx%d vs %s %dx%d\n", d, limit, argv[2], a.width, a.height,
                argv[3], b.width, b.height);
    return d <= limit ? 0 : 1;
  }
  if (mode == "ink" && argc == 7) {
    Picture a;
    if (!Load(argv[2], a)) return Fail(std::string("cannot read ") + argv[2]);
    const Rect r{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    if (!Inside(a, r)) return Fail("the rectangle lies outside the picture");
    size_t dark = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint8_t* p = a.At(x, y);
        dark += (p[0] + p[1] + p[2]) < 600;
      }
    }
    std::printf("%.6f\n", static_cast<double>(dark) / (static_cast<double>(r.w) * r.h));
    return 0;
  }
  return Fail("usage: diff A B LIMIT [AX AY AW AH BX BY BW BH] | ink A X Y W H");
}
