/*
 * Maps the executable's name to a build and keeps one program-wide set of switch points, filled
 * for that build on first use and replaceable as a whole afterwards.
 */
#include "kalvex/bignum/mulb_switch_points.h"

#include <cstring>

#include "kalvex/runtime/base/build_level.h"

namespace {

struct BuildName {
    const char* executable_name;
    kmi_MULB_Build build;
};

constexpr BuildName build_names[] = {
    {"x64 SSE3 ~ Pelrix", kmi_MULB_Build::sse3}, {"x64 SSE4.1 ~ Brenk", kmi_MULB_Build::sse41},
    {"x64 AVX ~ Dals", kmi_MULB_Build::avx},     {"x64 AVX2 ~ Quon", kmi_MULB_Build::avx2},
    {"x64 XOP ~ Fesk", kmi_MULB_Build::xop},
};

kmi_MULB_SwitchPoints& active_switch_points() {
    static kmi_MULB_SwitchPoints points =
        kmi_MULB_switch_points_of(kmi_MULB_build_of(kxr_build_level().executable_name));
    return points;
}

}  // namespace

kmi_MULB_Build kmi_MULB_build_of(const char* executable_name) {
    for (const BuildName& entry : build_names) {
        // The null test must come first because strcmp may not be given null; a null name thus
        // matches no entry and ends at sse3.
        if (executable_name != nullptr && std::strcmp(entry.executable_name, executable_name) == 0) {
            return entry.build;
        }
    }
    return kmi_MULB_Build::sse3;
}

const kmi_MULB_SwitchPoints& kmi_MULB_switch_points() { return active_switch_points(); }

// Overwrites the shared object in place, so references returned earlier show the new values too.
void kmi_MULB_select_switch_points(const kmi_MULB_SwitchPoints& points) { active_switch_points() = points; }
