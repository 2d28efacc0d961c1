// The passes for the instruction set the build targets.
#define RUN_PASSES RunPassesBaseline
#include "outside/quenpix/scale_passes.inc"
