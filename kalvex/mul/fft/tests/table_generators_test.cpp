/*
 * Compares the text the table generators print with rows typed in here, and exercises the growable
 * row list by itself. The size table is matched as a whole, each total rebuilt as length times
 * bits per point; the longer exact table is checked by its row count, its two ends and a few
 * chosen rows. Column widths, commas and the ull suffix are part of the match.
 */
#include "kalvex/mul/fft/table_generators.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The size table as (code, bits per point), typed from the design tables.
const std::vector<std::pair<long long, long long>> size_rows = {
    {24, 21},  {28, 21},  {30, 20},  {32, 20},  {33, 20},  {34, 20},  {36, 19},  {37, 19},  {38, 19},  {40, 19},
    {41, 19},  {42, 19},  {44, 18},  {45, 18},  {46, 18},  {48, 18},  {49, 17},  {50, 17},  {52, 17},  {53, 17},
    {54, 17},  {56, 17},  {57, 16},  {58, 17},  {60, 16},  {61, 16},  {62, 16},  {64, 16},  {65, 15},  {66, 16},
    {68, 15},  {69, 15},  {70, 15},  {72, 15},  {73, 14},  {74, 14},  {76, 14},  {77, 14},  {78, 14},  {80, 14},
    {81, 13},  {82, 13},  {84, 13},  {85, 13},  {86, 13},  {88, 13},  {89, 12},  {90, 12},  {92, 12},  {93, 12},
    {94, 12},  {96, 12},  {97, 11},  {98, 11},  {100, 11}, {101, 11}, {102, 11}, {104, 11}, {105, 10}, {106, 10},
    {108, 10}, {109, 10}, {110, 10}, {112, 9},  {113, 9},  {114, 9},  {116, 9},  {117, 9},  {118, 9},  {120, 8},
    {121, 8},  {122, 8},  {124, 8},
};

// With code = 4k + r, r picks 1, 5/4, 3/2 or 7/4 times 2^k, so lengths grow with the code. Code 33
// has k = 8 and r = 1, giving 5 << 6 = 320. k must be at least 2 for the shift to stay
// non-negative with every r; the smallest code here is 24.
long long length_of(long long code) {
    const long long k = code / 4;
    const long long factors[4] = {1, 5, 3, 7};
    const long long shifts[4] = {0, 2, 1, 2};
    return factors[code % 4] << (k - shifts[code % 4]);
}

// One printed row: total right-aligned in 20 columns (17 and "ull" above
// 2^32 - 1), code and bits in 7 each.
std::string printed_row(long long total, long long code, long long bits) {
    char line[80];
    if (total <= 4'294'967'295LL) {
        std::snprintf(line, sizeof line, "%20lld,%7lld,%7lld,\n", total, code, bits);
    } else {
        std::snprintf(line, sizeof line, "%17lldull,%7lld,%7lld,\n", total, code, bits);
    }
    return line;
}

// Takes a plain function pointer, so a lambda passed here cannot capture; print_exact_table gets
// its argument inside the lambda body.
std::string capture(void (*print)()) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(FftTableGenerators, SizeTablePrintsTheDesignRows) {
    std::string expected = "Table Size = 73\n\n{\n";
    for (const auto& [code, bits] : size_rows) {
        expected += printed_row(length_of(code) * bits, code, bits);
    }
    expected += "};\n";
    EXPECT_EQ(capture(km_FFTv2::print_size_table), expected);
}

TEST(FftTableGenerators, ExactTablePrintsItsTellingRows) {
    const std::string out = capture([] { km_FFTv2::print_exact_table(7); });
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> rows;
    std::getline(lines, line);
    EXPECT_EQ(line, "Table Size = 385");
    while (std::getline(lines, line)) {
        if (line.find(',') != std::string::npos) rows.push_back(line + "\n");
    }
    // Stops the test on a wrong count, since front() and back() need a non-empty list.
    ASSERT_EQ(rows.size(), 385u);
    EXPECT_EQ(rows.front(), printed_row(448, 24, 7));
    EXPECT_EQ(rows.back(), printed_row(8'589'934'592LL, 120, 8));
    // 1344 is both 64 * 21 and 192 * 7; the row expected is the one with the smaller code, 24.
    for (const std::string& telling :
         {printed_row(1344, 24, 21), printed_row(1408, 28, 11), printed_row(1728, 30, 9), printed_row(2240, 33, 7)}) {
        EXPECT_NE(out.find(telling), std::string::npos) << telling;
    }
    EXPECT_EQ(out.substr(out.size() - 3), "};\n");
}

TEST(FftTableRows, GrowSortAndKeepTheFirstOfEqualTotals) {
    km_FFTv2::TableRows rows;
    rows.init();
    EXPECT_EQ(rows.capacity, 1u);
    // The larger code of the equal totals goes in first, so sort() has to break the tie by code
    // before unique() can keep code 24.
    rows.append(28, 10);  // 1280
    rows.append(24, 20);  // 1280, smaller code
    rows.append(24, 7);   // 448
    EXPECT_EQ(rows.count, 3u);
    EXPECT_EQ(rows.capacity, 4u);
    rows.sort();
    EXPECT_EQ(rows.rows[0].total_bits, 448);
    EXPECT_EQ(rows.rows[1].code, 24);
    EXPECT_EQ(rows.rows[2].code, 28);
    rows.unique();
    ASSERT_EQ(rows.count, 2u);
    EXPECT_EQ(rows.rows[1].code, 24);
    EXPECT_EQ(rows.rows[1].point_bits, 20);
    rows.release();
    EXPECT_EQ(rows.rows, nullptr);
}

}  // namespace
