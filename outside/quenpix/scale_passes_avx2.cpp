// The passes again, compiled with AVX2 (see CMakeLists.txt); used only when
// the processor has it.
#define RUN_PASSES RunPassesAvx2
#include "outside/quenpix/scale_passes.inc"
