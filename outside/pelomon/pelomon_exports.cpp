// The exported C interface: each function names its call for the log and
// hands its action on the state to RunCall.
#include <string>

#include "outside/pelomon/monitor.h"
#include "outside/pelomon/pelomon.h"

namespace {

using pelomon::Answer;
using pelomon::PrinterState;

// Starts the log line shared by all the exports: Call("MonDoAlignment", 1, 2) gives
// "MonDoAlignment monArg1=1 monArg2=2". An export with further arguments appends them before
// calling Run, so they stand ahead of the "->" that RunCall adds.
std::string Call(const char* name, uintptr_t monArg1, uintptr_t monArg2) {
  return std::string(name) + " monArg1=" + std::to_string(monArg1) + " monArg2=" + std::to_string(monArg2);
}

// std::to_string widens each byte to an int, so the log shows numbers and not characters: {8, 0,
// 255} becomes "8,0,255". The pointer is not checked here; callers test it first.
std::string Bytes(const uint8_t* values, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

// Accepts null so that a call's text can be built before its action checks the pointers.
std::string Byte(const uint8_t* value) { return value ? std::to_string(*value) : "null"; }

// Returned by an action before it touches the state, so RunCall finds nothing to store and only
// logs the call.
const Answer kNullPointer{0, " (null pointer)"};

// StateFolder() runs before RunCall enters its own try block, so an exception from it has to be
// caught here.
int32_t Run(const std::string& call, const pelomon::Action& action) {
  try {
    return pelomon::RunCall(pelomon::StateFolder(), call, action);
  } catch (...) {
    return 0;
  }
}

// Whether a holder's byte asks for its counter to be cleared; `note` says why
// a non-zero byte does not.
bool ClearsHolder(uint8_t kind, bool (*isKind)(uint32_t), const char* holder, std::string& note) {
  // Zero is tested first because it is a plain "leave alone" and must not add a note.
  if (kind == 0) return false;
  if (isKind(kind)) return true;
  // Kind 3 offered for the right holder adds " right=3 is not a right kind".
  note += std::string(" ") + holder + "=" + std::to_string(kind) + " is not a " + holder + " kind";
  return false;
}

}  // namespace

extern "C" {

int32_t Q455_STDCALL MonDoAlignment(uintptr_t monArg1, uintptr_t monArg2) {
  // Both failures answer 0; only the log tells a missing connection from a page that did not
  // print.
  return Run(Call("MonDoAlignment", monArg1, monArg2), [](PrinterState& s) {
    if (!s.connected) return Answer{0, " (not connected)"};
    return s.alignmentPagePrints ? Answer{1, " (alignment page printed)"} : Answer{0, " (alignment page failed)"};
  });
}

int32_t Q455_STDCALL MonQueryAlignment(uintptr_t monArg1, uintptr_t monArg2, uint8_t* values) {
  return Run(Call("MonQueryAlignment", monArg1, monArg2) + (values ? "" : " values=null"), [values](PrinterState& s) {
    if (!values) return kNullPointer;
    // Writes as many bytes as the state holds, so the caller's buffer needs room for five.
    for (size_t i = 0; i < s.alignment.size(); ++i) values[i] = s.alignment[i];
    return Answer{1, " values=" + Bytes(values, s.alignment.size())};
  });
}

int32_t Q455_STDCALL MonSetAlignment(uintptr_t monArg1, uintptr_t monArg2, const uint8_t* values) {
  // The count must match the size of PrinterState::alignment. It is a literal because the text is
  // built before there is a state to ask.
  const std::string shown = values ? Bytes(values, 5) : "null";
  return Run(Call("MonSetAlignment", monArg1, monArg2) + " values=" + shown, [values](PrinterState& s) {
    if (!values) return kNullPointer;
    for (size_t i = 0; i < s.alignment.size(); ++i) s.alignment[i] = values[i];
    // This 1 is provisional: RunCall turns it into 0 when the changed state cannot be stored.
    // Setting the values already held changes nothing, so no write is tried and the 1 stands.
    return Answer{1, {}};
  });
}

int32_t Q455_STDCALL MonInstallCartStart(uintptr_t monArg1, uintptr_t monArg2) {
  return Run(Call("MonInstallCartStart", monArg1, monArg2), [](PrinterState& s) {
    s.cartridgeChangeMode = true;
    return Answer{1, {}};
  });
}

int32_t Q455_STDCALL MonInstallCartEnd(uintptr_t monArg1, uintptr_t monArg2) {
  return Run(Call("MonInstallCartEnd", monArg1, monArg2), [](PrinterState& s) {
    s.cartridgeChangeMode = false;
    s.leftChanged = s.rightChanged = false;
    return Answer{1, {}};
  });
}

int32_t Q455_STDCALL MonQueryCartridgeId(uintptr_t monArg1, uintptr_t monArg2, uint8_t* left, uint8_t* right) {
  // One operand must be a std::string, as two plain literals cannot be added.
  const std::string nulls = (left ? "" : " left=null") + std::string(right ? "" : " right=null");
  return Run(Call("MonQueryCartridgeId", monArg1, monArg2) + nulls, [left, right](PrinterState& s) {
    // Both pointers are checked before either is written, so one null leaves the other byte
    // untouched.
    if (!left || !right) return kNullPointer;
    *left = s.leftKind;
    *right = s.rightKind;
    return Answer{1, " left=" + Byte(left) + " right=" + Byte(right)};
  });
}

int32_t Q455_STDCALL MonCheckCartChange(uintptr_t monArg1, uintptr_t monArg2, uint8_t* left, uint8_t* right) {
  const std::string nulls = (left ? "" : " left=null") + std::string(right ? "" : " right=null");
  return Run(Call("MonCheckCartChange", monArg1, monArg2) + nulls, [left, right](PrinterState& s) {
    // The flags are only read, so repeated calls keep reporting 2 until MonInstallCartEnd clears
    // them.
    if (!left || !right) return kNullPointer;
    *left = s.leftChanged ? 2 : 0;
    *right = s.rightChanged ? 2 : 0;
    return Answer{1, " left=" + Byte(left) + " right=" + Byte(right)};
  });
}

int32_t Q455_STDCALL MonSetDotCountClear(uintptr_t monArg1, uintptr_t monArg2, uint8_t* left, uint8_t* right) {
  const std::string call =
      Call("MonSetDotCountClear", monArg1, monArg2) + " left=" + Byte(left) + " right=" + Byte(right);
  return Run(call, [left, right](PrinterState& s) {
    if (!left || !right) return kNullPointer;
    Answer answer{1, {}};
    std::string note;
    std::string cleared;
    // Each holder is judged on its own. Bytes 3 and 3 clear the left counter only and log "
    // cleared: left right=3 is not a right kind", still with result 1.
    if (ClearsHolder(*left, pelomon::IsLeftKind, "left", note)) {
      s.leftInkCount = 0;
      cleared += " left";
    }
    if (ClearsHolder(*right, pelomon::IsRightKind, "right", note)) {
      s.rightInkCount = 0;
      cleared += " right";
    }
    answer.detail = " cleared:" + (cleared.empty() ? std::string(" none") : cleared) + note;
    return answer;
  });
}

int32_t Q455_STDCALL MonCheckUsbConnect(uintptr_t monArg1, uintptr_t monArg2) {
  return Run(Call("MonCheckUsbConnect", monArg1, monArg2), [](PrinterState& s) {
    // RunCall loads the file anew for each call, so an edit to "connected" shows in the next
    // answer.
    return Answer{s.connected ? 1 : 0, {}};
  });
}

}  // extern "C"
