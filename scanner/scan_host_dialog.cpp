/*
 * Drives a TWAIN source from a hidden window and passes scanned images to a destination.
 * OnInitDialog loads the messages, then opens the source manager and the source; OnMessage lets
 * the driver look at window messages and starts TransferLoop when an image is ready. TransferOne
 * reads the settings, runs the destination's dialogs, fetches the image in two passes and has
 * Deliver run on a worker while the main thread waits for transferDone. Shutdown closes the source
 * before the source manager; OnDestroy drops the driver, so destroyed_ is tested before twain is
 * used again after a transfer.
 */
#include "scanner/scan_host_dialog.h"

#include <cstring>
#include <new>

#include "scanner/scan_settings.h"
#include "scanner/select_source_dialog.h"
#include "scanner/string_ids.h"

namespace q455::scanner {
namespace {

inline constexpr uint32_t kErrorBox = message_box::kOk | message_box::kIconError | message_box::kTopmost;
// Bounds the translated text alone; the argument and suffix are added afterwards in a string and
// may make the shown text longer.
inline constexpr size_t kMessageBuffer = 128;
// "source.dat" is small; a larger one is read no further than this.
inline constexpr size_t kSourceDatLimit = 1u << 20;

// Reads four bytes, lowest first, at offset `at`; a block too short for them gives 0, so the
// getters need no check of their own. The bytes 80 02 00 00 give 0x280, which is 640.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
  if (b.size() < at + 4) return 0;
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Adapts the program's file port to the reader the message table loads
// through.
class ScanFileReader final : public FileReader {
 public:
  explicit ScanFileReader(ScanFiles& files) : files_(files) {}
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    return files_.ReadFileStart(path, limit);
  }
  std::optional<std::string> ReadLibraryFile(const std::string&, size_t) override { return std::nullopt; }

 private:
  ScanFiles& files_;
};

}  // namespace

// Offset 14 is biBitCount of the BITMAPINFOHEADER, low byte first: the bytes 18 00 give 24. A
// block under 16 bytes gives 0.
uint16_t ScanImage::BitCount() const {
  return info.size() >= 16 ? static_cast<uint16_t>(info[14] | info[15] << 8) : 0;
}
int32_t ScanImage::Width() const { return static_cast<int32_t>(ReadU32(info, 4)); }
int32_t ScanImage::Height() const { return static_cast<int32_t>(ReadU32(info, 8)); }
int32_t ScanImage::XPelsPerMeter() const { return static_cast<int32_t>(ReadU32(info, 24)); }
int32_t ScanImage::YPelsPerMeter() const { return static_cast<int32_t>(ReadU32(info, 28)); }

CScanHostDialog::CScanHostDialog(ScanPlatform& platform, const StringTable& strings, const CodePage& codePage,
                                 TwainFactory makeTwain, Destinations& destinations)
    : platform_(platform),
      strings_(strings),
      messageTable_(codePage, strings),
      makeTwain_(std::move(makeTwain)),
      destinations_(destinations),
      registryKey_(strings.LoadString(kStringRegistryKey).value_or("")),
      caption_(strings.LoadString(kStringCaption).value_or("")) {}

CScanHostDialog::~CScanHostDialog() = default;

void CScanHostDialog::ShowMessage(int id, std::string_view argument, std::string_view suffix) {
  char buffer[kMessageBuffer] = {};
  messageTable_.LoadMessage(id, buffer, sizeof buffer);
  std::string text = buffer;
  // Only "%s" is filled in, as text: a translation never acts as a format.
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  text += suffix;
  platform_.messages.MessageBoxA(text, caption_, kErrorBox);
}

bool CScanHostDialog::ConfirmReplace(const std::string& path) {
  // Only the last path component is shown: "C:\Docs\Image1.bmp" asks about "Image1.bmp".
  const size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return platform_.messages.MessageBoxA(name + " already exists.\nDo you want to replace it?", caption_,
                                        message_box::kYesNo | message_box::kIconWarning |
                                            message_box::kDefaultButton2) == message_box::kIdYes;
}

// The caption is read again on each call, so a changed registry value takes effect at once.
// Callers must cope with kNoWindow, and without a caption each call shows the message again.
WindowHandle CScanHostDialog::FindPanelWindow() {
  std::optional<std::string> caption =
      platform_.registry.ReadString(RegistryHive::kCurrentUser, registryKey_, "UICaption", kUiCaptionLimit);
  if (!caption) {
    ShowMessage(kMsgNotFound, "Panelhost.dll");
    return kNoWindow;
  }
  return platform_.windows.FindWindowA(*caption);
}

void CScanHostDialog::BringPanelToFront() { platform_.windows.SetForegroundWindow(FindPanelWindow()); }

void CScanHostDialog::OnInitDialog(MainWindow& window) {
  std::optional<std::string> folder =
      platform_.registry.ReadString(RegistryHive::kCurrentUser, registryKey_, "Path", kPathLimit);
  // A missing or overlong registry value falls back to the folder name in the string table.
  if (!folder) folder = strings_.LoadString(kStringDefaultPath).value_or("");
  ScanFileReader reader(platform_.files);
  messageTable_.Load(reader, platform_.files.WindowsDirectory() + "\\TWain_32\\" + *folder + "\\message.msg");

  if (std::optional<DefaultPrinterInfo> printer = platform_.printers.DefaultPrinter()) {
    defaultPrinterName = printer->deviceName;
    printerDevMode = printer->devMode;
  }

  twain = makeTwain_();
  if (!twain || !ChooseDataSource(window)) {
    // ChooseDataSource has already closed and unloaded the source manager when it fails, so only
    // the driver object is left to drop.
    twain.reset();
    window.DestroyWindow();
    return;
  }
  if (!OpenDataSource(window)) {
    // Here the source manager is still open from ChooseDataSource and must be closed and unloaded
    // before the driver goes.
    twain->CloseSM(window.handle());
    twain->UnloadSM();
    twain.reset();
    window.DestroyWindow();
  }
}

bool CScanHostDialog::ChooseDataSource(MainWindow& window) {
  const WindowHandle hwnd = window.handle();
  // The first call makes a trial round of load, open, close and unload; only if that works is the
  // manager loaded again below, this time to stay open on success.
  if (!sourceManagerChecked_) {
    sourceManagerChecked_ = true;
    const bool ok = twain->LoadSM() && twain->OpenSM(hwnd);
    twain->CloseSM(hwnd);
    twain->UnloadSM();
    if (!ok) return false;
  }
  const std::string match(kSourceMatch);
  bool ok = twain->LoadSM() && twain->OpenSM(hwnd);
  if (ok) {
    sourceNames = {};
    // The driver gets the address of the first row of the name table, which was cleared just
    // before so that unused rows read as empty names. A result of 0 counts as failure.
    ok = twain->GetAllDriverName(sourceNames[0].data(), match.c_str()) != 0;
  }
  if (ok) {
    std::array<char, scanbridge::kSourceNameSize> name{};
    if (twain->GetDefaultDriverName(name.data(), match.c_str())) {
      sourceName = name;
      // Forces a terminator, since the name is later used as a C string.
      sourceName.back() = '\0';
    } else {
      sourceName = sourceNames[0];
    }
  }
  if (!ok) {
    twain->CloseSM(hwnd);
    twain->UnloadSM();
  }
  return ok;
}

// On failure the source is closed but the source manager stays open; the caller decides whether to
// close that too.
bool CScanHostDialog::OpenDataSource(MainWindow& window) {
  const std::string name = SourceToOpen(platform_.files.ReadFileStart(platform_.files.TempPath() + "source.dat", kSourceDatLimit));
  if (twain->OpenDS(name.c_str()) && twain->EnableDS(1, window.handle())) return true;
  twain->CloseDS();
  return false;
}

void CScanHostDialog::SelectSource() {
  CSelectSourceDialog dialog(*this);
  platform_.dialogs.DoModal(dialog.Description(), dialog);
}

void CScanHostDialog::OnMessage(MainWindow& window, const WindowMessage& message) {
  int event = scanbridge::kNotSourceEvent;
  // Without a driver the event stays kNotSourceEvent and the message falls through to the command
  // check.
  if (twain) event = twain->TwainFilter(message.window, message.message, message.wParam, message.lParam);
  // A dialog of the loop (a save or print dialog) keeps the window's
  // messages flowing while it is open, so the source's events can arrive in
  // the middle of a transfer: a close request waits until the loop is over,
  // and a transfer-ready event is already being served.
  if (event == scanbridge::kCloseRequest) {
    if (inTransfer_) {
      closePending_ = true;
    } else {
      OnCloseRequest(window);
    }
    return;
  }
  if (event == scanbridge::kTransferReady) {
    if (inTransfer_) return;
    inTransfer_ = true;
    TransferLoop(window);
    inTransfer_ = false;
    // If the window was destroyed during the loop, OnDestroy has reset twain, and OnCloseRequest
    // would use a null pointer.
    if (closePending_ && !destroyed_) {
      closePending_ = false;
      OnCloseRequest(window);
    }
    return;
  }
  if (message.message == window_message::kCommand) {
    // The command id is the low word of wParam: 0x000103E9 gives 0x03E9, which is 1001, the select
    // command.
    const int id = static_cast<int>(message.wParam & 0xFFFF);
    if (id == kCommandReopenSource && twain) OpenDataSource(window);
    if (id == kCommandSelectSource && twain) SelectSource();
  }
}

// Needs a live driver. The source is disabled before it is closed, and both happen before the
// window that was passed to it is destroyed.
void CScanHostDialog::OnCloseRequest(MainWindow& window) {
  twain->DisableDS(1, window.handle());
  twain->CloseDS();
  platform_.threads.Sleep(500);
  window.DestroyWindow();
  window.PostQuitMessage(0);
}

void CScanHostDialog::OnDestroy(MainWindow& window) {
  // Makes a second call harmless: the source manager is closed once.
  if (destroyed_) return;
  destroyed_ = true;
  if (twain) {
    twain->CloseSM(window.handle());
    twain->UnloadSM();
    twain.reset();
  }
  currentImage = ScanImage{};
}

// Called when reading the image fails. The save dialog makes a new file empty in advance, so
// without this a cancelled scan would leave a zero-byte file behind.
void CScanHostDialog::DeleteOutputFile() {
  if (!outputFile.empty() && platform_.files.FileExists(outputFile)) {
    // A file that was there before this run chose it is not this run's to
    // remove.
    if (outputFileCreated) platform_.files.DeleteFileA(outputFile);
    outputFile.clear();
    outputFileCreated = false;
  }
}

void CScanHostDialog::TransferLoop(MainWindow& window) {
  transferDone = platform_.threads.CreateEventA(false, true);
  if (!transferDone) return;
  // destroyed_ is tested before each round because TransferOne uses twain without a null check.
  while (!destroyed_ && TransferOne(window)) {
  }
  // TransferOne's early returns leave the wait cursor on; it is ended here for them.
  platform_.windows.EndWaitCursor();
  transferDone.reset();
}

bool CScanHostDialog::TransferOne(MainWindow& window) {
  platform_.windows.BeginWaitCursor();
  // Read anew for each image, so a destination changed in the registry applies from the next one.
  const DestinationSettings settings = ReadDestinationSettings(platform_.registry, registryKey_);
  destinationId = settings.destinationId;
  needOcr = settings.needOcr;
  appPath = settings.appPath;

  {
    // A null bits pointer asks for the information block alone. The depth is needed before the
    // save dialog, which offers only TIFF for 48-bit images. If this call fails, the depth counts
    // as ordinary.
    std::vector<uint8_t> info(scanbridge::kBitmapInfoSize, 0);
    tagScanData data;
    isDeepImage = false;
    if (twain->DoMemXfer(info.data(), nullptr, &data)) {
      isDeepImage = (info[14] | info[15] << 8) == 48;
    }
  }
  BringPanelToFront();

  bool prepared = true;
  if (destinationId == "1") prepared = destinations_.RunSaveDialog(*this, isDeepImage);
  if (destinationId == "2") prepared = destinations_.RunPrintSetup(*this);
  if (!prepared) {
    twain->CancelXfer();
    return false;
  }
  // Upper-cased so that the search ignores ASCII case: "C:\Apps\sPrint.exe" matches. It looks
  // anywhere in the path, not just at the file name.
  std::string upperPath = appPath;
  for (char& c : upperPath) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (upperPath.find("SPRINT.EXE") != std::string::npos && needOcr && !destinations_.RunOcrOutputDialog(*this)) {
    twain->CancelXfer();
    return false;
  }

  ScanImage image;
  image.info.assign(scanbridge::kBitmapInfoSize, 0);
  tagScanData data;
  // First pass of the real transfer: no bits yet, only the block and the byte count for the
  // buffer.
  if (!twain->DoMemXfer(image.info.data(), nullptr, &data)) {
    DeleteOutputFile();
    twain->CancelXfer();
    return false;
  }
  image.byteCount = data.imageBytes;
  // An image over the limit leaves `bits` null and so takes the same path as a failed allocation.
  if (image.byteCount <= imageMemoryLimit) {
    // The nothrow form gives null instead of an exception, and a count of 0 still allocates one
    // byte, so null means refusal only.
    image.bits.reset(new (std::nothrow) uint8_t[image.byteCount == 0 ? 1 : image.byteCount]);
  }
  // Lack of memory ends the whole program, not just this image: the source is closed, the window
  // destroyed and the quit message posted.
  if (!image.bits) {
    window.BringToFront();
    ShowMessage(kMsgNotEnoughMemory);
    DeleteOutputFile();
    twain->CancelXfer();
    twain->DisableDS(1, window.handle());
    twain->CloseDS();
    window.DestroyWindow();
    window.PostQuitMessage(0);
    return false;
  }
  BringPanelToFront();
  if (!twain->DoMemXfer(image.info.data(), image.bits.get(), &data)) {
    DeleteOutputFile();
    twain->CancelXfer();
    return false;
  }

  platform_.windows.EndWaitCursor();
  BringPanelToFront();
  // The worker reads the image through `this`, so it must be in the member before the thread
  // starts.
  currentImage = std::move(image);
  // Clears any earlier signal; otherwise Wait could return before this worker has finished.
  transferDone->Reset();
  // The worker shows its message before it signals, so that no two threads
  // show boxes at once and the next image waits for the message.
  const bool started = platform_.threads.StartThread([this] {
    if (!Deliver(currentImage)) ShowMessage(kMsgAcceptDataError);
    transferDone->Set();
  });
  // With no worker nothing would signal the event, so this must return before Wait.
  if (!started) {
    ShowMessage(kMsgAcceptDataError);
    currentImage = ScanImage{};
    return false;
  }
  transferDone->Wait();
  // Frees the bits before the next image is fetched, so two images are not held at once.
  currentImage = ScanImage{};
  BringPanelToFront();
  return true;
}

// The exact ids come first, then the leading number, so "01" also goes to the file. Numbers other
// than 1 and 2, including 0 for text without digits, go to a program.
bool CScanHostDialog::Deliver(const ScanImage& image) {
  if (destinationId == "1") return destinations_.DeliverToFile(*this, image);
  if (destinationId == "2") return destinations_.Print(*this, image);
  const uint16_t number = DestinationNumber(destinationId);
  if (number == 1) return destinations_.DeliverToFile(*this, image);
  if (number == 2) return destinations_.Print(*this, image);
  return destinations_.DeliverToProgram(*this, image, number >= 32 && needOcr);
}

}  // namespace q455::scanner
