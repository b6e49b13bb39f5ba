// The modular redundancy checks of series merges: intact numbers pass in
// silence; a damaged one is logged, reported in red and thrown; and a merge
// damaged inside a recursion (through the merge seam) is caught by the check
// that follows the recursion.
#include "kalvex/constants/series/modular_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvex/constants/series/series_classes.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// An exact number over its own words with a correct carried residue.
struct Number {
    explicit Number(std::vector<km_u64> words, std::int64_t exp = 0) : words(std::move(words)), view(static_cast<km_u64*>(nullptr), km_pL{0}) {
        view = kob_cdi_EFPh(this->words.data(), this->words.size());
        view.L = this->words.size();
        view.exp = exp;
        view.set_hash();
    }
    Number(const Number&) = delete;
    std::vector<km_u64> words;
    kob_cdi_EFPh view;
};

// The whole report as the check builds it, for a failure whose differences
// are given.
std::string report(const char* a, const char* b, const std::vector<std::string>& differences) {
    static const char* labels[] = {"hashA", "hashB", "hashC", "hashD"};
    std::string text = std::string("Modular Redundancy Check Failed:\na = ") + a + "\nb = " + b;
    for (std::size_t i = 0; i < differences.size(); ++i) {
        text += "\n";
        text += labels[i];
        text += " = ";
        text += differences[i];
    }
    return text + "\n";
}

TEST(ModularCheck, IntactNumbersPassSilently) {
    const auto run = run_in_child("", [] {
        Number x({1, 2, 3}), y({0xFFFFFFFFFFFFFFFFull, 7}, 5), z({42}), w({9, 9, 9, 9}, -3);
        kxr_EventLog log;
        log.open(nullptr);
        kx_BSR_check2(&log, 1, 1000, x.view, y.view);
        kx_BSR_check3(&log, 1, 1000, x.view, y.view, z.view);
        kx_BSR_check4(&log, 1, 1000, x.view, y.view, z.view, w.view);
        kx_BSR_check4(&log, 1, 1000, x.view, y.view, z.view, w.view, 3);
        return "log:" + log.text;
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.result, "log:");
}

TEST(ModularCheck, DamagedSecondOperandIsLoggedReportedAndThrown) {
    const auto run = run_in_child("", [] {
        Number x({1, 2, 3}), y({5, 6});
        y.words[1] ^= 1;  // the words change after the residue was carried
        const km_u64 difference = y.view.stored_hash - y.view.hash();
        kxr_EventLog log;
        log.open(nullptr);
        try {
            kx_BSR_check2(&log, 1, 1000, x.view, y.view);
        } catch (const kx_BSRModularCheckFailed& e) {
            return std::string(e.name) + "|" + std::to_string(e.code) + "|" + e.text + "|" +
                   std::to_string(difference) + "|" + log.text;
        }
        return std::string("no exception");
    });
    EXPECT_EQ(run.exit_status, 0);
    const std::string result = run.result;
    const auto field = [&](int index) {
        std::size_t from = 0;
        for (int i = 0; i < index; ++i) from = result.find('|', from) + 1;
        return result.substr(from, result.find('|', from) - from);
    };
    EXPECT_EQ(field(0), "Generic Exception");
    EXPECT_EQ(field(1), "2");
    const std::string expected = report("1", "1,000", {"0", field(3)});
    EXPECT_NE(field(3), "0");
    EXPECT_EQ(field(2), expected);
    // Printed in red after an empty line, then back to white.
    EXPECT_EQ(run.output, "\x1b[01;31m\n" + expected + "\x1b[01;37m");
    // One stamped log line.
    const std::string log = result.substr(result.rfind('|') + 1);
    EXPECT_NE(log.find("\tModular Redundancy Check Failed: 1 : 1000\r\n"), std::string::npos);
    EXPECT_EQ(kalvex_test::count_of(log, "\r\n"), 1u);
}

// Also with the residues recomputed on threads: each difference stays on its
// operand's line.
TEST(ModularCheck, EveryOperandGetsItsLineAndANullLogWritesNone) {
    for (const km_u64 threads : {km_u64{1}, km_u64{2}, km_u64{4}}) {
        const auto run = run_in_child("", [threads] {
            Number x({1}), y({2}), z({3}), w({4, 5});
            // A carried residue one below the fresh one: the unsigned
            // difference wraps to 2^64 - 1.
            w.view.stored_hash = w.view.hash() - 1;
            x.view.stored_hash = x.view.hash() + 5;
            try {
                kx_BSR_check4(nullptr, 123456789, 9876543210, x.view, y.view, z.view, w.view, threads);
            } catch (const kx_BSRModularCheckFailed& e) {
                return e.text;
            }
            return std::string("no exception");
        });
        EXPECT_EQ(run.result, report("123,456,789", "9,876,543,210", {"5", "0", "0", "18446744073709551615"}))
            << threads << " threads";
        EXPECT_EQ(strip_colours(run.output), "\n" + run.result) << threads << " threads";
    }
}

// A merge damaged through the seam: the check after the recursion finds it.
TEST(ModularCheck, DamagedMergeInsideARecursionIsDetected) {
    const auto run = run_in_child("", [] {
        static km_u64 damaged_at = 0;
        kx_BSR_after_merge = [](km_u64 a, km_u64 b, kob_cdi_EFPh* T, kob_cdi_EFPh*, kob_cdi_EFPh*, kob_cdi_EFPh*) {
            // One merge deep inside the range goes wrong in one bit.
            if (a == 0 && b - a < 40 && damaged_at == 0) {
                T->T[T->L / 2] ^= km_u64{1} << 17;
                damaged_at = b;
            }
        };
        const Series_Pi_Chudnovsky series(true, 17, 8);
        const km_u64 N = 300;
        const kx_BSS_RecursionMemory memory = series.recursion_memory(series.words_between(0, N), 0, 2);
        std::vector<km_u64> t(memory.words + 2), q(memory.words + 2), p(memory.words + 2), w(memory.words + 2),
            s(memory.scratch_bytes / 8 + 2);
        kob_cdi_EFPh T(t.data(), memory.words), Q(q.data(), memory.words), P(p.data(), memory.words),
            temp(w.data(), memory.words);
        const km_MULv3::TwiddleTables tables{};
        series.BSR(&tables, s.data(), memory.scratch_bytes, T, Q, P, temp, 0, N, memory.words, 4, 2);
        kxr_EventLog log;
        log.open(nullptr);
        try {
            kx_BSR_check3(&log, 0, N, T, Q, P);
        } catch (const kx_BSRModularCheckFailed& e) {
            return std::to_string(damaged_at) + "|" + e.text + "|" + log.text;
        }
        return std::string("not detected");
    });
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_NE(run.result, "not detected");
    EXPECT_NE(run.result.find("Modular Redundancy Check Failed:\na = 0\nb = 300\nhashA = "), std::string::npos);
    // T carries the damage; Q and P were never touched.
    EXPECT_NE(run.result.find("\nhashB = 0\nhashC = 0\n"), std::string::npos);
    EXPECT_EQ(run.result.find("\nhashA = 0\n"), std::string::npos);
    EXPECT_NE(run.result.find("Modular Redundancy Check Failed: 0 : 300\r\n"), std::string::npos);
}

TEST(Exceptions, ClassesKeepTheStandardWhat) {
    km_exception plain(1, nullptr);
    kx_BSRModularCheckFailed check(2, nullptr, "report");
    km_error wrapped(km_exception(28, "Disk is Full", "", L"a.sf"), "note");
    EXPECT_STREQ(plain.what(), "std::exception");
    EXPECT_STREQ(check.what(), "std::exception");
    EXPECT_STREQ(wrapped.what(), "std::exception");
    EXPECT_STREQ(check.name, "Generic Exception");
    EXPECT_EQ(wrapped.exception.code, 28);
    EXPECT_EQ(wrapped.exception.wtext, L"a.sf");
    EXPECT_STREQ(wrapped.note, "note");
}

TEST(Exceptions, OnlyTheCheckFailureIsAKmException) {
    const auto caught_as_km_exception = [](auto thrower) {
        try {
            thrower();
        } catch (const km_exception&) {
            return true;
        } catch (const std::exception&) {
            return false;
        }
        return false;
    };
    EXPECT_TRUE(caught_as_km_exception([] { throw kx_BSRModularCheckFailed(2, nullptr); }));
    EXPECT_FALSE(caught_as_km_exception([] { throw km_error(km_exception(1, nullptr), "n"); }));
}

}  // namespace
