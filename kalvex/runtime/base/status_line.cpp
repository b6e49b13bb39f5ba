/*
 * Keeps a stack of coloured labels and paints it on one console line, wiping that line before each
 * paint. StatusLabels builds a text, pushes it on the kmb_StatusLine, asks for a redraw in the
 * given mode and counts the push, so that release pops just as many. Popping paints nothing: the
 * old text stays on screen until the next draw or clear.
 */
#include "kalvex/runtime/base/status_line.h"

#include <string>
#include <utility>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

// Shown in place of a label too long for the line.
constexpr std::uint64_t ellipsis_width = 3;

}  // namespace

kmb_StatusLine::kmb_StatusLine(std::uint64_t width, bool newline, double interval)
    : width(width), newline(newline), interval(interval), start(kmb_TIM_now()), last_draw(start), shown(false) {}

void kmb_StatusLine::restart() {
    start = kmb_TIM_now();
    last_draw = start;
}

void kmb_StatusLine::restart(kmb_StatusLine* line) {
    if (line != nullptr) line->restart();
}

void kmb_StatusLine::clear() {
    // The two extra characters become the carriage returns: width 10 gives 12 characters, ten of
    // them spaces. Even at width 0 front and back are distinct.
    std::string blank(width + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    kmb_CON_print(blank.c_str());
}

void kmb_StatusLine::clear(kmb_StatusLine* line) {
    if (line != nullptr) line->clear();
}

void kmb_StatusLine::set_colour(char letter) { kmb_CON_set_colour(letter); }

void kmb_StatusLine::redraw(int mode) {
    if (mode == draw_never) return;
    if (mode == draw_throttled) {
        // The first draw is not held back, since shown is still false. Of the modes only this one
        // moves last_draw, so a draw_now in between does not delay the next throttled draw.
        if (shown && kmb_TIM_elapsed(last_draw) < interval) return;
        last_draw = kmb_TIM_now();
    }
    draw();
}

void kmb_StatusLine::redraw(kmb_StatusLine* line, int mode) {
    if (line != nullptr) line->redraw(mode);
}

void kmb_StatusLine::draw() {
    clear();
    shown = true;
    // The text is taken to start in white, as a completed draw leaves it, so a first label in 'W'
    // sends no colour change.
    char previous = 'W';
    for (const Label& label : m_labels) {
        if (label.text.size() > width) {
            if (width > ellipsis_width) {
                kmb_CON_white();
                kmb_CON_print(" ...");
            }
            return;
        }
        if (label.colour != previous) set_colour(label.colour);
        kmb_CON_print(label.text.c_str());
        previous = label.colour;
    }
    kmb_CON_white();
    if (newline) kmb_CON_print("\n");
}

void kmb_StatusLine::push_label(std::string text, char letter) { m_labels.push_back(Label{letter, std::move(text)}); }

void kmb_StatusLine::pop_label() {
    if (!m_labels.empty()) m_labels.pop_back();
}

void kmb_StatusLine::print_time(char letter) {
    clear();
    kmb_CON_print("Time:    ");
    set_colour(letter);
    kmb_TIM_print_seconds(kmb_TIM_elapsed(start));
    kmb_CON_wprint(L"\n");
    kmb_CON_white();
}

void kmb_StatusLine::print_time(kmb_StatusLine* line, char letter) {
    if (line != nullptr) line->print_time(letter);
}

void StatusLabels::push(std::string text, char letter, int mode) {
    if (m_line == nullptr) return;
    m_line->push_label(std::move(text), letter);
    m_line->redraw(mode);
    m_pushed++;
}

void StatusLabels::push_number(std::uint64_t n, char letter, int mode) { push(kmb_STR_commas_u64(n), letter, mode); }

void StatusLabels::push_count(std::uint64_t n, char letter, int mode) {
    push(std::string("( ").append(kmb_STR_commas_u64(n)).append(" )"), letter, mode);
}

void StatusLabels::push_progress(std::uint64_t i, std::uint64_t n, char letter, int mode) {
    push(std::string("( ").append(kmb_STR_commas_u64(i)).append(" / ").append(kmb_STR_commas_u64(n)).append(" )"),
         letter, mode);
}

void StatusLabels::push_percent(std::int64_t a, std::int64_t b, char letter, int mode) {
    // Integer division drops the fraction: 2 of 3 gives 200 / 3, shown as 66%. b must not be zero.
    push(std::to_string(a * 100 / b) + "%", letter, mode);
}

void StatusLabels::release() {
    if (m_line == nullptr) return;
    // Counting down to zero lets the destructor run after an explicit release without popping
    // more. Labels come off the top, so nested holders must release in reverse order of their
    // pushes.
    for (; m_pushed > 0; m_pushed--) m_line->pop_label();
}
