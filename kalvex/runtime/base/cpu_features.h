// Processor and OS feature detection (CPUID and XGETBV) and the predicates of
// the instruction-set levels. The start-up check that uses them is
// kalvex/runtime/front/feature_check.h.
#pragma once

#include <cstdint>

// 29 one-byte truth values (0 or 1) in this order; screens read them by
// position.
struct kxr_CpuFeatures {
    uint8_t AMD;         // 0: vendor "AuthenticAMD"
    uint8_t Intel;       // 1: vendor "GenuineIntel"
    uint8_t OS_x64;      // 2: always 1, the executable runs in 64-bit mode
    uint8_t OS_AVX;      // 3: AVX and OSXSAVE, and the OS saves SSE and AVX state
    uint8_t HW_MMX;      // 4
    uint8_t HW_x64;      // 5
    uint8_t HW_ABM;      // 6
    uint8_t HW_RDRAND;   // 7
    uint8_t HW_BMI1;     // 8
    uint8_t HW_BMI2;     // 9
    uint8_t HW_ADX;      // 10
    uint8_t HW_SSE;      // 11
    uint8_t HW_SSE2;     // 12
    uint8_t HW_SSE3;     // 13
    uint8_t HW_SSSE3;    // 14
    uint8_t HW_SSE41;    // 15
    uint8_t HW_SSE42;    // 16
    uint8_t HW_SSE4a;    // 17
    uint8_t HW_AES;      // 18
    uint8_t HW_SHA;      // 19
    uint8_t HW_AVX;      // 20
    uint8_t HW_XOP;      // 21
    uint8_t HW_FMA3;     // 22
    uint8_t HW_FMA4;     // 23
    uint8_t HW_AVX2;     // 24
    uint8_t HW_AVX512F;  // 25
    uint8_t HW_AVX512PF; // 26
    uint8_t HW_AVX512ER; // 27
    uint8_t HW_AVX512CD; // 28
};
static_assert(sizeof(kxr_CpuFeatures) == 29);

struct kxr_CpuidRegisters {
    uint32_t eax, ebx, ecx, edx;
};

// Where the identification comes from: the instructions themselves, or a
// table in the tests.
class kxr_CpuProbe {
public:
    virtual ~kxr_CpuProbe() = default;
    virtual kxr_CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) const = 0;
    // Only called after CPUID reported OSXSAVE; XGETBV faults otherwise.
    virtual uint64_t xgetbv(uint32_t xcr) const = 0;
};

// Clears the record and fills it from this processor (or the probe).
void detect_cpu_features(kxr_CpuFeatures& features);
void detect_cpu_features(kxr_CpuFeatures& features, const kxr_CpuProbe& probe);

bool has_x64_sse3(const kxr_CpuFeatures& features);
bool has_x64_sse41(const kxr_CpuFeatures& features);
bool has_x64_avx(const kxr_CpuFeatures& features);
bool has_x64_xop(const kxr_CpuFeatures& features);
bool has_x64_avx2(const kxr_CpuFeatures& features);
bool has_x64_avx512(const kxr_CpuFeatures& features);
