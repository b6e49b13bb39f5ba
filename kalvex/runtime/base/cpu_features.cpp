/*
 * Fills a record of 0/1 flags from CPUID and XGETBV and combines those flags into instruction-set
 * levels. Detection clears the record first, so a flag whose leaf the processor does not report
 * stays 0. The register values come through a probe object, so the same decoding works on the
 * hardware or on any other source. The level predicates read nothing but the finished record, so
 * detection has to run before them.
 */
#include "kalvex/runtime/base/cpu_features.h"

#include <cpuid.h>

#include <cstring>

namespace {

class HardwareProbe final : public kxr_CpuProbe {
public:
    kxr_CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) const override {
        kxr_CpuidRegisters r{};
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }
    uint64_t xgetbv(uint32_t xcr) const override {
        uint32_t low = 0;
        uint32_t high = 0;
        // Spelled as bytes so the baseline build needs no XSAVE code generation.
        __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(xcr));
        // XGETBV leaves its result in EDX:EAX. The cast has to come before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        return (static_cast<uint64_t>(high) << 32) | low;
    }
};

uint8_t bit(uint32_t word, int position) {
    return static_cast<uint8_t>((word >> position) & 1);
}

// XCR0 bit 1: SSE (XMM) state, bit 2: AVX (upper YMM) state. The OS must save
// both, or AVX registers are corrupted at the first context switch.
constexpr uint64_t xcr0_sse_and_avx_state = 0x6;

}  // namespace

void detect_cpu_features(kxr_CpuFeatures& features) {
    detect_cpu_features(features, HardwareProbe());
}

void detect_cpu_features(kxr_CpuFeatures& features, const kxr_CpuProbe& probe) {
    std::memset(&features, 0, sizeof features);
    features.OS_x64 = 1;

    const kxr_CpuidRegisters leaf0 = probe.cpuid(0, 0);
    const int32_t highest_standard = static_cast<int32_t>(leaf0.eax);
    char vendor[13];
    // The vendor text lies in EBX, EDX, ECX, in that order: "Genu", "ineI", "ntel". A vendor other
    // than the two compared below leaves both flags at 0.
    std::memcpy(vendor + 0, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    vendor[12] = '\0';
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        features.Intel = 1;
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        features.AMD = 1;
    }

    if (highest_standard > 0) {
        const kxr_CpuidRegisters leaf1 = probe.cpuid(1, 0);
        features.HW_MMX = bit(leaf1.edx, 23);
        features.HW_SSE = bit(leaf1.edx, 25);
        features.HW_SSE2 = bit(leaf1.edx, 26);
        features.HW_SSE3 = bit(leaf1.ecx, 0);
        features.HW_SSSE3 = bit(leaf1.ecx, 9);
        features.HW_FMA3 = bit(leaf1.ecx, 12);
        features.HW_SSE41 = bit(leaf1.ecx, 19);
        features.HW_SSE42 = bit(leaf1.ecx, 20);
        features.HW_AES = bit(leaf1.ecx, 25);
        features.HW_AVX = bit(leaf1.ecx, 28);
        features.HW_RDRAND = bit(leaf1.ecx, 30);

        const bool osxsave = bit(leaf1.ecx, 27) != 0;
        if (features.HW_AVX && osxsave) {
            const uint64_t xcr0 = probe.xgetbv(0);
            // Both bits must be set: 0x7 & 0x6 is 0x6 and gives 1, while 0x3 & 0x6 is 0x2 and
            // gives 0.
            features.OS_AVX = (xcr0 & xcr0_sse_and_avx_state) == xcr0_sse_and_avx_state;
        }
    }

    // An Intel processor answers a leaf above its highest with the data of the highest one, which
    // would be decoded here as wrong flags.
    if (highest_standard > 6) {
        const kxr_CpuidRegisters leaf7 = probe.cpuid(7, 0);
        features.HW_BMI1 = bit(leaf7.ebx, 3);
        features.HW_AVX2 = bit(leaf7.ebx, 5);
        features.HW_BMI2 = bit(leaf7.ebx, 8);
        features.HW_AVX512F = bit(leaf7.ebx, 16);
        features.HW_ADX = bit(leaf7.ebx, 19);
        features.HW_AVX512PF = bit(leaf7.ebx, 26);
        features.HW_AVX512ER = bit(leaf7.ebx, 27);
        features.HW_AVX512CD = bit(leaf7.ebx, 28);
        features.HW_SHA = bit(leaf7.ebx, 29);
    }

    // Extended leaves are numbered from 0x80000000, and that leaf's EAX gives the highest one
    // present, independently of the standard range.
    const uint32_t highest_extended = probe.cpuid(0x80000000, 0).eax;
    if (highest_extended > 0x80000000) {
        const kxr_CpuidRegisters extended1 = probe.cpuid(0x80000001, 0);
        features.HW_x64 = bit(extended1.edx, 29);
        features.HW_ABM = bit(extended1.ecx, 5);
        features.HW_SSE4a = bit(extended1.ecx, 6);
        features.HW_XOP = bit(extended1.ecx, 11);
        features.HW_FMA4 = bit(extended1.ecx, 16);
    }
}

bool has_x64_sse3(const kxr_CpuFeatures& f) {
    return f.HW_SSE && f.HW_SSE2 && f.HW_SSE3 && f.OS_x64 && f.HW_x64;
}

bool has_x64_sse41(const kxr_CpuFeatures& f) {
    return has_x64_sse3(f) && f.HW_SSSE3 && f.HW_SSE41;
}

// HW_AVX alone does not suffice: the levels built on this one also inherit the check that the OS
// keeps the YMM state.
bool has_x64_avx(const kxr_CpuFeatures& f) {
    return has_x64_sse41(f) && f.OS_AVX && f.HW_AVX;
}

// Branches off from AVX beside AVX2: neither of the two levels implies the other.
bool has_x64_xop(const kxr_CpuFeatures& f) {
    return has_x64_avx(f) && f.HW_ABM && f.HW_XOP && f.HW_FMA4;
}

bool has_x64_avx2(const kxr_CpuFeatures& f) {
    return has_x64_avx(f) && f.HW_ABM && f.HW_BMI2 && f.HW_FMA3 && f.HW_AVX2;
}

bool has_x64_avx512(const kxr_CpuFeatures& f) {
    return has_x64_avx2(f) && f.HW_ADX && f.HW_AVX512F;
}
