// q455-make-document: writes a multi-page A4 PDF of the kind people print:
// headings and paragraphs of text, ruled lines and shapes, and a
// photograph, every page a little different. The tests and the demo print
// it through CUPS and pelo-print.
//
//   q455-make-document OUT.pdf PAGES
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kWidth = 595, kHeight = 842;  // A4 in points, as the printer's PPD has it
constexpr double kMargin = 42;

// A landscape photograph made of pixels: sky, a sun, hills, a field and
// some grain, so that it has smooth gradients and fine detail.
cairo_surface_t* Photo(int seed) {
  const int w = 480, h = 320;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      int r = 80 + y / 3, g = 140 + y / 4, b = 240 - y / 3;
      const int sx = x - 360 + 20 * seed, sy = y - 70;
      if (sx * sx + sy * sy < 36 * 36) r = 255, g = 214, b = 80;
      const int hill = 190 + static_cast<int>(25 * std::sin((x + 37 * seed) / 47.0)) + ((x - 150) * (x - 150)) / 900;
      if (y > hill) r = 40 + y / 7, g = 110 + (x * 13 + seed) % 30, b = 45;
      if (y > 270) r = 120 + x / 9, g = 90 + (y % 7) * 3, b = 40;
      const int grain = ((x * 73 + y * 151 + seed * 31) % 19) - 9;
      r = std::clamp(r + grain, 0, 255), g = std::clamp(g + grain, 0, 255), b = std::clamp(b + grain, 0, 255);
      row[x] = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void Text(cairo_t* cr, double x, double y, double size, const std::string& text, bool bold = false) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                          bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

const char* const kParagraph[] = {
    "The Q455 prints on plain paper, photo paper and envelopes at 300 or",
    "600 dots per inch. Its two cartridges, one for colour and one for",
    "black, are aligned from the maintenance dialog; after a cartridge",
    "change the printer asks for an alignment page on its own.",
    "Several pages fit on one sheet (2, 4 or 6), and one page can be",
    "enlarged over four or nine sheets for a poster.",
};

void DrawPage(cairo_t* cr, int page, int pages) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Title bar and heading.
  cairo_set_source_rgb(cr, 0.12, 0.22, 0.45);
  cairo_rectangle(cr, kMargin, kMargin, kWidth - 2 * kMargin, 40);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  Text(cr, kMargin + 12, kMargin + 27, 20, "Q455 test document, page " + std::to_string(page), true);

  // Paragraphs.
  cairo_set_source_rgb(cr, 0, 0, 0);
  double y = kMargin + 75;
  for (int p = 0; p < 2; ++p) {
    for (const char* line : kParagraph) {
      Text(cr, kMargin, y, 11, line);
      y += 15;
    }
    y += 10;
  }

  // The photograph, scaled to a box.
  cairo_surface_t* photo = Photo(page);
  cairo_save(cr);
  const double px = kMargin, py = y + 5, pw = 300, ph = 200;
  cairo_translate(cr, px, py);
  cairo_scale(cr, pw / 480, ph / 320);
  cairo_set_source_surface(cr, photo, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(photo);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  Text(cr, px, py + ph + 14, 9, "Figure " + std::to_string(page) + ": a field under a summer sky.");

  // Beside it: coloured shapes.
  const double sx = px + pw + 25;
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
  cairo_rectangle(cr, sx, py, 80, 50);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.6, 0.2);
  cairo_arc(cr, sx + 120, py + 25, 25, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.95, 0.8, 0.1);
  cairo_move_to(cr, sx, py + 150);
  cairo_line_to(cr, sx + 70, py + 80);
  cairo_line_to(cr, sx + 140, py + 150);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  // A ruled table: thin and thick lines, a diagonal and a dashed line.
  const double ty = py + ph + 40, tw = kWidth - 2 * kMargin, th = 180;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.5);
  for (int i = 0; i <= 6; ++i) {
    cairo_move_to(cr, kMargin, ty + i * th / 6);
    cairo_line_to(cr, kMargin + tw, ty + i * th / 6);
  }
  for (int i = 0; i <= 4; ++i) {
    cairo_move_to(cr, kMargin + i * tw / 4, ty);
    cairo_line_to(cr, kMargin + i * tw / 4, ty + th);
  }
  cairo_stroke(cr);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 4; ++c) {
      Text(cr, kMargin + c * tw / 4 + 6, ty + r * th / 6 + 19, 10,
           r == 0 ? std::string("Column ") + char('A' + c) : std::to_string((r * 7 + c * 13 + page) % 100));
    }
  }
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.7);
  cairo_move_to(cr, kMargin, ty + th + 30);
  cairo_line_to(cr, kMargin + tw, ty + th + 60);
  cairo_stroke(cr);
  const double dashes[] = {8, 4};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, kMargin, ty + th + 80);
  cairo_line_to(cr, kMargin + tw, ty + th + 80);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);

  // Footer.
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  Text(cr, kMargin, kHeight - kMargin, 9, "Page " + std::to_string(page) + " of " + std::to_string(pages));
}

// cairo marks every page as a transparency group, although these pages are
// opaque. CUPS's page preparation turns each page into a form that keeps the
// mark, and poppler draws such a form as a group of its own, so the edges of
// fills and lines come out a little different from the page drawn directly.
// Without the mark both draw the same pixels. Each mark is overwritten with
// spaces, which keeps every byte offset (and so the file's index) valid.
bool DropPageGroups(const char* path) {
  std::FILE* f = std::fopen(path, "r+b");
  if (f == nullptr) return false;
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  bool ok = !std::ferror(f);
  for (size_t at = bytes.find("/Group"); ok && at != std::string::npos; at = bytes.find("/Group", at + 1)) {
    const size_t open = bytes.find_first_not_of(" \r\n\t", at + 6);
    if (open == std::string::npos || bytes.compare(open, 2, "<<") != 0) continue;
    const size_t close = bytes.find(">>", open + 2);
    if (close == std::string::npos || bytes.find("<<", open + 2) < close) continue;  // not a plain dictionary
    bytes.replace(at, close + 2 - at, close + 2 - at, ' ');
  }
  ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: q455-make-document OUT.pdf PAGES\n");
    return 2;
  }
  char* end = nullptr;
  const long pages = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || pages < 1 || pages > 1000) {
    std::fprintf(stderr, "q455-make-document: PAGES must be a number from 1 to 1000\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create(argv[1], kWidth, kHeight);
  // Fixed metadata, so that the same build makes the same file.
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Q455 test document");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00Z");
  cairo_t* cr = cairo_create(surface);
  for (int page = 1; page <= pages; ++page) {
    DrawPage(cr, page, static_cast<int>(pages));
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "q455-make-document: %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  if (!DropPageGroups(argv[1])) {
    std::fprintf(stderr, "q455-make-document: %s: cannot rewrite the file\n", argv[1]);
    return 1;
  }
  return 0;
}
