#include "outside/ocr/recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace q455::ocr {
namespace {

// Walks the result word by word in reading order; the iterator says where a
// block, paragraph or line begins.
Page PageFromResult(tesseract::TessBaseAPI& api) {
  Page page;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) {
    return page;
  }
  do {
    if (it->Empty(tesseract::RIL_WORD)) {
      continue;
    }
    if (page.blocks.empty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
      page.blocks.emplace_back();
    }
    Block& block = page.blocks.back();
    if (block.paragraphs.empty() || it->IsAtBeginningOf(tesseract::RIL_PARA)) {
      block.paragraphs.emplace_back();
    }
    Paragraph& paragraph = block.paragraphs.back();
    if (paragraph.lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      paragraph.lines.emplace_back();
    }
    const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    // The size comes from the line's height and the image's resolution (or
    // Tesseract's estimate of it); the other attributes need the legacy
    // engine and are not used.
    bool bold = false, italic = false, underlined = false, monospace = false, serif = false, smallcaps = false;
    int pointSize = 0;
    int fontId = 0;
    it->WordFontAttributes(&bold, &italic, &underlined, &monospace, &serif, &smallcaps, &pointSize, &fontId);
    paragraph.lines.back().words.push_back(Word{text ? text.get() : "", pointSize > 0 ? pointSize : 0});
  } while (it->Next(tesseract::RIL_WORD));
  return page;
}

}  // namespace

bool RecognizePage(Pix* image, Page& page, std::string& error) {
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, "eng") != 0) {
    error = "cannot load the English recognition data (eng.traineddata; TESSDATA_PREFIX names its folder)";
    return false;
  }
  api.SetImage(image);
  if (api.Recognize(nullptr) != 0) {
    error = "recognition failed";
    api.End();
    return false;
  }
  page = PageFromResult(api);
  api.End();
  return true;
}

}  // namespace q455::ocr
