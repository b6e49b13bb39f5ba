/*
 * Checks CPU feature detection against scripted processors, the level predicates against
 * hand-built feature records, and detection on the running machine against the compiler's
 * builtins. A scripted test fills a FakeProbe with CPUID answers, mostly starting from
 * modern_processor, and detect hands it to detect_cpu_features and returns the record for
 * comparison. The predicate test bypasses the probe and builds its records from lists of member
 * pointers. The last test uses the overload without a probe, so the values it compares depend on
 * the hardware it runs on.
 */
#include "kalvex/runtime/base/cpu_features.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

// A processor described by a table of CPUID answers and an XCR0 value.
class FakeProbe final : public kxr_CpuProbe {
public:
    // Keyed by leaf alone, because cpuid expects subleaf 0 for every query.
    std::map<uint32_t, kxr_CpuidRegisters> leaves;
    uint64_t xcr0 = 0;
    // Mutable because xgetbv is const in the interface. The count lets a test prove that the
    // instruction was not issued at all, which the resulting flags alone could not show.
    mutable int xgetbv_calls = 0;

    kxr_CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) const override {
        EXPECT_EQ(subleaf, 0u);
        const auto found = leaves.find(leaf);
        // A leaf missing from the table answers with value-initialised registers instead of
        // failing, so a test fills in only the leaves it cares about.
        return found == leaves.end() ? kxr_CpuidRegisters{} : found->second;
    }
    uint64_t xgetbv(uint32_t xcr) const override {
        EXPECT_EQ(xcr, 0u);
        ++xgetbv_calls;
        return xcr0;
    }
};

// Writes leaf 0 only, so a test can call it again to change the highest standard leaf while the
// other leaves keep their bits. The vendor text must have at least 12 characters, as exactly 12
// bytes are copied without looking for a terminator.
void set_vendor(FakeProbe& probe, const char* vendor, uint32_t highest_standard) {
    kxr_CpuidRegisters& leaf0 = probe.leaves[0];
    leaf0.eax = highest_standard;
    // CPUID returns the vendor text in the order EBX, EDX, ECX. "GenuineIntel" is split into
    // "Genu" in EBX, "ineI" in EDX and "ntel" in ECX; copying in the order EBX, ECX, EDX would
    // scramble it.
    std::memcpy(&leaf0.ebx, vendor + 0, 4);
    std::memcpy(&leaf0.edx, vendor + 4, 4);
    std::memcpy(&leaf0.ecx, vendor + 8, 4);
}

// Leaf 7 and the extended leaf 0x80000001 are available.
FakeProbe modern_processor(const char* vendor = "AuthenticAMD") {
    FakeProbe probe;
    set_vendor(probe, vendor, 0xd);
    // EAX of leaf 0x80000000 gives the highest extended leaf. 0x80000008 is above 0x80000001, so
    // detection may read the extended feature bits.
    probe.leaves[0x80000000].eax = 0x80000008;
    return probe;
}

// The 0xAB fill makes a field that detection leaves unwritten differ from both 0 and 1. It also
// matters to the test that compares whole records with memcmp, where a stale byte counts as a
// difference.
kxr_CpuFeatures detect(const FakeProbe& probe) {
    kxr_CpuFeatures features;
    std::memset(&features, 0xAB, sizeof features);  // detection must clear it
    detect_cpu_features(features, probe);
    return features;
}

enum Register { EAX, EBX, ECX, EDX };

// Returns a reference so that the bit table can name a register and the test can assign to it. The
// default branch stands for EDX and gives every path a return value.
uint32_t& reg(kxr_CpuidRegisters& r, Register which) {
    switch (which) {
        case EAX: return r.eax;
        case EBX: return r.ebx;
        case ECX: return r.ecx;
        default: return r.edx;
    }
}

// The member pointer lets one loop both pick the input bit and mark the matching field in the
// expected record.
struct BitCase {
    const char* name;
    uint32_t leaf;
    Register which;
    int bit;
    uint8_t kxr_CpuFeatures::*flag;
};

// Where each feature lives, as documented by the processor makers.
const BitCase bit_cases[] = {
    {"MMX", 1, EDX, 23, &kxr_CpuFeatures::HW_MMX},
    {"SSE", 1, EDX, 25, &kxr_CpuFeatures::HW_SSE},
    {"SSE2", 1, EDX, 26, &kxr_CpuFeatures::HW_SSE2},
    {"SSE3", 1, ECX, 0, &kxr_CpuFeatures::HW_SSE3},
    {"SSSE3", 1, ECX, 9, &kxr_CpuFeatures::HW_SSSE3},
    {"FMA3", 1, ECX, 12, &kxr_CpuFeatures::HW_FMA3},
    {"SSE4.1", 1, ECX, 19, &kxr_CpuFeatures::HW_SSE41},
    {"SSE4.2", 1, ECX, 20, &kxr_CpuFeatures::HW_SSE42},
    {"AES", 1, ECX, 25, &kxr_CpuFeatures::HW_AES},
    {"AVX", 1, ECX, 28, &kxr_CpuFeatures::HW_AVX},
    {"RDRAND", 1, ECX, 30, &kxr_CpuFeatures::HW_RDRAND},
    {"BMI1", 7, EBX, 3, &kxr_CpuFeatures::HW_BMI1},
    {"AVX2", 7, EBX, 5, &kxr_CpuFeatures::HW_AVX2},
    {"BMI2", 7, EBX, 8, &kxr_CpuFeatures::HW_BMI2},
    {"AVX512F", 7, EBX, 16, &kxr_CpuFeatures::HW_AVX512F},
    {"ADX", 7, EBX, 19, &kxr_CpuFeatures::HW_ADX},
    {"AVX512PF", 7, EBX, 26, &kxr_CpuFeatures::HW_AVX512PF},
    {"AVX512ER", 7, EBX, 27, &kxr_CpuFeatures::HW_AVX512ER},
    {"AVX512CD", 7, EBX, 28, &kxr_CpuFeatures::HW_AVX512CD},
    {"SHA", 7, EBX, 29, &kxr_CpuFeatures::HW_SHA},
    {"x64", 0x80000001, EDX, 29, &kxr_CpuFeatures::HW_x64},
    {"ABM", 0x80000001, ECX, 5, &kxr_CpuFeatures::HW_ABM},
    {"SSE4a", 0x80000001, ECX, 6, &kxr_CpuFeatures::HW_SSE4a},
    {"XOP", 0x80000001, ECX, 11, &kxr_CpuFeatures::HW_XOP},
    {"FMA4", 0x80000001, ECX, 16, &kxr_CpuFeatures::HW_FMA4},
};

TEST(CpuFeatures, EachBitSetsItsFlagAndNoOther) {
    for (const BitCase& c : bit_cases) {
        SCOPED_TRACE(c.name);
        // This vendor text matches neither known maker, so the AMD and Intel flags stay 0 and the
        // expected record needs no vendor field.
        FakeProbe probe = modern_processor("SomeVendor!!");
        // The register holds this single bit and the rest of the leaf is zero. For AVX2, EBX of
        // leaf 7 becomes 1 << 5 = 0x20. In the AVX row the OSXSAVE bit is clear, so OS_AVX is
        // expected to stay 0.
        reg(probe.leaves[c.leaf], c.which) = 1u << c.bit;
        kxr_CpuFeatures expected;
        std::memset(&expected, 0, sizeof expected);
        expected.OS_x64 = 1;
        expected.*(c.flag) = 1;
        const kxr_CpuFeatures got = detect(probe);
        // Comparing all bytes catches a bit that sets a second flag as well, which checking the
        // one field would miss.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
    }
}

// HygonGenuine contains the word "Genuine" yet must set neither flag, so matching a part of the
// vendor text is not enough.
TEST(CpuFeatures, Vendor) {
    const struct {
        const char* vendor;
        uint8_t amd;
        uint8_t intel;
    } rows[] = {{"GenuineIntel", 0, 1}, {"AuthenticAMD", 1, 0}, {"HygonGenuine", 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vendor);
        const kxr_CpuFeatures f = detect(modern_processor(row.vendor));
        EXPECT_EQ(f.AMD, row.amd);
        EXPECT_EQ(f.Intel, row.intel);
        EXPECT_EQ(f.OS_x64, 1);
    }
}

// The feature registers are filled with ones first, so a leaf read beyond the reported limit would
// show up as a set flag.
TEST(CpuFeatures, LeavesBeyondTheHighestAreNotRead) {
    FakeProbe probe = modern_processor();
    probe.leaves[1].edx = ~0u;
    probe.leaves[7].ebx = ~0u;
    probe.leaves[0x80000001].ecx = ~0u;

    // With 6 as the highest standard leaf, leaf 1 is still in range and SSE2 is seen, while leaf 7
    // is out of range and AVX2 is not.
    set_vendor(probe, "AuthenticAMD", 6);
    // The highest extended leaf is now 0x80000000 itself, one below the leaf that holds the XOP
    // bit.
    probe.leaves[0x80000000].eax = 0x80000000;
    kxr_CpuFeatures f = detect(probe);
    EXPECT_EQ(f.HW_SSE2, 1);
    EXPECT_EQ(f.HW_AVX2, 0);
    EXPECT_EQ(f.HW_XOP, 0);

    // A highest leaf of 0 rules out even leaf 1, so the SSE2 bit that is still set there must be
    // ignored.
    set_vendor(probe, "AuthenticAMD", 0);
    f = detect(probe);
    EXPECT_EQ(f.HW_SSE2, 0);

    // Leaf 0 EAX is compared as a signed number.
    set_vendor(probe, "AuthenticAMD", 0x80000000u);
    // As a signed 32-bit number 0x80000000 is -2147483648, which is below 1, so leaf 1 stays
    // unread. An unsigned comparison would make HW_SSE2 come out as 1 here.
    f = detect(probe);
    EXPECT_EQ(f.HW_SSE2, 0);
}

// Bit 27 of leaf 1 ECX says that the operating system has enabled XSAVE, and with it XGETBV; bit
// 28 says that the processor has AVX.
constexpr uint32_t osxsave = 1u << 27;
constexpr uint32_t avx = 1u << 28;

// XCR0 bit 1 stands for SSE state and bit 2 for AVX state, so both are present when xcr0 & 6
// equals 6. That holds for 0x7 and 0xe7; 0x3 leaves 2 and 0x5 leaves 4, and both must give OS_AVX
// = 0.
TEST(CpuFeatures, AvxNeedsTheOsToSaveBothSseAndAvxState) {
    const struct {
        const char* name;
        uint32_t leaf1_ecx;
        uint64_t xcr0;
        uint8_t expected;
        // An exact count: one read when both the AVX and OSXSAVE bits are set, none when either is
        // missing.
        int xgetbv_calls;
    } rows[] = {
        {"sse_and_avx_state", avx | osxsave, 0x7, 1, 1},
        {"more_state_too", avx | osxsave, 0xe7, 1, 1},
        {"sse_state_only", avx | osxsave, 0x3, 0, 1},
        {"avx_state_only", avx | osxsave, 0x5, 0, 1},
        // XGETBV faults when the OS has not enabled XSAVE: it must not run.
        {"no_osxsave", avx, 0x7, 0, 0},
        {"no_avx", osxsave, 0x7, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeProbe probe = modern_processor();
        probe.leaves[1].ecx = row.leaf1_ecx;
        probe.xcr0 = row.xcr0;
        const kxr_CpuFeatures f = detect(probe);
        EXPECT_EQ(f.OS_AVX, row.expected);
        EXPECT_EQ(probe.xgetbv_calls, row.xgetbv_calls);
    }
}

// Builds a record with the listed flags at 1 and all other bytes at 0. An empty list gives the
// record of a processor with no features.
kxr_CpuFeatures with(std::initializer_list<uint8_t kxr_CpuFeatures::*> flags) {
    kxr_CpuFeatures f;
    std::memset(&f, 0, sizeof f);
    for (auto flag : flags) {
        f.*flag = 1;
    }
    return f;
}

using F = kxr_CpuFeatures;

// The levels build on each other, so most lists repeat a lower level and add to it. The near-miss
// lists leave out one needed flag to show that the predicate really asks for it.
TEST(CpuFeatures, LevelPredicates) {
    const auto sse3 = {&F::OS_x64, &F::HW_x64, &F::HW_SSE, &F::HW_SSE2, &F::HW_SSE3};
    const auto sse41 = {&F::OS_x64, &F::HW_x64, &F::HW_SSE, &F::HW_SSE2, &F::HW_SSE3, &F::HW_SSSE3, &F::HW_SSE41};
    // Inside this test the name hides the bit mask avx declared above.
    const auto avx = {&F::OS_x64, &F::HW_x64,   &F::HW_SSE,   &F::HW_SSE2, &F::HW_SSE3,
                      &F::HW_SSSE3, &F::HW_SSE41, &F::OS_AVX, &F::HW_AVX};
    // The same as the AVX list without OS_AVX: the SSE4.1 level still holds, but the AVX level
    // must not.
    const auto avx_no_os = {&F::OS_x64, &F::HW_x64, &F::HW_SSE, &F::HW_SSE2, &F::HW_SSE3,
                            &F::HW_SSSE3, &F::HW_SSE41, &F::HW_AVX};
    // An AMD processor of the XOP generation: XOP and FMA4, no AVX2.
    const auto xop_machine = {&F::OS_x64, &F::HW_x64,   &F::HW_SSE, &F::HW_SSE2, &F::HW_SSE3, &F::HW_SSSE3,
                              &F::HW_SSE41, &F::OS_AVX, &F::HW_AVX, &F::HW_ABM,  &F::HW_XOP,  &F::HW_FMA4};
    const auto avx2_machine = {&F::OS_x64, &F::HW_x64, &F::HW_SSE,  &F::HW_SSE2, &F::HW_SSE3,
                               &F::HW_SSSE3, &F::HW_SSE41, &F::OS_AVX, &F::HW_AVX, &F::HW_ABM,
                               &F::HW_BMI2, &F::HW_FMA3, &F::HW_AVX2};
    // ABM is the only flag missing compared with avx2_machine, and that alone must deny the AVX2
    // level while leaving the AVX level in place.
    const auto avx2_no_abm = {&F::OS_x64, &F::HW_x64, &F::HW_SSE,  &F::HW_SSE2, &F::HW_SSE3, &F::HW_SSSE3,
                              &F::HW_SSE41, &F::OS_AVX, &F::HW_AVX, &F::HW_BMI2, &F::HW_FMA3, &F::HW_AVX2};
    const auto avx512_machine = {&F::OS_x64, &F::HW_x64,  &F::HW_SSE,  &F::HW_SSE2, &F::HW_SSE3,
                                 &F::HW_SSSE3, &F::HW_SSE41, &F::OS_AVX, &F::HW_AVX, &F::HW_ABM,
                                 &F::HW_BMI2, &F::HW_FMA3,  &F::HW_AVX2, &F::HW_ADX, &F::HW_AVX512F};
    // OS_x64 is set but HW_x64 is not, so even the lowest level must be refused although its SSE
    // flags are present.
    const auto no_x64 = {&F::OS_x64, &F::HW_SSE, &F::HW_SSE2, &F::HW_SSE3};

    const struct {
        const char* name;
        kxr_CpuFeatures features;
        bool sse3, sse41, avx, xop, avx2, avx512;
    } rows[] = {
        {"nothing", with({}), false, false, false, false, false, false},
        {"no_x64", with(no_x64), false, false, false, false, false, false},
        {"sse3", with(sse3), true, false, false, false, false, false},
        {"sse41", with(sse41), true, true, false, false, false, false},
        {"avx", with(avx), true, true, true, false, false, false},
        {"avx_without_os_support", with(avx_no_os), true, true, false, false, false, false},
        {"xop_machine", with(xop_machine), true, true, true, true, false, false},
        {"avx2_machine", with(avx2_machine), true, true, true, false, true, false},
        {"avx2_without_abm", with(avx2_no_abm), true, true, true, false, false, false},
        {"avx512_machine", with(avx512_machine), true, true, true, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(has_x64_sse3(row.features), row.sse3);
        EXPECT_EQ(has_x64_sse41(row.features), row.sse41);
        EXPECT_EQ(has_x64_avx(row.features), row.avx);
        EXPECT_EQ(has_x64_xop(row.features), row.xop);
        EXPECT_EQ(has_x64_avx2(row.features), row.avx2);
        EXPECT_EQ(has_x64_avx512(row.features), row.avx512);
    }
}

// The compiler's own run-time detection is the independent reference for
// this machine.
TEST(CpuFeatures, ThisProcessorAgreesWithTheCompilersDetection) {
    __builtin_cpu_init();
    kxr_CpuFeatures f;
    detect_cpu_features(f);
    EXPECT_EQ(f.HW_SSE3 != 0, __builtin_cpu_supports("sse3") != 0);
    EXPECT_EQ(f.HW_SSSE3 != 0, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(f.HW_SSE41 != 0, __builtin_cpu_supports("sse4.1") != 0);
    EXPECT_EQ(f.HW_SSE42 != 0, __builtin_cpu_supports("sse4.2") != 0);
    // The builtin reports AVX only when the operating system saves the AVX state, while HW_AVX
    // mirrors the raw CPUID bit. OS_AVX is therefore joined in here and for AVX2, FMA3, XOP and
    // FMA4. BMI2 and SSE4a do not use that state and are compared directly.
    EXPECT_EQ(f.HW_AVX != 0 && f.OS_AVX != 0, __builtin_cpu_supports("avx") != 0);
    EXPECT_EQ(f.HW_AVX2 != 0 && f.OS_AVX != 0, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(f.HW_FMA3 != 0 && f.OS_AVX != 0, __builtin_cpu_supports("fma") != 0);
    EXPECT_EQ(f.HW_BMI2 != 0, __builtin_cpu_supports("bmi2") != 0);
    EXPECT_EQ(f.HW_XOP != 0 && f.OS_AVX != 0, __builtin_cpu_supports("xop") != 0);
    EXPECT_EQ(f.HW_FMA4 != 0 && f.OS_AVX != 0, __builtin_cpu_supports("fma4") != 0);
    EXPECT_EQ(f.HW_SSE4a != 0, __builtin_cpu_supports("sse4a") != 0);
    EXPECT_EQ(f.OS_x64, 1);
}

}  // namespace
