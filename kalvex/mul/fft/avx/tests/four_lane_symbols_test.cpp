// The executables link the kernel set of their level: the AVX build holds the
// four-lane kernels and none of the two-lane transform kernels, the SSE3
// build the reverse. Read from the executables' symbol tables with nm.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

std::string read_symbols(const std::string& executable) {
    const std::string command = "nm -C '" + executable + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// Each executable's table is read once: nm takes a while on them.
const std::string& symbols_of(const std::string& executable) {
    static std::map<std::string, std::string> tables;
    auto found = tables.find(executable);
    if (found == tables.end()) found = tables.emplace(executable, read_symbols(executable)).first;
    return found->second;
}

struct SymbolRow {
    const char* name;
    const char* executable;
    const char* symbol;
    bool present;
};

const SymbolRow symbol_rows[] = {
    {"avx_has_four_lane_leaf", KALVEX_TEST_AVX_EXECUTABLE, "kmh_FFTv2_fwd16_cyc_AVX", true},
    {"avx_has_four_lane_odd_pass", KALVEX_TEST_AVX_EXECUTABLE, "kmh_FFTv2_mul_r5neg_AVX", true},
    {"avx_lacks_two_lane_driver", KALVEX_TEST_AVX_EXECUTABLE, "km_FFTv2::forward_plain(", false},
    {"avx_lacks_two_lane_radix5", KALVEX_TEST_AVX_EXECUTABLE, "km_FFTv2::forward_twisted_radix5(", false},
    {"sse3_has_two_lane_driver", KALVEX_TEST_SSE3_EXECUTABLE, "km_FFTv2::forward_plain(", true},
    {"sse3_lacks_four_lane_leaf", KALVEX_TEST_SSE3_EXECUTABLE, "kmh_FFTv2_fwd16_cyc_AVX", false},
};

class KernelSetSymbols : public ::testing::TestWithParam<SymbolRow> {};

TEST_P(KernelSetSymbols, EachBuildLinksItsOwnKernelSet) {
    const SymbolRow& row = GetParam();
    const std::string& symbols = symbols_of(row.executable);
    ASSERT_NE(symbols.find(" T "), std::string::npos) << "no symbol table read from " << row.executable;
    EXPECT_EQ(symbols.find(row.symbol) != std::string::npos, row.present) << row.symbol;
}

INSTANTIATE_TEST_SUITE_P(Executables, KernelSetSymbols, ::testing::ValuesIn(symbol_rows),
                         [](const ::testing::TestParamInfo<SymbolRow>& info) { return std::string(info.param.name); });

}  // namespace
