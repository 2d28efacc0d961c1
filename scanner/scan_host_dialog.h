// The scan program's hidden main window: it opens the data source, waits
// for its events and runs the transfer loop, handing each image to the
// destination the registry names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/scanbridge/twain_driver.h"
#include "platform/scan_platform.h"
#include "scanner/message_table.h"
#include "scanner/string_table.h"

namespace q455::scanner {

// One scanned image: the 1064-byte information block (BITMAPINFOHEADER and
// colour table) and its bits, bottom-up rows as the block describes.
struct ScanImage {
  std::vector<uint8_t> info;
  std::unique_ptr<uint8_t[]> bits;
  uint32_t byteCount = 0;

  uint16_t BitCount() const;
  int32_t Width() const;
  int32_t Height() const;
  int32_t XPelsPerMeter() const;
  int32_t YPelsPerMeter() const;
};

class CScanHostDialog;

// Where images go. The dialogs run on the main window's thread before the
// transfer; the deliveries on the worker thread while the main thread
// waits. A delivery returns false only for a failure that merits the
// "Accept Data Error" message after its own.
class Destinations {
 public:
  virtual ~Destinations() = default;
  // Destination "1": the save dialog; true with `outputFile` set.
  virtual bool RunSaveDialog(CScanHostDialog& host, bool isDeepImage) = 0;
  // Destination "2": print setup; true with the printer opened.
  virtual bool RunPrintSetup(CScanHostDialog& host) = 0;
  // The OCR program's output file; true with `ocrOutputFile` set.
  virtual bool RunOcrOutputDialog(CScanHostDialog& host) = 0;
  virtual bool DeliverToFile(CScanHostDialog& host, const ScanImage& image) = 0;
  virtual bool Print(CScanHostDialog& host, const ScanImage& image) = 0;
  virtual bool DeliverToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr) = 0;
};

using TwainFactory = std::function<std::unique_ptr<CTwainDriver>()>;

// The window commands of the hidden window.
inline constexpr int kCommandReopenSource = 1000;
inline constexpr int kCommandSelectSource = 1001;

class CScanHostDialog final : public MainWindowHandler {
 public:
  CScanHostDialog(ScanPlatform& platform, const StringTable& strings, const CodePage& codePage,
                  TwainFactory makeTwain, Destinations& destinations);
  ~CScanHostDialog() override;

  void OnInitDialog(MainWindow& window) override;
  void OnMessage(MainWindow& window, const WindowMessage& message) override;
  void OnDestroy(MainWindow& window) override;

  // An error message box with string `id`, translated; "%s" (its first
  // occurrence) replaced by `argument`, and `suffix` appended.
  void ShowMessage(int id, std::string_view argument = {}, std::string_view suffix = {});
  // Asks whether the existing file `path` may be replaced (yes and no, no
  // by default, under the program's caption); true for yes.
  bool ConfirmReplace(const std::string& path);
  // The panel program's window (none when it is not running); message 17
  // when its caption is not configured.
  WindowHandle FindPanelWindow();
  void BringPanelToFront();
  // The settings key (string 1).
  const std::string& registryKey() const { return registryKey_; }
  ScanPlatform& platform() { return platform_; }
  const CMessageTable& messages() const { return messageTable_; }

  // State shared with the destinations, as the window holds it.
  std::unique_ptr<CTwainDriver> twain;
  std::array<std::array<char, scanbridge::kSourceNameSize>, scanbridge::kMaxSources> sourceNames{};
  std::array<char, scanbridge::kSourceNameSize> sourceName{};
  std::string defaultPrinterName;
  std::string printerDevMode;
  std::string destinationId;
  std::string appPath;
  std::string launchPath;
  bool needOcr = false;
  std::string outputFile;
  // True when this run made `outputFile`: only then is it removed when no
  // image reaches it.
  bool outputFileCreated = false;
  std::string ocrOutputFile;
  std::unique_ptr<PrinterDeviceContext> printerDC;
  std::unique_ptr<Event> transferDone;
  ScanImage currentImage;
  bool isDeepImage = false;
  // Images announcing more bytes than this are refused as if memory ran
  // out (tests lower it).
  size_t imageMemoryLimit = SIZE_MAX;

 private:
  bool ChooseDataSource(MainWindow& window);
  bool OpenDataSource(MainWindow& window);
  void SelectSource();
  void OnCloseRequest(MainWindow& window);
  void TransferLoop(MainWindow& window);
  // One image through steps 2 to 11; false when the loop ends.
  bool TransferOne(MainWindow& window);
  void DeleteOutputFile();
  bool Deliver(const ScanImage& image);

  ScanPlatform& platform_;
  const StringTable& strings_;
  CMessageTable messageTable_;
  TwainFactory makeTwain_;
  Destinations& destinations_;
  std::string registryKey_;
  std::string caption_;
  bool sourceManagerChecked_ = false;
  bool destroyed_ = false;
  bool inTransfer_ = false;
  bool closePending_ = false;
};

}  // namespace q455::scanner
