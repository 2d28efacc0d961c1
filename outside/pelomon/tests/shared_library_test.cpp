// The built library loaded the way a caller loads it: by path at run time,
// functions looked up by their plain names and called through pointers of
// the ABI's types, each test in a root folder of its own (Q455_ROOT).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "outside/pelomon/printer_state.h"

namespace {

namespace fs = std::filesystem;

using NoArgsFn = int32_t (*)(uintptr_t, uintptr_t);
using FiveFn = int32_t (*)(uintptr_t, uintptr_t, uint8_t*);
using FiveInFn = int32_t (*)(uintptr_t, uintptr_t, const uint8_t*);
using PairFn = int32_t (*)(uintptr_t, uintptr_t, uint8_t*, uint8_t*);

// Loads the built library for each test, calls it through function pointers and checks three
// results: the answer, the log text and the state file. SetUp points Q455_ROOT at a fresh folder,
// opens the library and fills the pointer table. A test then usually writes a state file, makes
// its calls and compares what is left on disk. The log is compared whole, so the number and order
// of calls in a test are part of what it expects. TearDown closes the library and deletes the
// folder.
constexpr const char* kExports[] = {"MonDoAlignment",      "MonQueryAlignment",   "MonSetAlignment",
                                    "MonInstallCartStart", "MonInstallCartEnd",   "MonQueryCartridgeId",
                                    "MonCheckCartChange",  "MonSetDotCountClear", "MonCheckUsbConnect"};

// The nine functions of one loaded copy of the library.
struct Monitor {
  NoArgsFn doAlignment;
  // Writes five bytes, in the order a, b, c, d, h of the alignment keys in the state file.
  FiveFn queryAlignment;
  FiveInFn setAlignment;
  NoArgsFn cartStart;
  NoArgsFn cartEnd;
  // Here and in the next two pointers the left holder comes first, then the right one.
  PairFn queryCartridgeId;
  PairFn checkCartChange;
  // The two bytes are input here: they choose which ink counters are cleared, and the cases expect
  // them back unchanged.
  PairFn dotCountClear;
  NoArgsFn checkUsbConnect;
};

// The caller's two opaque values; the second one uses all 32 bits.
constexpr uintptr_t kArg1 = 7;
// A library that took this value as a signed 32-bit number would log -1 instead of 4294967295, and
// the log comparisons would fail.
constexpr uintptr_t kArg2 = 0xFFFFFFFFu;
// Must be changed together with kArg1 and kArg2. The leading space lets it follow directly after a
// function name in the expected log lines.
const std::string kArgs = " monArg1=7 monArg2=4294967295";

// Reads in binary so that comparisons are byte for byte. A file that does not exist gives an empty
// string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// std::to_string takes the bytes as integers, so 5 shows as "5" and not as a control character:
// result 1 with bytes 5 and 2 gives "1 5 2".
std::string Pair(int32_t result, uint8_t left, uint8_t right) {
  return std::to_string(result) + " " + std::to_string(left) + " " + std::to_string(right);
}

// A query of both holders: "<result> <left> <right>".
std::string Ask(PairFn fn) {
  // A holder the function fails to write would show up as 238 in the returned text.
  uint8_t left = 0xEE, right = 0xEE;
  const int32_t result = fn(kArg1, kArg2, &left, &right);
  return Pair(result, left, right);
}

// GoogleTest builds a new fixture object for each test, so the handle, the pointers and the paths
// never carry over from one test to the next.
class PelomonLibrary : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the name, so leftovers are removed before the folder is made again.
    root = fs::temp_directory_path() / ("pelomon-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    folder = root / "pelomon";
    statePath = folder / "state.txt";
    ::setenv("Q455_ROOT", root.c_str(), 1);
    // RTLD_NOW makes an unresolved symbol fail here and not at the first call. RTLD_LOCAL keeps
    // the library's symbols from serving other modules loaded later.
    handle = ::dlopen(PELOMON_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    // A fatal failure leaves SetUp and skips the test body. Without it the lookups would go on
    // with a null handle, which glibc takes as a search of the whole process.
    ASSERT_NE(handle, nullptr) << ::dlerror();
    mon.doAlignment = Lookup<NoArgsFn>("MonDoAlignment");
    mon.queryAlignment = Lookup<FiveFn>("MonQueryAlignment");
    mon.setAlignment = Lookup<FiveInFn>("MonSetAlignment");
    mon.cartStart = Lookup<NoArgsFn>("MonInstallCartStart");
    mon.cartEnd = Lookup<NoArgsFn>("MonInstallCartEnd");
    mon.queryCartridgeId = Lookup<PairFn>("MonQueryCartridgeId");
    mon.checkCartChange = Lookup<PairFn>("MonCheckCartChange");
    mon.dotCountClear = Lookup<PairFn>("MonSetDotCountClear");
    mon.checkUsbConnect = Lookup<NoArgsFn>("MonCheckUsbConnect");
  }
  // Also runs when SetUp failed, hence the test of the handle. The library is closed before its
  // folder goes away.
  void TearDown() override {
    if (handle) ::dlclose(handle);
    ::unsetenv("Q455_ROOT");
    fs::remove_all(root);
  }
  template <typename Fn>
  Fn Lookup(const char* name) {
    // Nothing checks Fn against the real function, so the pointer type given by the caller must
    // match the exported signature exactly.
    auto fn = reinterpret_cast<Fn>(::dlsym(handle, name));
    // A non-fatal check, because GoogleTest's ASSERT macros need a function returning void. A
    // missing name is reported, and the null pointer is still returned.
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  // Makes the folder first, as several tests have just deleted it or never had one.
  void WriteState(const std::string& text) {
    fs::create_directories(folder);
    // The temporary stream replaces any old content and is closed at the end of the statement, so
    // the text is on disk before the next library call reads it.
    std::ofstream(statePath, std::ios::binary) << text;
  }
  // The state as stored, or nothing when there is no file.
  std::optional<pelomon::PrinterState> StoredState() {
    if (!fs::exists(statePath)) return std::nullopt;
    // This parser is the one linked into the test, as the library does not export its own.
    pelomon::ParsedState parsed = pelomon::ParseState(ReadFile(statePath));
    // A malformed file is reported with the parser's message, and the caller then gets an empty
    // optional.
    EXPECT_TRUE(parsed.state) << parsed.error;
    return parsed.state;
  }
  std::string Log() { return ReadFile(folder / "pelomon.log"); }
  // The library logs this line once for each call that finds no state file, ahead of that call's
  // own line. It needs statePath, so it can be used only after SetUp.
  std::string MissingLine() {
    return "error: state file " + statePath.string() + " is missing; using the default state\n";
  }

  // SetUp creates only root. The pelomon folder and the state file are absent until a test or the
  // library makes them.
  fs::path root, folder, statePath;
  void* handle = nullptr;
  Monitor mon{};
};

TEST_F(PelomonLibrary, ExportsTheNineFunctionsAndNothingOfItsInsides) {
  for (const char* name : kExports) EXPECT_NE(::dlsym(handle, name), nullptr) << name;
  // The test program has its own ParseState, but a lookup through the handle searches only the
  // library and its dependencies. The mangled name includes the parameter types, so it must follow
  // any change of signature for the null result to keep its meaning.
  EXPECT_EQ(::dlsym(handle, "_ZN7pelomon10ParseStateESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
  EXPECT_EQ(::dlsym(handle,
                    "_ZN7pelomon7RunCallERKNSt10filesystem7__cxx114pathERKNSt7__cxx1112basic_"
                    "stringIcSt11char_traitsIcESaIcEEERKSt8functionIFNS_6AnswerERNS_12PrinterStateEEE"),
            nullptr);
}

// One call on a hand-written state file: what it answers, the line it logs
// and the state it leaves.
struct CallCase {
  const char* name;
  std::string before;                               // the state file
  std::function<std::string(const Monitor&)> call;  // the answer, shown as text
  std::string answer;
  // Holds the complete line except for its newline, which the loop adds.
  std::string logLine;      // after the function's name and arguments
  std::string changedKeys;  // "": the file stays byte for byte; else the state to find, as a file
};

// The library stays loaded while the file is replaced between cases, so passing also shows that
// each call reads the state again and keeps no earlier copy.
TEST_F(PelomonLibrary, EachFunctionActsOnTheStateFile) {
  // Takes a pointer to a Monitor field, so a table row names a function and the actual pointer is
  // fetched only when the case runs.
  auto noArgs = [](NoArgsFn Monitor::*fn) {
    return [fn](const Monitor& m) { return std::to_string((m.*fn)(kArg1, kArg2)); };
  };
  auto pair = [](PairFn Monitor::*fn, uint8_t left, uint8_t right) {
    // Captures by value because the returned lambda outlives the parameters of the outer one. The
    // bytes are copied again inside, since the called function may overwrite them.
    return [=](const Monitor& m) {
      uint8_t l = left, r = right;
      const int32_t result = (m.*fn)(kArg1, kArg2, &l, &r);
      return Pair(result, l, r);
    };
  };
  auto query = [](const Monitor& m) {
    // One byte more than the function should write. The sixth must still be 238 (0xEE) in the
    // answer, which exposes a write past the fifth.
    std::array<uint8_t, 6> v{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const int32_t result = m.queryAlignment(kArg1, kArg2, v.data());
    std::string out = std::to_string(result);
    for (uint8_t b : v) out += " " + std::to_string(b);
    return out;
  };
  auto set = [](const Monitor& m) {
    // 255 is the largest byte value; treated as signed it would be stored and logged as -1.
    const uint8_t v[5] = {9, 8, 7, 6, 255};
    return std::to_string(m.setAlignment(kArg1, kArg2, v));
  };
  // The two counts differ and neither is zero, so clearing the wrong one, or swapping them,
  // changes the stored state.
  const std::string counters = "left_ink_count = 100\nright_ink_count = 200\n";
  // For the counter clear, these rows accept 3 and 5 on the left and 1, 2 and 4 on the right. Zero
  // is skipped silently, while another value is skipped with a remark in the log; the result stays
  // 1 in both cases. Left 7 with right 2 therefore clears only the right counter.
  const CallCase cases[] = {
      {"alignment page prints", "", noArgs(&Monitor::doAlignment), "1",
       "MonDoAlignment" + kArgs + " -> result=1 (alignment page printed)", ""},
      {"alignment page fails", "alignment_page_prints = 0\n", noArgs(&Monitor::doAlignment), "0",
       "MonDoAlignment" + kArgs + " -> result=0 (alignment page failed)", ""},
      {"no alignment page unconnected", "connected = 0\n", noArgs(&Monitor::doAlignment), "0",
       "MonDoAlignment" + kArgs + " -> result=0 (not connected)", ""},
      {"alignment read in order, sixth byte untouched",
       "alignment_h = 250\nalignment_a = 1\nalignment_b = 2\nalignment_c = 3\nalignment_d = 4\n", query,
       "1 1 2 3 4 250 238", "MonQueryAlignment" + kArgs + " -> result=1 values=1,2,3,4,250", ""},
      {"alignment stored, other keys kept", "left_ink_count = 5\n", set, "1",
       "MonSetAlignment" + kArgs + " values=9,8,7,6,255 -> result=1",
       "left_ink_count = 5\nalignment_a = 9\nalignment_b = 8\nalignment_c = 7\nalignment_d = 6\nalignment_h = 255\n"},
      {"change mode entered", "right_kind = 4\n", noArgs(&Monitor::cartStart), "1",
       "MonInstallCartStart" + kArgs + " -> result=1", "right_kind = 4\ncartridge_change_mode = 1\n"},
      {"change mode left, flags cleared, kinds kept",
       "cartridge_change_mode = 1\nleft_changed = 1\nright_changed = 1\nleft_kind = 5\n", noArgs(&Monitor::cartEnd),
       "1", "MonInstallCartEnd" + kArgs + " -> result=1", "left_kind = 5\n"},
      {"kinds in the holders", "left_kind = 5\nright_kind = 2\n", pair(&Monitor::queryCartridgeId, 0xEE, 0xEE), "1 5 2",
       "MonQueryCartridgeId" + kArgs + " -> result=1 left=5 right=2", ""},
      {"odd kinds reported as they are", "left_kind = 0\nright_kind = 200\n",
       pair(&Monitor::queryCartridgeId, 0xEE, 0xEE), "1 0 200",
       "MonQueryCartridgeId" + kArgs + " -> result=1 left=0 right=200", ""},
      {"nothing changed", "", pair(&Monitor::checkCartChange, 0xEE, 0xEE), "1 0 0",
       "MonCheckCartChange" + kArgs + " -> result=1 left=0 right=0", ""},
      {"left changed", "left_changed = 1\n", pair(&Monitor::checkCartChange, 0xEE, 0xEE), "1 2 0",
       "MonCheckCartChange" + kArgs + " -> result=1 left=2 right=0", ""},
      {"right changed", "right_changed = 1\n", pair(&Monitor::checkCartChange, 0xEE, 0xEE), "1 0 2",
       "MonCheckCartChange" + kArgs + " -> result=1 left=0 right=2", ""},
      {"both changed", "left_changed = 1\nright_changed = 1\n", pair(&Monitor::checkCartChange, 0xEE, 0xEE), "1 2 2",
       "MonCheckCartChange" + kArgs + " -> result=1 left=2 right=2", ""},
      {"both counters cleared", counters, pair(&Monitor::dotCountClear, 3, 1), "1 3 1",
       "MonSetDotCountClear" + kArgs + " left=3 right=1 -> result=1 cleared: left right",
       "left_ink_count = 0\nright_ink_count = 0\n"},
      {"only right cleared", counters, pair(&Monitor::dotCountClear, 0, 4), "1 0 4",
       "MonSetDotCountClear" + kArgs + " left=0 right=4 -> result=1 cleared: right",
       "left_ink_count = 100\nright_ink_count = 0\n"},
      {"only left cleared", counters, pair(&Monitor::dotCountClear, 5, 0), "1 5 0",
       "MonSetDotCountClear" + kArgs + " left=5 right=0 -> result=1 cleared: left",
       "left_ink_count = 0\nright_ink_count = 200\n"},
      {"photo clears right", counters, pair(&Monitor::dotCountClear, 0, 2), "1 0 2",
       "MonSetDotCountClear" + kArgs + " left=0 right=2 -> result=1 cleared: right",
       "left_ink_count = 100\nright_ink_count = 0\n"},
      {"zero bytes clear nothing", counters, pair(&Monitor::dotCountClear, 0, 0), "1 0 0",
       "MonSetDotCountClear" + kArgs + " left=0 right=0 -> result=1 cleared: none", ""},
      {"kinds of the wrong holder clear nothing", counters, pair(&Monitor::dotCountClear, 1, 3), "1 1 3",
       "MonSetDotCountClear" + kArgs +
           " left=1 right=3 -> result=1 cleared: none left=1 is not a left kind right=3 is not a right kind",
       ""},
      {"unknown kind left alone", counters, pair(&Monitor::dotCountClear, 7, 2), "1 7 2",
       "MonSetDotCountClear" + kArgs + " left=7 right=2 -> result=1 cleared: right left=7 is not a left kind",
       "left_ink_count = 100\nright_ink_count = 0\n"},
      {"connected", "connected = 1\n", noArgs(&Monitor::checkUsbConnect), "1",
       "MonCheckUsbConnect" + kArgs + " -> result=1", ""},
      {"not connected", "connected = 0\n", noArgs(&Monitor::checkUsbConnect), "0",
       "MonCheckUsbConnect" + kArgs + " -> result=0", ""},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's log as well; otherwise Log() would return the lines of both
    // cases.
    fs::remove_all(folder);
    WriteState(c.before);
    EXPECT_EQ(c.call(mon), c.answer);
    EXPECT_EQ(Log(), c.logLine + "\n");
    if (c.changedKeys.empty()) {
      // Comparing bytes is stricter than comparing states: a rewrite with the same values but
      // another layout would fail.
      EXPECT_EQ(ReadFile(statePath), c.before);
    } else {
      // Comparing parsed states makes key order and layout irrelevant. Keys left out of the
      // expected text must have their default values.
      EXPECT_EQ(StoredState(), pelomon::ParseState(c.changedKeys).state);
    }
    // Stores go through this temporary name, and it must not remain after a call, whether or not
    // the state changed.
    EXPECT_FALSE(fs::exists(folder / "state.txt.new"));
  }
}

TEST_F(PelomonLibrary, NullPointersAnswerZeroAndTouchNothing) {
  const std::string before = "left_kind = 5\nleft_ink_count = 9\n";
  struct NullCase {
    const char* name;
    std::function<int32_t(const Monitor&, uint8_t&)> call;  // the byte is the one valid pointer, if any
    std::string logLine;
  };
  const NullCase cases[] = {
      {"query alignment", [](const Monitor& m, uint8_t&) { return m.queryAlignment(kArg1, kArg2, nullptr); },
       "MonQueryAlignment" + kArgs + " values=null -> result=0 (null pointer)"},
      {"set alignment", [](const Monitor& m, uint8_t&) { return m.setAlignment(kArg1, kArg2, nullptr); },
       "MonSetAlignment" + kArgs + " values=null -> result=0 (null pointer)"},
      {"cartridge id, left null",
       [](const Monitor& m, uint8_t& b) { return m.queryCartridgeId(kArg1, kArg2, nullptr, &b); },
       "MonQueryCartridgeId" + kArgs + " left=null -> result=0 (null pointer)"},
      {"cartridge id, right null",
       [](const Monitor& m, uint8_t& b) { return m.queryCartridgeId(kArg1, kArg2, &b, nullptr); },
       "MonQueryCartridgeId" + kArgs + " right=null -> result=0 (null pointer)"},
      {"change check, both null",
       [](const Monitor& m, uint8_t&) { return m.checkCartChange(kArg1, kArg2, nullptr, nullptr); },
       "MonCheckCartChange" + kArgs + " left=null right=null -> result=0 (null pointer)"},
      {"change check, right null",
       [](const Monitor& m, uint8_t& b) { return m.checkCartChange(kArg1, kArg2, &b, nullptr); },
       "MonCheckCartChange" + kArgs + " right=null -> result=0 (null pointer)"},
      {"counter clear, right null",
       [](const Monitor& m, uint8_t& b) {
         // 5 is a valid left kind, so a function that cleared the left counter before noticing the
         // null right pointer would change left_ink_count from 9 to 0 and fail the file
         // comparison.
         b = 5;
         return m.dotCountClear(kArg1, kArg2, &b, nullptr);
       },
       "MonSetDotCountClear" + kArgs + " left=5 right=null -> result=0 (null pointer)"},
      {"counter clear, left null",
       [](const Monitor& m, uint8_t& b) {
         b = 0xEE;
         return m.dotCountClear(kArg1, kArg2, nullptr, &b);
       },
       "MonSetDotCountClear" + kArgs + " left=null right=238 -> result=0 (null pointer)"},
  };
  for (const NullCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    WriteState(before);
    uint8_t byte = 0xEE;
    EXPECT_EQ(c.call(mon, byte), 0);
    // The byte may hold only its starting value or the 5 set by one of the cases; anything else
    // means the library wrote through the valid pointer despite the null one.
    EXPECT_TRUE(byte == 0xEE || byte == 5) << int{byte};
    EXPECT_EQ(Log(), c.logLine + "\n");
    EXPECT_EQ(ReadFile(statePath), before);
  }
}

TEST_F(PelomonLibrary, MissingStateFileGivesTheDefaultPrinterAndIsMadeOnTheFirstChange) {
  EXPECT_EQ(Ask(mon.queryCartridgeId), "1 3 1");
  EXPECT_EQ(mon.checkUsbConnect(kArg1, kArg2), 1);
  EXPECT_FALSE(fs::exists(statePath));  // reading never makes the file

  const uint8_t values[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(mon.setAlignment(kArg1, kArg2, values), 1);
  // Starts from the defaults and changes only the alignment, so the first store must also keep the
  // default values of everything else.
  pelomon::PrinterState expected;
  expected.alignment = {1, 2, 3, 4, 5};
  EXPECT_EQ(StoredState(), expected);
  uint8_t read[5] = {};
  EXPECT_EQ(mon.queryAlignment(kArg1, kArg2, read), 1);

  // Three calls find no file and log the missing line. The fourth comes after the store and logs
  // only its own line.
  EXPECT_EQ(Log(), MissingLine() + "MonQueryCartridgeId" + kArgs + " -> result=1 left=3 right=1\n" + MissingLine() +
                       "MonCheckUsbConnect" + kArgs + " -> result=1\n" + MissingLine() + "MonSetAlignment" + kArgs +
                       " values=1,2,3,4,5 -> result=1\n" + "MonQueryAlignment" + kArgs +
                       " -> result=1 values=1,2,3,4,5\n");
}

TEST_F(PelomonLibrary, MissingRootFolderIsMadeForTheLog) {
  // Undoes part of SetUp after the library is loaded, so the call itself has to create both root
  // and the folder below it.
  fs::remove_all(root);
  EXPECT_EQ(mon.doAlignment(kArg1, kArg2), 1);
  EXPECT_EQ(Log(), MissingLine() + "MonDoAlignment" + kArgs + " -> result=1 (alignment page printed)\n");
}

TEST_F(PelomonLibrary, MalformedStateFileGivesTheDefaultPrinterAndIsKept) {
  // The first two lines are valid, yet the answer below is the default 3 and 1, not 5 and 4: one
  // bad line discards the whole file.
  const std::string before = "left_kind = 5\nright_kind = 4\nlefty = 1\n";
  WriteState(before);
  EXPECT_EQ(Ask(mon.queryCartridgeId), "1 3 1");
  const uint8_t values[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(mon.setAlignment(kArg1, kArg2, values), 0);  // the edits in the file win
  EXPECT_EQ(ReadFile(statePath), before);

  const std::string malformed = "error: state file " + statePath.string() +
                                " is malformed, line 3: unknown key \"lefty\"; using the default state, the file is "
                                "left as it is\n";
  // Each call reports the malformed file again. A refused store adds its reason after the call's
  // result line.
  EXPECT_EQ(Log(), malformed + "MonQueryCartridgeId" + kArgs + " -> result=1 left=3 right=1\n" + malformed +
                       "MonSetAlignment" + kArgs + " values=1,2,3,4,5 -> result=0\n" +
                       "error: state not stored: the state file is not replaced\n");
}

TEST_F(PelomonLibrary, StateFileThatIsAFolderIsNotRead) {
  // Something exists at the path but cannot be read as a file, so it is not handled like a missing
  // file, which a change would create.
  fs::create_directories(statePath);
  EXPECT_EQ(mon.cartStart(kArg1, kArg2), 0);
  EXPECT_TRUE(fs::is_directory(statePath));
  EXPECT_EQ(Log(), "error: state file " + statePath.string() + " is not a readable file; using the default state\n" +
                       "MonInstallCartStart" + kArgs + " -> result=0\n" +
                       "error: state not stored: the state file is not replaced\n");
}

TEST_F(PelomonLibrary, FailedStoreKeepsTheOldFileAndAnswersZero) {
  WriteState("right_kind = 2\n");
  // A folder occupying the temporary name makes the write fail before the real state file is
  // touched.
  fs::create_directories(folder / "state.txt.new");  // the temporary file cannot be made
  EXPECT_EQ(mon.cartStart(kArg1, kArg2), 0);
  EXPECT_EQ(ReadFile(statePath), "right_kind = 2\n");
  EXPECT_EQ(Log(), "MonInstallCartStart" + kArgs + " -> result=0\n" + "error: state not stored: cannot write " +
                       (folder / "state.txt.new").string() + "\n");
}

TEST_F(PelomonLibrary, CartridgeChangeAsTheWizardSeesIt) {
  WriteState("left_ink_count = 500\nright_ink_count = 600\n");
  EXPECT_EQ(mon.cartStart(kArg1, kArg2), 1);

  // Someone swaps the left cartridge for a high-capacity one.
  pelomon::PrinterState swapped = *StoredState();
  swapped.leftKind = 5;
  swapped.leftChanged = true;
  // The swapped state was read after the start call, so writing it back keeps the change mode that
  // call had set.
  WriteState(pelomon::FormatState(swapped));

  EXPECT_EQ(Ask(mon.checkCartChange), "1 2 0");
  EXPECT_EQ(Ask(mon.queryCartridgeId), "1 5 1");
  // Zero for the right side leaves its counter alone, which is why 600 is still expected at the
  // end.
  uint8_t clearLeft = 5, clearRight = 0;
  EXPECT_EQ(mon.dotCountClear(kArg1, kArg2, &clearLeft, &clearRight), 1);
  EXPECT_EQ(mon.cartEnd(kArg1, kArg2), 1);
  EXPECT_EQ(Ask(mon.checkCartChange), "1 0 0");

  // Clearing the counter, the changed flag and the change mode brings each back to its default, so
  // only the new left kind and the untouched right count differ from a default state.
  pelomon::PrinterState after;
  after.leftKind = 5;
  after.rightInkCount = 600;
  EXPECT_EQ(StoredState(), after);
  EXPECT_EQ(Log(), "MonInstallCartStart" + kArgs + " -> result=1\n" + "MonCheckCartChange" + kArgs +
                       " -> result=1 left=2 right=0\n" + "MonQueryCartridgeId" + kArgs +
                       " -> result=1 left=5 right=1\n" + "MonSetDotCountClear" + kArgs +
                       " left=5 right=0 -> result=1 cleared: left\n" + "MonInstallCartEnd" + kArgs + " -> result=1\n" +
                       "MonCheckCartChange" + kArgs + " -> result=1 left=0 right=0\n");
}

}  // namespace
