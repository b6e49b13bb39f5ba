// Compiled once per executable with exactly one KALVEX_LEVEL_<level> defined
// (kalvex/CMakeLists.txt); everything else asks kxr_build_level().
#include "kalvex/runtime/base/build_level.h"

namespace {

#if defined(KALVEX_LEVEL_sse3)
// Each level's branch defines this same name, so kxr_build_level below needs no conditional of its
// own.
constexpr kxr_BuildLevel this_build{
    "x64 SSE3 ~ Pelrix",
    "x64 SSE3 - Linux ~ Pelrix",
    "    x64, SSE, SSE2, SSE3",
    has_x64_sse3,
};
#elif defined(KALVEX_LEVEL_sse41)
constexpr kxr_BuildLevel this_build{
    "x64 SSE4.1 ~ Brenk",
    "x64 SSE4.1 - Linux ~ Brenk",
    "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1",
    has_x64_sse41,
};
#elif defined(KALVEX_LEVEL_avx)
constexpr kxr_BuildLevel this_build{
    "x64 AVX ~ Dals",
    "x64 AVX - Linux ~ Dals",
    "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE",
    has_x64_avx,
};
#elif defined(KALVEX_LEVEL_avx2)
constexpr kxr_BuildLevel this_build{
    "x64 AVX2 ~ Quon",
    "x64 AVX2 - Linux ~ Quon",
    "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE, ABM, FMA3, AVX2, BMI2",
    has_x64_avx2,
};
#elif defined(KALVEX_LEVEL_xop)
// This feature list does not extend the AVX2 one: it has FMA4 and XOP but lacks FMA3, AVX2 and
// BMI2, so the levels do not form a single ascending scale.
constexpr kxr_BuildLevel this_build{
    "x64 XOP ~ Fesk",
    "x64 XOP - Linux ~ Fesk",
    "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE, ABM, FMA4, XOP",
    has_x64_xop,
};
#else
#error "define exactly one KALVEX_LEVEL_<level>"
#endif

}  // namespace

// The constant has static storage and is set at compile time, so the reference stays valid until
// the program ends.
const kxr_BuildLevel& kxr_build_level() {
    return this_build;
}
