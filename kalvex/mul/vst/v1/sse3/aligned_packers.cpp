// The SSE3 build's processors may lack SSSE3, so it carries no byte-shuffle
// packers: its input converters cut every operand with the generic splitters.
#include "kalvex/mul/vst/v1/packers.h"

namespace km_VST {

const AlignedPackers* aligned_packers_of_this_build() { return nullptr; }

}  // namespace km_VST
