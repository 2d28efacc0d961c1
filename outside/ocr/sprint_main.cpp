// SPRINT.EXE: the OCR program the scan program starts as
//   SPRINT.EXE IMAGE -out TEXTFILE
// It reads the image (any format Leptonica reads), recognises its English
// text and writes it to TEXTFILE: RTF for a .rtf name, plain UTF-8 text for
// .txt and any other name. A page without text gives an empty text file (an
// RTF document without paragraphs for .rtf) and success: the scan program
// does not look at the result. Exit status: 0 written, 1 failed (a line on
// stderr says why), 2 wrong arguments.
#include <leptonica/allheaders.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "outside/ocr/recognizer.h"
#include "outside/ocr/text_layout.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "SPRINT.EXE: %s\n", message.c_str());
  return 1;
}

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "-out") != 0) {
    std::fputs("usage: SPRINT.EXE IMAGE -out TEXTFILE\n", stderr);
    return 2;
  }
  const std::string imagePath = argv[1];
  const std::string outputPath = argv[3];

  // Leptonica's own messages would only repeat the one line below.
  setMsgSeverity(L_SEVERITY_NONE);
  const std::unique_ptr<Pix, PixDeleter> image(pixRead(imagePath.c_str()));
  if (!image) {
    return Fail("cannot read the image " + imagePath);
  }

  // Opened before the recognition, which takes seconds, so that a bad
  // output path fails at once. The caller has created the file already.
  std::FILE* out = std::fopen(outputPath.c_str(), "wb");
  if (out == nullptr) {
    return Fail("cannot write " + outputPath + ": " + std::strerror(errno));
  }

  q455::ocr::Page page;
  std::string error;
  if (!q455::ocr::RecognizePage(image.get(), page, error)) {
    std::fclose(out);
    return Fail(error);
  }
  const std::string text = q455::ocr::FormatForPath(outputPath) == q455::ocr::OutputFormat::kRtf
                               ? q455::ocr::ToRtf(page)
                               : q455::ocr::ToPlainText(page);
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const int writeError = errno;
  if (std::fclose(out) != 0 || !written) {
    return Fail("cannot write " + outputPath + ": " + std::strerror(written ? errno : writeError));
  }
  return 0;
}
