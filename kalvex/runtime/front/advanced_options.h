// Main-menu entry 5, "Advanced Options": a small menu of three tools, and the
// "Compilation Options" screen that shows how this executable was built: the
// global switches, the tuning constants of the series and number types, and
// the code path of every arithmetic module.
#pragma once

#include <cstddef>
#include <span>

struct kxr_AdvancedOption {
    const char* text;
    void (*handler)();
    bool highlight;  // shown in bright red instead of bright teal
};

// The menu's entries, in menu order.
std::span<const kxr_AdvancedOption> kxr_advanced_options();

// Shows the entries, reads one and runs it; the program then ends.
void kxr_menu_advanced();

// The whole "Compilation Options" screen; it waits for ENTER once, after its
// introduction.
void kxr_print_compilation_options();
// Its sections.
void kxr_print_top_level();
void kxr_print_modules_library();
void kxr_print_mulv2();
