/*
 * Runs small programs through kxr_run_top_level, each in a child process, and checks the status it
 * returns and everything it prints. One program ends normally; the others throw exceptions of
 * different types, which must come back as a status and a message. A table pairs each program with
 * its expected outcome, and one loop checks them all.
 */
#include "kalvex/runtime/front/top_level.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

struct TopLevelCase {
    const char* name;
    void (*program)();
    // What kxr_run_top_level returns: 1 for an exception whatever code it carries, so -4 appears
    // only in the printed text.
    int status;
    std::string shown;  // colours stripped
};

TEST(TopLevel, ExceptionsArePrintedAndFailTheRun) {
    const TopLevelCase cases[] = {
        {"normal_end", [] { kmb_CON_print("done"); }, 0, "done"},
        {"km_exception",
         [] { throw km_exception(-4, "No algorithm fits.", "narrow", L"wide"); }, 1,
         "\n\nException Encountered: Generic Exception\nError Code: -4\nNo algorithm fits.\nnarrow\nwide\n\n"},
        {"modular_check_failed",
         [] { throw kx_BSRModularCheckFailed(2, nullptr, "Modular Redundancy Check Failed:\na = 1\n"); }, 1,
         "\n\nException Encountered: Generic Exception\nError Code: 2\n\nModular Redundancy Check Failed:\na = 1\n\n\n"},
        // Neither the note nor the wrapped exception is shown.
        {"km_error", [] { throw km_error(km_exception(5, "Hardware Error"), "unrecoverable"); }, 1,
         "Uncaught std exception: std::exception\n"},
        {"std_exception", [] { throw std::runtime_error("bad thing"); }, 1, "Uncaught std exception: bad thing\n"},
    };
    for (const TopLevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child("", [&] { return std::to_string(kxr_run_top_level(c.program)); });
        // The child exits with 0 even for a program that throws, since the status under test
        // travels back as the result text; anything else means the call did not return normally.
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.result, std::to_string(c.status));
        EXPECT_EQ(strip_colours(run.output), c.shown);
        // The terminal's colours are restored on every way out.
        EXPECT_TRUE(run.output.ends_with("\x1b[39;49m")) << run.output;
    }
}

}  // namespace
