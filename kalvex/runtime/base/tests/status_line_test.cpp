/*
 * Checks the one-line progress display byte for byte, including carriage returns and colour
 * escapes. A kmb_StatusLine holds a stack of coloured labels, and StatusLabels objects push onto
 * it and take their own labels off again when their scope ends, so scopes on one line have to
 * nest. A push records its label and, depending on its draw mode, redraws the whole stack over the
 * old text. Tests that draw run in a child, whose output is the terminal text and whose result
 * string carries state read inside it. Tests that only push silently work on the line directly.
 */
#include "kalvex/runtime/base/status_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kalvex/runtime/base/console.h"
#include "kalvex/testing/child_process.h"

namespace status_line_test {

namespace {

using kalvex_test::run_in_child;

// The colour escapes as the terminal receives them.
const std::string white = "\x1b[01;37m";
// The colour letters used in the tests map to these: T teal, Y yellow, G green and g dim green,
// with W for white.
const std::string teal = "\x1b[01;36m";
const std::string yellow = "\x1b[01;33m";
const std::string green = "\x1b[01;32m";
const std::string dim_green = "\x1b[22;32m";

// The first only records the label, the second draws if the line's interval has passed or nothing
// was drawn yet, and the third draws regardless of the interval.
constexpr int never = kmb_StatusLine::draw_never;
constexpr int throttled = kmb_StatusLine::draw_throttled;
constexpr int now = kmb_StatusLine::draw_now;

// What every drawing starts with on a line of the given width.
std::string cleared(std::size_t width) {
    // The spaces wipe what the last drawing left, and the second return puts the cursor back at
    // the start. Width 3 gives a return, three spaces and a return.
    std::string text(width + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    return text;
}

// Writes the stack from the bottom up as letter, colon, text and bar, so that an empty stack gives
// an empty string.
std::string texts_of(const kmb_StatusLine& line) {
    std::string texts;
    for (const kmb_StatusLine::Label& label : line.labels()) texts += std::string(1, label.colour) + ":" + label.text + "|";
    return texts;
}

TEST(StatusLine, NestedLabelsAreRedrawnInPlaceAndPoppedWithTheirScope) {
    auto run = run_in_child("", [] {
        // The arguments are the width in characters, whether a newline follows each drawing, and
        // the seconds between throttled drawings.
        kmb_StatusLine line(20, false, 1.0);
        std::string stacks;
        {
            StatusLabels stage(&line);
            stage.push("Summing Series...  ", 'T', now);
            {
                StatusLabels step(&line);
                step.push_progress(3, 16, 'Y', now);
                stacks += texts_of(line) + "\n";
            }
            stacks += texts_of(line) + "\n";
            // Declared after the inner block, so its label takes the place the progress label had.
            // It is destroyed before stage, which keeps the pops in stack order.
            StatusLabels next(&line);
            next.push("Done", 'Y', now);
            stacks += texts_of(line) + "\n";
        }
        stacks += texts_of(line) + "\n";
        return stacks;
    });
    EXPECT_EQ(run.result,
              "T:Summing Series...  |Y:( 3 / 16 )|\n"
              "T:Summing Series...  |\n"
              "T:Summing Series...  |Y:Done|\n"
              "\n");
    // Three drawings for three pushes: leaving a scope changes the stack but writes nothing, so a
    // popped label stays on the screen until the next drawing.
    EXPECT_EQ(run.output, cleared(20) + teal + "Summing Series...  " + white +
                              cleared(20) + teal + "Summing Series...  " + yellow + "( 3 / 16 )" + white +
                              cleared(20) + teal + "Summing Series...  " + yellow + "Done" + white);
}

TEST(StatusLine, SwitchesColourOnlyWhenTheLetterChanges) {
    auto run = run_in_child("", [] {
        kmb_StatusLine line(40, false, 1.0);
        StatusLabels labels(&line);
        labels.push("A", 'W', never);
        labels.push("B", 'G', never);
        labels.push("C", 'G', never);
        labels.push("D", 'g', now);
        return std::string();
    });
    // The first label is white already, so it needs no switch.
    EXPECT_EQ(run.output, cleared(40) + "A" + green + "BC" + dim_green + "D" + white);
}

TEST(StatusLine, SilentPushesShowAtTheNextDrawingPush) {
    auto run = run_in_child("", [] {
        kmb_StatusLine line(10, false, 1.0);
        StatusLabels labels(&line);
        labels.push("a", 'T', never);
        labels.push("b", 'T', never);
        // Still 0, since neither silent push has drawn anything.
        std::string silent = std::to_string(line.shown);
        labels.push("c", 'T', now);
        return silent;
    });
    EXPECT_EQ(run.result, "0");
    EXPECT_EQ(run.output, cleared(10) + teal + "abc" + white);
}

TEST(StatusLine, ThrottledDrawsShowTheFirstTimeThenWaitForTheInterval) {
    auto run = run_in_child("", [] {
        // With an hour's interval x is drawn because it is the first, y is only recorded, and the
        // forced push of z then shows all three.
        kmb_StatusLine slow(10, false, 3600.0);
        StatusLabels labels(&slow);
        labels.push("x", 'Y', throttled);
        labels.push("y", 'Y', throttled);  // within the hour: not drawn
        labels.push("z", 'Y', now);
        // With an interval of 0 each throttled push draws. The timing belongs to the line, so the
        // recent drawing on slow does not hold this one back.
        kmb_StatusLine fast(10, false, 0.0);
        StatusLabels each(&fast);
        each.push("p", 'T', throttled);
        each.push("q", 'T', throttled);
        return std::string();
    });
    EXPECT_EQ(run.output, cleared(10) + yellow + "x" + white + cleared(10) + yellow + "xyz" + white +
                              cleared(10) + teal + "p" + white + cleared(10) + teal + "pq" + white);
}

TEST(StatusLine, ALabelLongerThanTheLineCutsItShort) {
    auto run = run_in_child("", [] {
        kmb_StatusLine line(79, false, 1.0);
        StatusLabels labels(&line);
        labels.push("Stage ", 'T', never);
        // After the 6 characters of the first label 73 are left, too few for 80. Drawing stops at
        // this label with white and " ...", and the short label after it is dropped as well.
        labels.push(std::string(80, 'x'), 'Y', never);
        labels.push("never shown", 'G', now);
        // Three columns cannot hold even the four characters of " ...", so only the clearing is
        // written.
        kmb_StatusLine narrow(3, false, 1.0);
        StatusLabels tiny(&narrow);
        tiny.push("four", 'Y', now);
        return std::string();
    });
    // No closing white and no newline after the cut; too narrow a line shows nothing.
    EXPECT_EQ(run.output, cleared(79) + teal + "Stage " + white + " ..." + cleared(3));
}

TEST(StatusLine, ALabelAsWideAsTheLineIsShown) {
    auto run = run_in_child("", [] {
        // A label that fills the width exactly still fits, so the limit is inclusive. The true
        // argument adds the newline, which comes after the closing white.
        kmb_StatusLine line(5, true, 1.0);
        StatusLabels labels(&line);
        labels.push("12345", 'Y', now);
        return std::string();
    });
    EXPECT_EQ(run.output, cleared(5) + yellow + "12345" + white + "\n");
}

// Callers may pass a null line to switch the display off, so each of these calls, and the
// destructor of labels after its release, must do nothing.
TEST(StatusLine, ANullLineTakesEveryCallWithoutOutput) {
    auto run = run_in_child("", [] {
        StatusLabels labels(nullptr);
        labels.push("a", 'T', now);
        labels.push_number(1, 'T', now);
        labels.push_count(2, 'T', now);
        labels.push_progress(3, 4, 'T', now);
        labels.push_percent(5, 6, 'T', now);
        labels.release();
        kmb_StatusLine::restart(nullptr);
        kmb_StatusLine::clear(nullptr);
        kmb_StatusLine::redraw(nullptr, now);
        kmb_StatusLine::print_time(nullptr, 'G');
        return std::string("done");
    });
    EXPECT_EQ(run.result, "done");
    EXPECT_EQ(run.output, "");
}

struct LabelCase {
    const char* name;
    void (*push)(StatusLabels&);
    const char* text;
};

// The rows push silently, so no child is needed. Percentages are cut towards zero, 1 of 3 being
// 33.3 and shown as 33%, and numbers inside brackets get commas too.
const LabelCase label_cases[] = {
    {"number", [](StatusLabels& l) { l.push_number(1234567, 'Y', never); }, "1,234,567"},
    {"count", [](StatusLabels& l) { l.push_count(16, 'Y', never); }, "( 16 )"},
    {"count_grouped", [](StatusLabels& l) { l.push_count(10000, 'Y', never); }, "( 10,000 )"},
    {"progress", [](StatusLabels& l) { l.push_progress(1234, 10000, 'Y', never); }, "( 1,234 / 10,000 )"},
    {"progress_small", [](StatusLabels& l) { l.push_progress(3, 16, 'Y', never); }, "( 3 / 16 )"},
    {"percent_truncates", [](StatusLabels& l) { l.push_percent(1, 3, 'Y', never); }, "33%"},
    {"percent_whole", [](StatusLabels& l) { l.push_percent(3, 3, 'Y', never); }, "100%"},
    {"percent_negative", [](StatusLabels& l) { l.push_percent(-1, 2, 'Y', never); }, "-50%"},
};

class StatusLabelForms : public ::testing::TestWithParam<LabelCase> {};

TEST_P(StatusLabelForms, BuildTheirText) {
    const LabelCase& c = GetParam();
    kmb_StatusLine line(79, false, 1.0);
    StatusLabels labels(&line);
    c.push(labels);
    // Stops the test here if the label is absent, because the next lines index the first element.
    ASSERT_EQ(line.labels().size(), 1u);
    EXPECT_EQ(line.labels()[0].text, c.text);
    EXPECT_EQ(line.labels()[0].colour, 'Y');
}

INSTANTIATE_TEST_SUITE_P(Table, StatusLabelForms, ::testing::ValuesIn(label_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusLabelsScope, PopsItsLabelsWhenLeftByAnException) {
    kmb_StatusLine line(79, false, 1.0);
    StatusLabels outer(&line);
    outer.push("outer", 'T', never);
    try {
        StatusLabels inner(&line);
        inner.push("a", 'Y', never);
        inner.push("b", 'Y', never);
        // Unwinding destroys inner before the handler runs, so both of its labels must be gone
        // while outer, declared outside the try block, keeps its own.
        throw std::runtime_error("stage failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(line.labels().size(), 1u);
    EXPECT_EQ(line.labels()[0].text, "outer");
}

TEST(StatusLabelsScope, AnEarlyReleaseIsNotRepeatedAtTheEndOfTheScope) {
    kmb_StatusLine line(79, false, 1.0);
    StatusLabels outer(&line);
    outer.push("outer", 'T', never);
    {
        StatusLabels inner(&line);
        inner.push("a", 'Y', never);
        // After this call inner owns no labels. If its destructor popped again at the end of the
        // block, it would remove the label of outer and the last check would find 0.
        inner.release();
        EXPECT_EQ(line.labels().size(), 1u);
    }
    EXPECT_EQ(line.labels().size(), 1u);
}

TEST(StatusLine, PrintTimeClearsTheLineAndLeavesTheDurationBehind) {
    auto run = run_in_child("", [] {
        kmb_StatusLine line(12, false, 1.0);
        StatusLabels labels(&line);
        labels.push("working", 'T', now);
        // Starts the time measurement again without drawing, so the expected output has nothing
        // between the working label and the clearing by print_time.
        kmb_StatusLine::restart(&line);
        kmb_StatusLine::print_time(&line, 'G');
        return std::string();
    });
    std::string expected_start = cleared(12) + teal + "working" + white + cleared(12) + "Time:    " + green;
    // Must stop the test on a mismatch: with output shorter than the expected start, the substr
    // below would throw.
    ASSERT_EQ(run.output.substr(0, expected_start.size()), expected_start) << run.output;
    std::string rest = run.output.substr(expected_start.size());
    // The duration differs from run to run, so only its form is checked: seconds and hours with
    // three decimals, then a newline and the switch back to white.
    EXPECT_TRUE(std::regex_match(
        rest, std::regex("[0-9]+\\.[0-9]{3} seconds  \\( [0-9]+\\.[0-9]{3} hours \\)\n\x1b\\[01;37m")))
        << rest;
}

TEST(StatusLine, ClearBlanksTheWholeWidth) {
    auto run = run_in_child("", [] {
        kmb_StatusLine line(79, false, 1.0);
        kmb_StatusLine::clear(&line);
        return std::string();
    });
    EXPECT_EQ(run.output, cleared(79));
}

// What the tests of whole runs compare: the screen as a terminal shows the
// line's redraws. A stage's first line stays whole when its label is pushed
// after the line's end; every drawn state is seen once, and the time is what
// the line leaves behind.
TEST(StatusLine, ScreenShowsEachDrawnStateAndKeepsWhatALineEndLeaves) {
    auto run = run_in_child("", [] {
        kmb_StatusLine line(30, false, 1.0);
        // These two prints bypass the line and end with a newline, so the first drawing below
        // clears the second row and not this text.
        kmb_CON_print("Summing Series...  ");
        kmb_CON_print("1,234 terms\n");
        StatusLabels labels(&line);
        labels.push("Summing: ", 'W', now);
        {
            StatusLabels block(&line);
            // Silent, so the percentage first appears together with the count. The screen must
            // show one new state here, not two.
            block.push_percent(25, 100, 'G', never);
            block.push_count(3, 'P', now);
        }
        // The block's labels are gone, but the first label of this object is still on the stack,
        // so the drawing shows both of its labels.
        labels.push("Finalizing: Q * Qn: ", 'W', now);
        kmb_StatusLine::print_time(&line, 'T');
        return std::string();
    });
    const kalvex_test::Screen screen = kalvex_test::screen_of(kalvex_test::strip_colours(run.output));
    ASSERT_EQ(screen.lines.size(), 2u) << run.output;
    EXPECT_EQ(screen.lines[0], "Summing Series...  1,234 terms");
    // A search for the text that may match only at position 0, so this asks whether the row starts
    // with it.
    EXPECT_EQ(screen.lines[1].rfind("Time:    ", 0), 0u) << screen.lines[1];
    // The time cannot be known beforehand, so the last entry is taken from the screen itself. The
    // entries have no trailing spaces although the labels do.
    const std::vector<std::string> drawn = {"Summing Series...  1,234 terms", "Summing:", "Summing: 25%( 3 )",
                                            "Summing: Finalizing: Q * Qn:", screen.lines[1]};
    EXPECT_EQ(screen.drawn, drawn);
}

}  // namespace

}  // namespace status_line_test
