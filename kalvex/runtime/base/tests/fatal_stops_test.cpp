/*
 * Checks that fatal stops print their report, pause for ENTER and end the process with the right
 * status. A stop ends its process, so each one runs in a child with scripted input, and the test
 * looks at the exit status, the output and the result string, which stays empty unless the stop
 * returned. One table of stops drives both the test that supplies enough ENTERs and the test that
 * supplies none. The remaining tests cover colours, the bare pause, the end of input and stops
 * raised by several threads at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// Also serves as the mark where a report ends: the tests cut the output at its first occurrence
// and count the rest.
const std::string press_enter = "Press ENTER to continue . . .";
// Follows the assertion reports only; the limit and range reports also wait twice but end without
// it.
const std::string advice =
    "If this error shows up consistantly with the current options,\n"
    "please report it as a bug.\n"
    "\n"
    "If this error comes and goes with the current options,\n"
    "please check your hardware for reliability issues.\n"
    "Are you overclocking?\n"
    "\n"
    "Terminating Program...\n";

struct StopCase {
    const char* name;
    std::function<void()> stop;
    std::string expected_report;  // colours stripped, everything before the first prompt
    size_t prompts;               // how many ENTERs the stop waits for
};

// The expected reports pin down the blank lines too. The plain fatal stops wait for one ENTER, the
// assertion, limit and range stops for two.
std::vector<StopCase> stop_cases() {
    return {
        {"fatal", [] { kmb_ERR_fatal("Computation Failed"); }, "\n\nComputation Failed\n\n", 1},
        {"fatal_wide", [] { kmb_ERR_fatal_w(L"Naming Conflict"); }, "\n\nNaming Conflict\n\n", 1},
        {"assertion", [] { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"here", L"what"); },
         "\n\nFATAL ERROR: Assertion Failure\n\nInvalid Function Parameters:   here\n\nwhat\n\n\n" + advice, 2},
        {"limit", [] { kmb_ERR_limit_fail(kmb_ERR_kind_architectural_limit, L"there", L"too big"); },
         "\n\nFATAL ERROR: Limit Exceeded\n\nArchitectural Limit Exceeded: there\n\ntoo big\n", 2},
        {"out_of_range", [] { kmb_ERR_out_of_range(1000, 999, L"VST: Out of Range"); },
         "\n\nVST: Out of Range\n\nValue = 1000\nLimit = 999\n", 2},
        {"hnt_invalid_parameters", [] { km_HNT::invalid_parameters(); },
         "\n\nFATAL ERROR: Assertion Failure\n\nInvalid Function Parameters:   \n\n\n\n\n" + advice, 2},
        // Notes in force print under the message, the innermost first; a
        // note that has gone prints nothing.
        {"fatal_with_notes",
         [] {
             // A note is in force from its construction to the end of its scope, so it needs a
             // named variable; an unnamed temporary would be gone before the stop is reached.
             const kmb_ERR_FatalNote outer(L"Delete the file to start afresh.");
             { const kmb_ERR_FatalNote gone(L"gone"); }
             const kmb_ERR_FatalNote inner(L"Mount the drive again.");
             kmb_ERR_fatal("Unexpected end of string.");
         },
         "\n\nUnexpected end of string.\n\nMount the drive again.\n\nDelete the file to start afresh.\n\n", 1},
        // A note that stands alone hides the notes outside it, not those inside.
        {"fatal_with_note_alone",
         [] {
             const kmb_ERR_FatalNote outer(L"Delete the file to start afresh.");
             const kmb_ERR_FatalNote alone(L"Another run holds the file.", kmb_ERR_FatalNote::alone);
             // Made after the lone note and so inside it, which is why it still prints, and prints
             // first. The outer note, made before the lone one, is left out.
             const kmb_ERR_FatalNote inner(L"Its folder is named above.");
             kmb_ERR_fatal("Busy.");
         },
         "\n\nBusy.\n\nIts folder is named above.\n\nAnother run holds the file.\n\n", 1},
        {"fatal_wide_with_note",
         [] {
             const kmb_ERR_FatalNote note(L"Delete the file.");
             kmb_ERR_fatal_w(L"Naming Conflict");
         },
         "\n\nNaming Conflict\n\nDelete the file.\n\n", 1},
        // A stop with no advice of its own says what the next start does;
        // the cause's own advice stands alone, the next start's note unsaid.
        {"fatal_with_next_start_note",
         [] {
             // This note takes a function that returns the text, not the text itself.
             const kmb_ERR_NextStartNote next([] { return std::wstring(L"The next start resumes."); });
             kmb_ERR_fatal_w(L"Disk Full");
         },
         "\n\nDisk Full\n\nThe next start resumes.\n\n", 1},
        {"fatal_with_note_and_next_start_note",
         [] {
             const kmb_ERR_NextStartNote next([] { return std::wstring(L"The next start resumes."); });
             // One ordinary note in force is enough to silence the next start's note, even though
             // that one was set up earlier.
             const kmb_ERR_FatalNote note(L"Delete the checkpoint to start afresh.");
             kmb_ERR_fatal("Invalid Checkpoint");
         },
         "\n\nInvalid Checkpoint\n\nDelete the checkpoint to start afresh.\n\n", 1},
        {"thread_wait", [] { kmb_ERR_thread_wait_failed(22); },
         "Thread Error: Wait for thread has failed.\n\nError Code = 22\n\n\nPossible Memory Allocation Failure.\n\n", 1},
    };
}

TEST(FatalStops, ReportWaitForEnterAndExitWithStatusOne) {
    for (const StopCase& c : stop_cases()) {
        SCOPED_TRACE(c.name);
        // Three ENTERs are more than the two that the longest stop reads, so the number of prompts
        // is decided by the stop and not by the input running out.
        const auto run = run_in_child("\n\n\n", [&] {
            c.stop();
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.result, "");
        const std::string shown = strip_colours(run.output);
        // If no prompt was printed, find returns npos and the whole output is compared, so a
        // missing prompt cannot pass unnoticed.
        EXPECT_EQ(shown.substr(0, shown.find(press_enter)), c.expected_report);
        EXPECT_EQ(count_of(shown, press_enter), c.prompts);
        // The terminal must be left in its default foreground and background colours, after
        // everything else has been printed.
        EXPECT_TRUE(run.output.ends_with("\x1b[39;49m")) << run.output;
    }
}

TEST(FatalStops, AssertionReportIsRedAndEndsInWhite) {
    const auto run = run_in_child("\n\n", [] {
        kmb_ERR_assert_fail(L"k", L"w", L"x");
        return std::string();
    });
    EXPECT_TRUE(run.output.starts_with("\x1b[01;31m\n\nFATAL ERROR"));
    // White has to come back directly before the prompt, so that the red covers the report and
    // nothing after it.
    EXPECT_NE(run.output.find("Terminating Program...\n\x1b[01;37m" + press_enter), std::string::npos);
}

// With no ENTER left to read, every stop still ends, with status 1.
TEST(FatalStops, EndOfInputDuringThePauseStillExitsWithStatusOne) {
    for (const StopCase& c : stop_cases()) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child("", [&] {
            c.stop();
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1);
        // Stops that normally prompt twice show only one prompt here: the first read meets the end
        // of input, and that ends the process.
        EXPECT_EQ(count_of(strip_colours(run.output), press_enter), 1u);
    }
}

TEST(FatalStops, PauseExitUsesTheGivenStatus) {
    // The pause accepts a line with any content, not just an empty one.
    const auto run = run_in_child("anything at all\n", [] {
        // A status other than 1 shows that the argument is passed through and not replaced by the
        // usual one.
        kmb_ERR_pause_exit(3);
        return std::string();
    });
    EXPECT_EQ(run.exit_status, 3);
    // Colours are kept in this comparison: after the prompt come cyan, then white, then the
    // terminal's defaults.
    EXPECT_EQ(run.output, press_enter + "\x1b[01;36m\x1b[01;37m\x1b[39;49m");
}

// Unlike the other stops this one shows no prompt, since there is no input left to answer it.
TEST(FatalStops, EndOfInputStopsAtOnce) {
    const auto run = run_in_child("", [] {
        kmb_ERR_end_of_input();
        return std::string();
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(strip_colours(run.output),
              "\n\nEnd of input: no answer can be read any more.\nTerminating Program...\n\n");
}

// Stands for the tables and buffers that other threads still compute with
// when one of them stops: tearing it down under them is a crash.
struct InUseUntilTheEnd {
    // Aborting here changes the exit status, so the test notices if the stop runs static
    // destructors on its way out.
    ~InUseUntilTheEnd() { std::abort(); }
};

// Two workers fail at once while a third keeps computing: one report, one
// prompt, status 1, and nothing torn down under the threads still running.
TEST(FatalStops, StopsFromWorkerThreadsReportOnceAndEndTheProcessCleanly) {
    // Four ENTERs would be enough for two full assertion stops of two prompts each, so a second
    // report would show up in the counts instead of being cut short by the end of input.
    const auto run = run_in_child("\n\n\n\n", [] {
        // Being static, it is destroyed only by an orderly exit, which is the path the stop must
        // not take while other threads run.
        static InUseUntilTheEnd shared_state;
        std::thread busy([] {
            // This loop has no end, so the child can finish only if the stop ends the whole
            // process rather than its own thread.
            for (;;) std::this_thread::yield();
        });
        std::thread first([] { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"first", L""); });
        std::thread second([] { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"second", L""); });
        first.join();
        second.join();
        busy.join();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(count_of(shown, "FATAL ERROR"), 1u) << shown;
    // Two prompts are what a single assertion stop shows; the second failing thread must add
    // neither a report nor a prompt.
    EXPECT_EQ(count_of(shown, press_enter), 2u) << shown;
}

}  // namespace
