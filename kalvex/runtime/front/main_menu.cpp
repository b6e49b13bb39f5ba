/*
 * Shows the start menu and hands control to the one screen the user picks. The texts come first,
 * then a single prompt yields a number, and a switch calls the matching function without
 * arguments. When that function returns, so does the menu.
 */
#include "kalvex/runtime/front/main_menu.h"

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/front/advanced_options.h"
#include "kalvex/runtime/front/custom_compute.h"
#include "kalvex/runtime/front/pi_benchmark.h"
#include "kalvex/runtime/front/validation_file.h"
#include "kalvex/runtime/front/information_screens.h"
#include "kalvex/runtime/front/io_analysis.h"
#include "kalvex/runtime/front/stress_tester.h"

void kxr_menu_main() {
    kxr_print_banner();

    // One colour call covers the group of entries printed after it, so an entry moved to another
    // group takes that group's colour.
    kmb_CON_teal(true);
    kmb_CON_print("  0         Benchmark Pi  (all in ram)\n");
    kmb_CON_print("  1         Component Stress Tester\n");
    kmb_CON_print("  2         Run I/O Performance Analysis\n");
    kmb_CON_print("\n");
    kmb_CON_yellow(true);
    kmb_CON_print("  3         Custom Compute a Constant\n");
    kmb_CON_print("                -   Compute other constants (e, Golden Ratio, etc...)\n");
    kmb_CON_print("                -   Choose your own settings (use disk for large computations)\n");
    kmb_CON_print("\n");
    kmb_CON_green(true);
    kmb_CON_print("  4         Benchmark Validator\n");
    kmb_CON_print("  5         Advanced Options\n");
    kmb_CON_print("\n");
    kmb_CON_teal(false);
    kmb_CON_print("  6         About\n");
    kmb_CON_print("  7         A Word of Warning...\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("Enter your choice:\n");

    // The bounds here, the numbers in the printed texts and the case labels below are kept in step
    // by hand: a new entry needs all three. A number without a case would reach default and run
    // nothing.
    const uint64_t choice = kmb_CON_prompt_choice(L"option: ", 0, 7);
    kmb_CON_print("\n");

    switch (choice) {
        case 0: kxr_benchmark_pi(); break;
        case 1: kxr_menu_stress_tester(); break;
        case 2: kxr_menu_io_analysis(); break;
        case 3: kxr_menu_custom_compute(); break;
        case 4: kxr_ValidationFile::menu_validate(); break;
        case 5: kxr_menu_advanced(); break;
        case 6: kxr_print_about(); break;
        case 7: kxr_print_word_of_warning(); break;
        default: break;
    }
}
