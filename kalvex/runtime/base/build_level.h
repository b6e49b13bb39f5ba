// Identity of the executable: which of the five instruction-set levels this
// build is. Shared code is compiled once and asks here; the one definition is
// kalvex/runtime/build/build_level.cpp, compiled into each executable with its
// KALVEX_LEVEL_<level> defined (and into the test programs at one level).
#pragma once

#include "kalvex/runtime/base/cpu_features.h"

struct kxr_BuildLevel {
    const char* executable_name;  // the file name, e.g. "x64 AVX2 ~ Quon"
    const char* build_label;      // shown by the screens, e.g. "x64 AVX2 - Linux ~ Quon"
    const char* feature_list;     // required features as printed at start-up
    // True when the processor and OS have what this build's kernels need.
    bool (*has_required_features)(const kxr_CpuFeatures& features);
};

const kxr_BuildLevel& kxr_build_level();
