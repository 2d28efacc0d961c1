// The CUPS spooler: each open printer is one connection of its own to the
// scheduler (never libcups's shared default one), on which a raw document
// becomes a job: Create-Job at StartDocPrinterA, one Send-Document whose
// body streams the bytes from the first write, and its answer at
// EndDocPrinter. Every wait is bounded by CupsTimeLimits, after which the
// call fails.
#include "platform/posix/cups_spooler_posix.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace q455::posix {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kMaxTitle = 255;  // IPP_MAX_NAME - 1

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// IPP's successful-ok statuses are 0x0000 to 0x00FF.
bool Succeeded(ipp_status_t status) { return static_cast<int>(status) >= 0 && static_cast<int>(status) < 0x100; }

// The scheduler libcups would use. CUPS_SERVER is read here at each open
// rather than through cupsServer(), which keeps the first value it saw for
// the life of the thread.
struct ServerAddress {
  std::string host;  // a host name or address, or the path of a socket
  int port;
};

ServerAddress ChosenServer() {
  const char* setting = std::getenv("CUPS_SERVER");
  if (setting == nullptr || *setting == '\0') return {cupsServer(), ippPort()};
  std::string host = setting;
  int port = ippPort();
  if (host[0] == '/') return {host, port};
  // host[:port][/version=...], as libcups reads it.
  if (const size_t slash = host.find('/'); slash != std::string::npos) host.resize(slash);
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos && colon + 1 < host.size() &&
      std::isdigit(static_cast<unsigned char>(host[colon + 1]))) {
    port = std::atoi(host.c_str() + colon + 1);
    host.resize(colon);
  }
  return {host, port};
}

// Gives up the first time a wait runs past the connection's time limit.
int GiveUp(http_t*, void*) { return 0; }

Http Connect(const ServerAddress& server, const CupsTimeLimits& limits) {
  Http http(httpConnect2(server.host.c_str(), server.port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(limits.connect.count()), nullptr));
  if (http) httpSetTimeout(http.get(), static_cast<double>(limits.answer.count()) / 1000.0, GiveUp, nullptr);
  return http;
}

std::string PrinterUri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                       queue.c_str()) != HTTP_URI_STATUS_OK) {
    return {};
  }
  return uri;
}

// Sends one request without a document and returns the scheduler's answer
// (null when none came in time).
Ipp Ask(http_t* http, ipp_op_t operation, const std::string& queue, int jobId = 0, const char* title = nullptr) {
  const std::string uri = PrinterUri(queue);
  if (uri.empty()) return nullptr;
  ipp_t* request = ippNewRequest(operation);
  if (request == nullptr) return nullptr;
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  if (jobId != 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  if (title != nullptr) ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title);
  if (operation == IPP_OP_GET_PRINTER_ATTRIBUTES) {
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  }
  return Ipp(cupsDoRequest(http, request, "/"));  // takes the request
}

// Length of the UTF-8 character at `p` (at most `left` bytes), 0 when the
// bytes there are not one.
size_t Utf8Length(const unsigned char* p, size_t left) {
  if (p[0] < 0x80) return 1;
  struct Lead {
    unsigned char mask, bits;
    size_t length;
    uint32_t least;
  };
  static constexpr Lead kLeads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  for (const Lead& lead : kLeads) {
    if ((p[0] & lead.mask) != lead.bits) continue;
    if (lead.length > left) return 0;
    uint32_t c = p[0] & static_cast<unsigned char>(~lead.mask);
    for (size_t i = 1; i < lead.length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return 0;
      c = (c << 6) | (p[i] & 0x3F);
    }
    const bool valid = c >= lead.least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    return valid ? lead.length : 0;
  }
  return 0;
}

class CupsPrinterConnection final : public PrinterConnection {
 public:
  CupsPrinterConnection(Http http, std::string queue, CupsTimeLimits limits)
      : http_(std::move(http)), queue_(std::move(queue)), limits_(limits) {}
  ~CupsPrinterConnection() override { ClosePrinter(); }
  CupsPrinterConnection(const CupsPrinterConnection&) = delete;
  CupsPrinterConnection& operator=(const CupsPrinterConnection&) = delete;

  uint32_t StartDocPrinterA(const std::string& documentName, const std::string& dataType) override {
    if (closed_ || jobId_ != 0 || !IsRaw(dataType)) return 0;
    const std::string title = CupsJobTitle(documentName);
    Ipp answer = Ask(http_.get(), IPP_OP_CREATE_JOB, queue_, 0, title.c_str());
    if (!answer || !Succeeded(ippGetStatusCode(answer.get()))) return 0;
    ipp_attribute_t* id = ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER);
    const int jobId = id ? ippGetInteger(id, 0) : 0;
    if (jobId <= 0) return 0;
    jobId_ = jobId;
    title_ = title;
    pages_ = 0;
    pageOpen_ = false;
    streaming_ = false;
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    return static_cast<uint32_t>(jobId);
  }

  // CUPS has no page calls for a raw job: pages are only counted.
  bool StartPagePrinter() override {
    if (jobId_ == 0 || pageOpen_) return false;
    pageOpen_ = true;
    return true;
  }

  bool EndPagePrinter() override {
    if (jobId_ == 0 || !pageOpen_) return false;
    pageOpen_ = false;
    ++pages_;
    return true;
  }

  bool WritePrinter(const uint8_t* data, uint32_t size) override {
    if (jobId_ == 0 || failed_) return false;
    if (size == 0) return true;
    if (data == nullptr) return false;
    if (buffer_.size() + size <= kBufferSize) {
      buffer_.insert(buffer_.end(), data, data + size);
      return true;
    }
    if (!Flush()) return false;
    if (size >= kBufferSize) return Send(data, size);
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
  }

  // True only when the scheduler took the whole document. A document it did
  // not take is cancelled, so that no part of it prints. CUPS takes no empty
  // document ("No file in print request"): ending one without a byte fails.
  bool EndDocPrinter() override {
    if (jobId_ == 0) return false;
    const bool ok =
        !failed_ && Flush() && StartDocument() && Succeeded(cupsFinishDocument(http_.get(), queue_.c_str()));
    if (ok) {
      streaming_ = false;
    } else {
      CancelJob();
    }
    jobId_ = 0;
    return ok;
  }

  bool AbortPrinter() override {
    if (jobId_ == 0) return false;
    const bool cancelled = CancelJob();
    jobId_ = 0;
    return cancelled;
  }

  bool ClosePrinter() override {
    if (closed_) return false;
    closed_ = true;
    if (jobId_ != 0) {
      CancelJob();
      jobId_ = 0;
    }
    http_.reset();
    return true;
  }

 private:
  static bool IsRaw(const std::string& dataType) {
    return dataType.size() == 3 && std::toupper(static_cast<unsigned char>(dataType[0])) == 'R' &&
           std::toupper(static_cast<unsigned char>(dataType[1])) == 'A' &&
           std::toupper(static_cast<unsigned char>(dataType[2])) == 'W';
  }

  // The document's request starts with its first bytes, on a fresh socket:
  // the connection may have sat idle for as long as the pages took to draw,
  // longer than the scheduler keeps an idle client.
  bool StartDocument() {
    if (streaming_) return true;
    if (failed_) return false;
    failed_ = httpReconnect2(http_.get(), static_cast<int>(limits_.connect.count()), nullptr) != 0 ||
              cupsStartDocument(http_.get(), queue_.c_str(), jobId_, title_.c_str(), CUPS_FORMAT_RAW, 1) !=
                  HTTP_STATUS_CONTINUE;
    streaming_ = !failed_;
    return streaming_;
  }

  bool Send(const uint8_t* data, size_t size) {
    if (!StartDocument()) return false;
    failed_ = cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(data), size) != HTTP_STATUS_CONTINUE;
    return !failed_;
  }

  bool Flush() {
    if (buffer_.empty()) return !failed_;
    const bool ok = Send(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

  // A request cut off before its body ended is dropped by the scheduler
  // unread, so a connection in the middle of the document, or left in an
  // unknown state by a failure, is closed (without the closing chunk) and
  // the job cancelled over a fresh one. Should the cancel fail too, the job
  // has no document and the scheduler ends it unprinted.
  bool CancelJob() {
    const bool dirty = streaming_ || failed_;
    buffer_.clear();
    streaming_ = false;
    failed_ = true;
    if (!http_) return false;
    if (dirty && httpReconnect2(http_.get(), static_cast<int>(limits_.connect.count()), nullptr) != 0) return false;
    return Succeeded(cupsCancelJob2(http_.get(), queue_.c_str(), jobId_, 0));
  }

  Http http_;
  std::string queue_;
  CupsTimeLimits limits_;
  std::string title_;
  std::vector<uint8_t> buffer_;
  int jobId_ = 0;
  uint64_t pages_ = 0;
  bool pageOpen_ = false;
  bool streaming_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

class CupsSpooler final : public PrinterSpooler {
 public:
  explicit CupsSpooler(CupsTimeLimits limits) : limits_(limits) {}

  // The queue must exist now: an unknown name fails here, as a missing
  // printer folder does for the folder spooler.
  std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string& printerName) override {
    if (!IsPlainCupsQueueName(printerName)) return nullptr;
    Http http = Connect(ChosenServer(), limits_);
    if (!http) return nullptr;
    Ipp answer = Ask(http.get(), IPP_OP_GET_PRINTER_ATTRIBUTES, printerName);
    if (!answer || !Succeeded(ippGetStatusCode(answer.get()))) return nullptr;
    return std::make_unique<CupsPrinterConnection>(std::move(http), printerName, limits_);
  }

 private:
  CupsTimeLimits limits_;
};

}  // namespace

bool IsPlainCupsQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127 || name == "." || name.find("..") != std::string::npos) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || std::strchr("/\\?#%'\"", c) != nullptr) return false;
  }
  return true;
}

std::string CupsJobTitle(const std::string& documentName) {
  std::string title;
  const auto* p = reinterpret_cast<const unsigned char*>(documentName.data());
  size_t left = documentName.size();
  while (left > 0) {
    size_t n = Utf8Length(p, left);
    const bool control = n == 1 && (p[0] < 0x20 || p[0] == 0x7F);
    const size_t taken = n == 0 ? 1 : n;
    const size_t adds = (n == 0 || control) ? 1 : n;
    if (title.size() + adds > kMaxTitle) break;
    if (n == 0 || control) {
      title += '?';
    } else {
      title.append(reinterpret_cast<const char*>(p), n);
    }
    p += taken;
    left -= taken;
  }
  return title;
}

PrinterSpooler& CupsPrinterSpooler() {
  static CupsSpooler spooler{CupsTimeLimits{}};
  return spooler;
}

std::unique_ptr<PrinterSpooler> MakeCupsPrinterSpooler(CupsTimeLimits limits) {
  return std::make_unique<CupsSpooler>(limits);
}

}  // namespace q455::posix
