/*
 * Fills all five fields of the entry-point table with the linked functions, leaving none null.
 */
#include "driver/recorder_entry_points.h"

namespace q455::driver {

RecorderEntryPoints LinkedPelo32() {
  RecorderEntryPoints e;
  e.startDoc = StartDoc32;
  e.onePageDump = OnePageDump32;
  e.endDoc = EndDoc32;
  e.dibitsToDevice = DIBitsToDevice32;
  e.stretchDib = StretchDIB32;
  return e;
}

}  // namespace q455::driver
