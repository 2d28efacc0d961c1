// The save dialogs of the scan program: the image file dialog, whose file
// types follow the image's pixel type, and the OCR program's text file
// dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_dialog.h"

namespace q455::scanner {

class CScanHostDialog;

// The filter of the image file dialog for a pixel type (0 black and white,
// 1 grey, anything else colour), or TIFF alone for a 48-bit image.
std::string ImageFilter(int pixelType, bool isDeepImage);
inline constexpr std::string_view kTextFilter = "Text Files (*.txt)|*.txt|RTF Files (*.rtf)|*.rtf||";

// The extensions of a filter's types, in order, with their dot (".bmp").
std::vector<std::string> FilterExtensions(std::string_view filter);

// The image file dialog: suggests "Image<n>", keeps the name's extension in
// step with the chosen type, and accepts only a name with a title in a
// folder it can write to (else message 15).
class CMyFileDialog final : public SaveFileHooks {
 public:
  CMyFileDialog(CScanHostDialog& host, int pixelType, bool isDeepImage);

  std::optional<std::string> OnTypeChange(const std::string& name, int index) override;
  bool OnFileNameOk(const std::string& folder, const std::string& name, int index) override;

  // Shows the dialog with the suggestion "Image<imageNumber>" (and counts
  // the number up). The final path, or no value when it was cancelled.
  std::optional<std::string> DoModal(uint16_t& imageNumber);

 private:
  CScanHostDialog& host_;
  bool isDeepImage_;
  std::string filter_;
  std::vector<std::string> extensions_;
  std::string acceptedFolder_;
  std::string acceptedName_;
};

// The final path of a confirmed name: the folder, the title (before the
// first dot, spaces trimmed), a dot and the rest after that dot, or "tif"
// for a 48-bit image.
std::string FinalImagePath(const std::string& folder, const std::string& name, bool isDeepImage);

// The save dialog of destination "1": sets `outputFile` and makes it an
// empty file unless the user chose to replace an existing one (then
// `outputFileCreated` is false and the file is untouched); false (and
// `outputFile` empty) when cancelled.
bool RunImageSaveDialog(CScanHostDialog& host, bool isDeepImage, uint16_t& imageNumber);
// The OCR program's output file: sets `ocrOutputFile`; false when cancelled.
bool RunOcrOutputDialog(CScanHostDialog& host);

}  // namespace q455::scanner
