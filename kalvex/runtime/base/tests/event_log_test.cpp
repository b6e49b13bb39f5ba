// The event log: stamped lines in the documented format, the progress, hash
// failure and arc-term lines, and the mirror file.
#include "kalvex/runtime/base/event_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::ScratchDirectory;

// Date and time as "Tue Dec 15 14:03:44 2026", TAB, seconds with three
// decimals, TAB, the message, CR LF.
const std::regex line_format(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \d\d:\d\d:\d\d \d{4}\t(\d+\.\d{3})\t(.*)\r\n$)");

// Returns the message part of a single stamped line. The pattern must match the whole text and its
// dot does not match line ends, so text holding two lines counts as malformed and callers must cut
// out one line first. The marker returned for a bad line makes the comparison fail with the
// offending text in view.
std::string message_of(const std::string& line) {
    std::smatch match;
    if (!std::regex_match(line, match, line_format)) return "<malformed: " + line + ">";
    return match[2];
}

TEST(EventLog, NullLogDoesNothing) { kxr_EventLog::log(nullptr, "ignored"); }

TEST(EventLog, LinesAreStampedAndEndInCrLf) {
    kxr_EventLog log;
    log.open(nullptr);
    kxr_EventLog::log(&log, "Series: start");
    EXPECT_EQ(message_of(log.text), "Series: start");
    // The log's text keeps growing, so its size after one line is where the next one starts.
    const std::size_t first_end = log.text.size();
    log.log_progress("Series: ", 3, 425, 1000);
    // 425 of 1000 is 42.500%. The two spaces after the colon are one from the caller's label and
    // one from the format itself.
    EXPECT_EQ(message_of(log.text.substr(first_end)), "Series:  ( 3 ) 42.500%");
    log.close();
    // Closing empties the text, so whoever needs it must copy it before.
    EXPECT_TRUE(log.text.empty());
}

TEST(EventLog, FixedLines) {
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*write)(kxr_EventLog&);
        const char* message;
    };
    const Row rows[] = {
        {"complete", [](kxr_EventLog& l) { l.log_progress("Series A and B: ", 0, 77, 77); },
         "Series A and B:  ( 0 ) 100.000%"},
        {"start", [](kxr_EventLog& l) { l.log_progress("Series: ", 12, 0, 5000); }, "Series:  ( 12 ) 0.000%"},
        {"hash", [](kxr_EventLog& l) { l.log_hash_failure(1, 1000); }, "Modular Redundancy Check Failed: 1 : 1000"},
    };
    for (const Row& row : rows) {
        kxr_EventLog log;
        log.open(nullptr);
        row.write(log);
        EXPECT_EQ(message_of(log.text), row.message) << row.name;
    }
}

TEST(EventLog, ElapsedSecondsCountFromTheOpening) {
    kxr_EventLog log;
    log.open(nullptr);
    // As if the log had been opened five seconds ago.
    log.start.seconds -= 5;
    kxr_EventLog::log(&log, "later");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(log.text, match, line_format));
    const double elapsed = std::stod(match[1]);
    // Moving the start back by 5 seconds gives at least 5.0; the upper bound leaves one second for
    // the test's own running time.
    EXPECT_GE(elapsed, 5.0);
    EXPECT_LT(elapsed, 6.0);
}

TEST(EventLog, ArcTermsAreLoggedAndAnnounced) {
    // These calls also print to the console, so they run in a child whose output can be captured.
    // The three messages come back in one string, joined by bars.
    const auto run = run_in_child("", [] {
        kxr_EventLog log;
        log.open(nullptr);
        log.log_term8(1, 2);
        const std::size_t first = log.text.size();
        // The last argument chooses the sign: true gives -4 in front of the term, false gives 4.
        log.log_term4(7, 137, true);
        const std::size_t second = log.text.size();
        log.log_term4(7, 23, false);
        return message_of(log.text.substr(0, first)) + "|" + message_of(log.text.substr(first, second - first)) +
               "|" + message_of(log.text.substr(second));
    });
    EXPECT_EQ(run.result, "8 * ArcSinlemn( 1 / 2 )|-4 * ArcSinlemn( 7 / 137 )|4 * ArcSinlemn( 7 / 23 )");
    // The console form differs from the logged one: it has a colon after the term, a bare line
    // feed and no time stamp.
    EXPECT_EQ(run.output, "8 * ArcSinlemn( 1 / 2 ):\n-4 * ArcSinlemn( 7 / 137 ):\n4 * ArcSinlemn( 7 / 23 ):\n");
}

TEST(EventLog, MirrorFileHoldsTheSameTextAndRestoredLogsAppendAsTheyAre) {
    ScratchDirectory scratch;
    const auto path = scratch.path() / "events.txt";
    kxr_EventLog log;
    log.open(path.wstring().c_str());
    const std::string saved = "Mon Jan  5 10:00:00 2026\t1.000\tSeries:  ( 0 ) 0.000%\r\n";
    // Appending adds no stamp of its own, so a line restored with its old date stays byte for byte
    // as it was.
    log.append(saved);
    kxr_EventLog::log(&log, "--- Resuming From Checkpoint ---");
    // Copied before the close, which clears the log's text. The file is compared afterwards, and
    // must hold the restored line as well as the new one.
    const std::string text = log.text;
    log.close();
    EXPECT_EQ(text.substr(0, saved.size()), saved);
    EXPECT_EQ(message_of(text.substr(saved.size())), "--- Resuming From Checkpoint ---");
    EXPECT_EQ(read_file(path), text);
}

}  // namespace
