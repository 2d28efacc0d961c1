/*
 * Runs the printer's alignment page, lets the user edit the resulting values in a modal dialog and
 * sends them back through the monitor. Both entry points share one routine, whose flag picks the
 * five-value or two-value dialog. Printing comes before the query, and only OK leads to the result
 * block and the printer being written.
 */
#include "maintenance/alignment.h"

#include <algorithm>

#include "maintenance/alignment_dialog.h"
#include "recorder/bytes.h"

namespace zeb {
namespace {

int32_t RunAlignment(const MaintenanceContext& context, MonitorArgs args, uint8_t* result, bool allFive) {
  if (result == nullptr) return 0;
  std::unique_ptr<Monitor> monitor =
      BindMonitor(context.Monitors(), args,
                  {MonitorFunction::kQueryAlignment, MonitorFunction::kSetAlignment, MonitorFunction::kDoAlignment});
  if (!monitor) return 0;

  const int32_t printed = monitor->DoAlignment();
  // Only the five-value form stops on a 0 answer; the two-value form goes on to its dialog.
  if (allFive && printed == 0) return 1;

  AlignmentValues values{};
  monitor->QueryAlignment(values.data());
  // The controller expects limited values: a B of 20 read from the printer becomes 15 here.
  for (int i = 0; i < kAlignmentValueCount; ++i) values[i] = std::min(values[i], kAlignmentMaximum[i]);

  AlignmentValues edited = values;
  AlignmentController controller(allFive, edited, context.texts);
  const q455::DialogDescription dialog = allFive ? FiveValueAlignmentDialog() : TwoValueAlignmentDialog();
  if (context.platform.dialogs.DoModal(dialog, controller) != q455::dialog::kIdOk) return 1;

  values[kAlignA] = edited[kAlignA];
  values[kAlignB] = edited[kAlignB];
  pelo::StoreU16(result + kAlignResultA, values[kAlignA]);
  pelo::StoreU16(result + kAlignResultB, values[kAlignB]);
  if (allFive) {
    values[kAlignC] = edited[kAlignC];
    values[kAlignD] = edited[kAlignD];
    values[kAlignH] = edited[kAlignH];
    pelo::StoreU16(result + kAlignResultD, values[kAlignD]);
    pelo::StoreU16(result + kAlignResultC, values[kAlignC]);
    pelo::StoreU16(result + kAlignResultH, values[kAlignH]);
  }
  pelo::StoreU16(result + kAlignResultConfirmed, 1);
  // All five values are sent; in the two-value form C, D and H are the limited readings.
  monitor->SetAlignment(values.data());
  return 1;
}

}  // namespace

int32_t DoAlign(const MaintenanceContext& context, MonitorArgs args, uint8_t* result) {
  return RunAlignment(context, args, result, true);
}

int32_t DoAlign6(const MaintenanceContext& context, MonitorArgs args, uint8_t* result) {
  return RunAlignment(context, args, result, false);
}

}  // namespace zeb
