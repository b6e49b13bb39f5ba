// Fixed screens that describe the program and the machine. None reads input.
#pragma once

#include "kalvex/runtime/base/cpu_features.h"

// The version every screen shows.
inline constexpr const char* kxr_program_version = "1.0.0 Build 1001";

void kxr_print_banner();
void kxr_print_about();
void kxr_print_word_of_warning();

// The "Hardware Features" screen: detects this processor and prints it.
void kmb_CON_hardware_features();
void kmb_CON_print_features(const kxr_CpuFeatures& features);

void kxr_print_feature_controls();
void kxr_print_platform_io();
void kxr_print_objects_library();
