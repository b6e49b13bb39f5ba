/*
 * Shows which processor and OS features the build needs, detects those of the running machine and
 * warns on a mismatch, without ever stopping the program.
 */
#include "kalvex/runtime/front/feature_check.h"

#include <limits>

#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/cpu_features.h"

void check_processor_features() {
    const kxr_BuildLevel& build = kxr_build_level();
    kmb_CON_print("\nChecking processor/OS features...\n\n");
    kmb_CON_print("Required Features:\n");
    kmb_CON_teal(true);
    kmb_CON_print(build.feature_list);
    kmb_CON_print("\n\n");
    kmb_CON_white();

    kxr_CpuFeatures features;
    detect_cpu_features(features);
    if (!build.has_required_features(features)) {
        kmb_CON_red(true);
        kmb_CON_print("\nWarning:\n\n");
        kmb_CON_print("This computer does not have all the processor or operating system\n");
        kmb_CON_print("features that are necessary to run this binary.\n\n");
        kmb_CON_print("Proceeding may cause the program to crash.\n\n");
        kmb_CON_white();
        // The range from 0 to the largest 64-bit value accepts whatever number is entered, and the
        // result is dropped, so this is purely a pause.
        kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<uint64_t>::max());
        kmb_CON_print("\n\n");
    }
    kmb_CON_print("\n\n");
}
