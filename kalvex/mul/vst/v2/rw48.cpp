#include "kalvex/mul/vst/v2/rw48.h"

#include "kalvex/runtime/base/console.h"

namespace {

// Labels are padded to this column; the values are the same in every build.
constexpr std::size_t code_path_column = 40;

}  // namespace

void spb_t::print_code_path() {
    kmb_CON_print_column("    spb_t::compress  ", code_path_column, "SSE2", 'B');
    kmb_CON_print_column("    spb_t::decompress", code_path_column, "SSE2", 'B');
}

namespace km_VSTv2 {

void print_rw48_code_path() {
    kmb_CON_print_column("    kmi_VSTv2_rw48_carry", code_path_column, "v0_Default", 'w');
    static constexpr const char* field_kernels[] = {
        "    kmi_VSTv2_rw48_f4", "    kmi_VSTv2_rw48_f5", "    kmi_VSTv2_rw48_f6",
        "    kmi_VSTv2_rw48_f7", "    kmi_VSTv2_rw48_f8", "    kmi_VSTv2_rw48_f9",
    };
    for (const char* label : field_kernels) kmb_CON_print_column(label, code_path_column, "v1_SSE2", 'B');
}

}  // namespace km_VSTv2
