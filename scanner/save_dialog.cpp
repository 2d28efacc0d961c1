#include "scanner/save_dialog.h"

#include <cstdint>

#include "scanner/scan_host_dialog.h"
#include "scanner/string_ids.h"

namespace q455::scanner {
namespace {

constexpr std::string_view kCommonTypes =
    "Bitmap files (*.bmp)|*.bmp|Tiff files (*.tif)|*.tif|TGA files (*.tga)|*.tga|Pcx files (*.pcx)|*.pcx|"
    "Png files (*.png)|*.png|";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == Lower(end);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string DocumentsOrCurrent(CScanHostDialog& host) {
  return host.platform().files.DocumentsFolder().value_or("");
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

}  // namespace

std::string ImageFilter(int pixelType, bool isDeepImage) {
  if (isDeepImage) return "Tiff files (*.tif)|*.tif||";
  std::string filter(kCommonTypes);
  if (pixelType == 0) return filter + "Gif files (*.gif)|*.gif||";
  if (pixelType == 1) return filter + "Gif files (*.gif)|*.gif|Jpeg files (*.jpg)|*.jpg||";
  return filter + "Jpeg files (*.jpg)|*.jpg||";
}

std::vector<std::string> FilterExtensions(std::string_view filter) {
  std::vector<std::string> extensions;
  size_t field = 0;
  size_t start = 0;
  for (size_t i = 0; i <= filter.size(); ++i) {
    if (i < filter.size() && filter[i] != '|') continue;
    const std::string_view part = filter.substr(start, i - start);
    if (field % 2 == 1) {
      const size_t dot = part.find('.');
      extensions.push_back(dot == std::string_view::npos ? std::string() : std::string(part.substr(dot)));
    }
    if (part.empty() && field % 2 == 0) break;  // "||" ends the filter
    ++field;
    start = i + 1;
  }
  return extensions;
}

CMyFileDialog::CMyFileDialog(CScanHostDialog& host, int pixelType, bool isDeepImage)
    : host_(host),
      isDeepImage_(isDeepImage),
      filter_(ImageFilter(pixelType, isDeepImage)),
      extensions_(FilterExtensions(filter_)) {}

std::optional<std::string> CMyFileDialog::OnTypeChange(const std::string& name, int index) {
  if (index < 1 || static_cast<size_t>(index) > extensions_.size()) return std::nullopt;
  std::string changed = name;
  for (const std::string& known : extensions_) {
    if (EndsWithIgnoringCase(changed, known)) {
      changed.resize(changed.size() - known.size());
      break;
    }
  }
  return changed + extensions_[index - 1];
}

bool CMyFileDialog::OnFileNameOk(const std::string& folder, const std::string& name, int index) {
  std::string accepted = name;
  if (index >= 1 && static_cast<size_t>(index) <= extensions_.size() &&
      !EndsWithIgnoringCase(accepted, extensions_[index - 1])) {
    accepted += extensions_[index - 1];
  }
  const size_t lastDot = accepted.rfind('.');
  if (Trim(std::string_view(accepted).substr(0, lastDot)).empty()) return false;
  ScanFiles& files = host_.platform().files;
  const std::string probe = Join(folder, "~test");
  if (!files.WriteFile(probe, "")) {
    host_.ShowMessage(kMsgInvalidDirectory);
    return false;
  }
  files.DeleteFileA(probe);
  // The dialog asked before replacing the name it was given; the file
  // written is named here, with the type's extension and the title
  // trimmed. When that is another, existing file, it is replaced only with
  // the user's yes.
  const std::string finalPath = FinalImagePath(folder, accepted, isDeepImage_);
  if (finalPath != Join(folder, name) && files.FileExists(finalPath) && !host_.ConfirmReplace(finalPath)) {
    return false;
  }
  acceptedFolder_ = folder;
  acceptedName_ = accepted;
  return true;
}

std::string FinalImagePath(const std::string& folder, const std::string& name, bool isDeepImage) {
  const size_t firstDot = name.find('.');
  const std::string title(Trim(std::string_view(name).substr(0, firstDot)));
  const std::string rest = firstDot == std::string::npos ? std::string() : name.substr(firstDot + 1);
  return Join(folder, title + "." + (isDeepImage ? std::string("tif") : rest));
}

std::optional<std::string> CMyFileDialog::DoModal(uint16_t& imageNumber) {
  SaveFileRequest request;
  request.filter = filter_;
  request.initialFolder = DocumentsOrCurrent(host_);
  // The suggestion is the next number whose file, with the first type's
  // extension, does not exist yet: confirming it never replaces a file.
  // The counter wraps with its 16 bits; when every number is taken, the
  // first is suggested and the replace question guards it.
  ScanFiles& files = host_.platform().files;
  uint16_t number = imageNumber;
  for (uint32_t tried = 0; tried <= UINT16_MAX; ++tried, ++number) {
    if (!files.FileExists(FinalImagePath(request.initialFolder, "Image" + std::to_string(number) + extensions_.front(),
                                         isDeepImage_))) {
      break;
    }
  }
  request.fileName = "Image" + std::to_string(number);
  imageNumber = static_cast<uint16_t>(number + 1);
  request.owner = host_.FindPanelWindow();
  request.overwritePrompt = true;
  request.menuFontAndForeground = true;
  acceptedName_.clear();
  if (!host_.platform().fileDialogs.GetSaveFileNameA(request, *this) || acceptedName_.empty()) return std::nullopt;
  return FinalImagePath(acceptedFolder_, acceptedName_, isDeepImage_);
}

bool RunImageSaveDialog(CScanHostDialog& host, bool isDeepImage, uint16_t& imageNumber) {
  int pixelType = 2;
  if (host.twain) host.twain->GetCapImageType(&pixelType);
  CMyFileDialog dialog(host, pixelType, isDeepImage);
  const std::optional<std::string> path = dialog.DoModal(imageNumber);
  if (!path) {
    host.outputFile.clear();
    host.outputFileCreated = false;
    return false;
  }
  host.outputFile = *path;
  // A new file is made empty now, so that the image finds it. A file the
  // user chose to replace keeps its bytes until an image is written over
  // it: when no image comes, it is left as it was.
  ScanFiles& files = host.platform().files;
  host.outputFileCreated = !files.FileExists(host.outputFile);
  if (host.outputFileCreated) files.WriteFile(host.outputFile, "");
  return true;
}

bool RunOcrOutputDialog(CScanHostDialog& host) {
  SaveFileRequest request;
  request.filter = std::string(kTextFilter);
  request.defaultExtension = "txt";
  request.initialFolder = DocumentsOrCurrent(host);
  request.owner = host.FindPanelWindow();
  request.pathMustExist = true;
  SaveFileHooks plain;
  const std::optional<SaveFileResult> result = host.platform().fileDialogs.GetSaveFileNameA(request, plain);
  if (!result) return false;
  host.ocrOutputFile = result->path;
  return true;
}

}  // namespace q455::scanner
