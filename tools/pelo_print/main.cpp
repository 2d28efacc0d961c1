// pelo-print: prints PDF, PNG and JPEG files through Pelo32 without CUPS.
#include <poppler-global.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/document_printer.h"
#include "driver/recorder_entry_points.h"
#include "tools/pelo_print/image_file.h"
#include "tools/pelo_print/pdf_pages.h"
#include "tools/pelo_print/print_command.h"

namespace {

using namespace q455;
using pelo_print::FileKind;

// The help text's exit status section states these values, so the two must change together.
constexpr int kExitOk = 0;
constexpr int kExitBad = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: pelo-print [options] FILE...\n"
    "       pelo-print --help\n";

constexpr const char* kHelp =
    "Prints PDF, PNG and JPEG files as one document through Pelo32 into the\n"
    "spooler Q455_SPOOLER chooses (by default the folder $Q455_ROOT/printers/PRINTER).\n"
    "A file's kind is told from its first bytes, not its name.\n"
    "\n"
    "PDF pages are drawn as CUPS rasterises them for this printer: a page the\n"
    "paper's size at its own origin on the whole paper at the job's resolution,\n"
    "then the margins are cut. As CUPS lays pages out, a page whose shape differs\n"
    "from the paper's (a landscape page, a portrait page with --landscape) is\n"
    "turned a quarter clockwise, as the printer turns landscape pages; a page\n"
    "larger than the paper is reduced to fit the printable area, a smaller one\n"
    "centred on the paper.\n"
    "\n"
    "Pictures print centred on the printable area, as CUPS's image filters print\n"
    "them with print-scaling auto: at their own size, from the resolution their\n"
    "file gives (else 200 pixels per inch), reduced to fit when they are larger.\n"
    "(Debian 12's filters fill the page by default: that is --fit-to-page.) A\n"
    "picture with more pixels than its printed size is reduced to that size\n"
    "before it is sent.\n"
    "Grey pictures print grey, transparency is laid on white paper.\n"
    "\n"
    "  --printer NAME     printer (default Q455)\n"
    "  --paper NAME       A4 (default), Letter, B5, A5, A6\n"
    "  --resolution DPI   300 (default) or 600\n"
    "  --landscape        pages in landscape; --portrait (default) undoes it\n"
    "  --per-sheet N      pages per sheet: 1 (default), 2, 4, 6\n"
    "  --poster TILES     1 (default), 2x2 or 3x3 sheets per page\n"
    "  --reverse          sheets in reverse order\n"
    "  --margins L,T,R,B  margins in millimetres (default 5,5,5,10)\n"
    "  --document NAME    document name (default: the first file's name)\n"
    "  --pages RANGES     PDF pages to print, such as 1-3,5 (each PDF given)\n"
    "  --fit-to-page      pictures as large as the printable area takes them\n"
    "  --scaling PERCENT  pictures at PERCENT (1-100) of that size\n"
    "  --ppi N            pictures at N pixels per inch, whatever their file says\n"
    "                     (one of these three at most)\n"
    "  --help             show this text\n"
    "\n"
    "One line per page goes to standard output, and a last line when the document\n"
    "was handed to the spooler. Every file is opened and its header read before the\n"
    "document starts. When a page fails later (a picture found truncated while it\n"
    "is decoded), the document is not finished and nothing of it is printed: the\n"
    "folder spooler keeps only an unfinished job-N.prn.part file.\n"
    "\n"
    "Exit status:\n"
    "  0  the document was printed\n"
    "  1  a file cannot be read or printed, or the printer refused the document\n"
    "  2  usage error\n";

// Returns the status as well as printing, so main can report and leave in one statement.
int Usage(std::string_view problem) {
  std::cerr << "pelo-print: " << problem << " (pelo-print --help shows the options)\n";
  return kExitUsage;
}

// Like Usage, but names the file at fault and gives the status for a file or printer failure.
int Bad(const std::string& file, std::string_view problem) {
  std::cerr << "pelo-print: " << file << ": " << problem << '\n';
  return kExitBad;
}

// unique_ptr calls its deleter only for a non-null pointer, so fclose is never given null here.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One file given, checked and ready to print.
struct Input {
  std::string path;
  FileKind kind = FileKind::kUnknown;
  // Set only for a PDF; main tells the two sorts of input apart by whether this is null.
  std::unique_ptr<poppler::document> pdf;
  // Kept in the order the ranges were given, and a page named by two ranges is entered twice.
  // 1-3,5 becomes 0, 1, 2, 4.
  std::vector<int> pdfPages;  // from 0
  // Declared before the reader, because members are destroyed in reverse order and the reader must
  // go before the file it reads from is closed.
  std::unique_ptr<std::FILE, FileCloser> file;
  std::unique_ptr<pelo_print::ImageReader> image;
};

// Opens `path` and reads what tells whether it can be printed: the PDF's
// pages, or the picture's header. Empty string when it can.
std::string Check(Input& in, const std::vector<pelo_print::PageRange>& ranges) {
  in.file.reset(std::fopen(in.path.c_str(), "rb"));
  if (!in.file) return "cannot be opened";
  uint8_t head[pelo_print::kKindProbeBytes];
  // A file shorter than the probe is no error: got is then just smaller, and KindOf sees only the
  // bytes that were read.
  const size_t got = std::fread(head, 1, sizeof head, in.file.get());
  // Tells a read error from a short file, since fread returns a small count for both. On Linux a
  // directory opens for reading and fails only here.
  if (std::ferror(in.file.get())) return "cannot be read";
  in.kind = pelo_print::KindOf({head, got});
  switch (in.kind) {
    case FileKind::kEmpty: return "the file is empty";
    case FileKind::kUnknown: return "not a PDF, PNG or JPEG file";
    case FileKind::kPdf: {
      // OpenPdf opens the file again by its path, so the handle used for the probe is no longer
      // needed.
      in.file.reset();
      std::string error;
      in.pdf = pelo_print::OpenPdf(in.path, &error);
      if (!in.pdf) return error;
      const int count = in.pdf->pages();
      // No ranges means every page of the document.
      if (ranges.empty()) {
        for (int p = 0; p < count; ++p) in.pdfPages.push_back(p);
      }
      for (const pelo_print::PageRange& r : ranges) {
        // Ranges are checked one at a time, so earlier ones may already be in pdfPages when a
        // later one fails: 1-3,5 on a four-page PDF leaves 0, 1, 2 there. That does no harm, as
        // main stops at the first problem.
        if (r.last > count) {
          return "--pages asks for page " + std::to_string(r.last) + ", the PDF has " + std::to_string(count);
        }
        // Ranges count from 1 with both ends included, poppler's page indices from 0.
        for (int p = r.first; p <= r.last; ++p) in.pdfPages.push_back(p - 1);
      }
      return {};
    }
    default: {
      // The probe moved the position past the signature, and the reader starts from the current
      // position, so it would miss the first bytes without this.
      std::rewind(in.file.get());
      std::string error;
      in.image = pelo_print::ImageReader::Open(in.kind, {in.file.get(), {}}, &error);
      return in.image ? std::string() : error;
    }
  }
}

std::string Dimensions(int32_t w, int32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// How a PDF page was laid on the paper, when not at its own size and origin.
std::string Laid(const pelo_print::PageFit& fit, const pelo_print::RasterSize& paper) {
  std::string text;
  if (fit.turned) text += ", turned a quarter clockwise";
  // A page that covers the whole raster from its corner needs no size or position in the progress
  // line; at most the turn is mentioned.
  if (fit.width == paper.width && fit.height == paper.height && fit.x == 0 && fit.y == 0) return text;
  text += ", drawn " + Dimensions(fit.width, fit.height) + " at " + std::to_string(fit.x) + "," + std::to_string(fit.y);
  return text;
}

// Dots at `dpi` in millimetres, to a tenth.
std::string Millimetres(int64_t dots, int dpi) {
  char text[32];
  // Dots over dots per inch gives inches, times 25.4 millimetres: 2480 dots at 300 dpi print as
  // "210.0".
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(dots) * 25.4 / dpi);
  return text;
}

void IgnorePopplerMessage(const std::string&, void*) {}

}  // namespace

int main(int argc, char** argv) {
  // The views point into argv, which lasts as long as main, so nothing is copied.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  pelo_print::CommandResult parsed = pelo_print::ParseCommand(args);
  if (!parsed.command) return Usage(parsed.error);
  pelo_print::PrintCommand& command = *parsed.command;
  if (command.help) {
    std::cout << kUsage << '\n' << kHelp;
    return kExitOk;
  }
  // poppler's own complaints about damaged files are not for the user: a
  // file it cannot use gets one line of ours.
  poppler::set_debug_error_function(IgnorePopplerMessage, nullptr);

  // Every input is checked before the printer starts, so a bad last file stops the run with
  // nothing printed. Each picture's file stays open from here until its turn comes.
  std::vector<Input> inputs(command.files.size());
  int total = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].path = command.files[i];
    const std::string problem = Check(inputs[i], command.pages);
    if (!problem.empty()) return Bad(inputs[i].path, problem + "; nothing was printed");
    // Counts printed pages for the "of N" in the progress lines: a PDF adds its chosen pages, a
    // picture one. A PDF with --pages 1-3,5 and one PNG make 5.
    total += inputs[i].pdf ? static_cast<int>(inputs[i].pdfPages.size()) : 1;
  }

  // A copy, because the document name may still have to be filled in from the first file.
  driver::PrintOptions options = command.options;
  // Reads the first file, so the command must hold at least one once help is dealt with. Only the
  // last path component is used: /tmp/a.pdf gives "a.pdf".
  if (!command.documentGiven) options.documentName = std::filesystem::path(command.files[0]).filename().string();
  // Pictures are reduced to their printed size with the recorder's scaling
  // library; without it they go at their own size and the printer scales.
  const std::unique_ptr<driver::BandScaler> scaler = driver::LoadSystemBandScaler();
  // The printer gets a plain pointer to the scaler, which is declared earlier and so is destroyed
  // after it.
  driver::DocumentPrinter printer(driver::LinkedPelo32(), options, scaler.get());
  if (!printer.Start()) {
    std::cerr << "pelo-print: " << printer.error() << "; nothing was printed\n";
    return kExitBad;
  }
  // One raster serves every PDF page, since paper, resolution and orientation hold for the whole
  // document.
  const pelo_print::RasterSize paper = pelo_print::PaperRaster(options);
  const int dpi = options.resolution;
  int done = 0;
  for (Input& in : inputs) {
    if (in.pdf) {
      for (int p : in.pdfPages) {
        // A page poppler cannot open needs no check of its own here: its size comes back 0 x 0,
        // the fit stays empty, and the rendering is then an invalid image, which the test below
        // catches.
        const pelo_print::PagePoints size = pelo_print::PdfPageSize(*in.pdf, p);
        const pelo_print::PageFit fit = pelo_print::FitPdfPage(size.width, size.height, paper, printer.geometry(), dpi);
        const poppler::image page = pelo_print::RenderPdfPage(*in.pdf, p, fit);
        if (!page.is_valid()) {
          return Bad(in.path, "page " + std::to_string(p + 1) +
                                  " cannot be drawn; the document was not finished: nothing of it is printed");
        }
        // The rows keep a reference to the rendered image, so it must stay a named local that
        // outlives them. They are handed out once, top to bottom, hence a new object for each
        // page.
        pelo_print::RenderedRows rows(page, paper, fit.x, fit.y);
        // The size announced is the whole paper, not the drawn page, because RenderedRows fills in
        // the white around it.
        if (!printer.PrintPage({paper.width, paper.height, driver::PixelFormat::kRgb24}, rows,
                               driver::Placement::kPaperPixels)) {
          // Leaves without calling Finish, as every failure inside this loop does, so the pages
          // already sent stay part of an unfinished document.
          return Bad(in.path, printer.error() + "; the document was not finished: nothing of it is printed");
        }
        // Counted only after PrintPage succeeded. endl flushes, so each line shows as soon as its
        // page is done, even through a pipe.
        std::cout << "page " << ++done << " of " << total << ": " << in.path << " page " << p + 1 << " ("
                  << Dimensions(paper.width, paper.height) << ", " << dpi << " dpi" << Laid(fit, paper) << ")"
                  << std::endl;
      }
      // Frees the document before the next file is printed instead of holding them all to the end.
      in.pdf.reset();
      continue;
    }
    pelo_print::ImageReader& image = *in.image;
    // Serves only the printed size in the progress line below; the box is not passed to PrintPage.
    const driver::PictureBox box = driver::PlacePicture(image.image(), options, printer.geometry());
    if (!printer.PrintPage(image.image(), image, driver::Placement::kPicture)) {
      // When decoding fails, the reader knows the cause, such as a truncated file, so its reason
      // goes first. An empty one means the reader did not fail and the printer's own error
      // applies.
      const std::string why = image.error().empty() ? printer.error() : image.error();
      return Bad(in.path, why + "; the document was not finished: nothing of it is printed");
    }
    std::cout << "page " << ++done << " of " << total << ": " << in.path << " ("
              << Dimensions(image.image().width, image.image().height) << ", " << image.description()
              << ", printed " << Millimetres(box.width, dpi) << " x " << Millimetres(box.height, dpi) << " mm)"
              << std::endl;
    // The reader goes before the file it reads from.
    in.image.reset();
    in.file.reset();
  }
  // Success is reported only after this: until it returns true, the pages sent do not count as a
  // printed document.
  if (!printer.Finish()) {
    std::cerr << "pelo-print: " << printer.error() << '\n';
    return kExitBad;
  }
  std::cout << "printed " << printer.pagesPrinted() << " page(s) of \"" << options.documentName << "\" to printer "
            << options.printer << std::endl;
  return kExitOk;
}
