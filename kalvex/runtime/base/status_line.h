#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kalvex/runtime/base/stopwatch.h"

// The progress line of a computation, rewritten in place with a carriage return:
// a stack of short coloured labels from the outermost stage to the innermost
// step. Used only by the thread that runs the stages (forked tasks push nothing),
// so it has no lock.
class kmb_StatusLine {
public:
    struct Label {
        char colour;  // a letter of kmb_CON_set_colour
        std::string text;
    };

    // Draw modes of redraw and of the StatusLabels pushes.
    static constexpr int draw_never = 0;
    static constexpr int draw_throttled = 1;  // at most once per interval
    static constexpr int draw_now = 2;

    kmb_StatusLine(std::uint64_t width, bool newline, double interval);

    // Start and last draw = now. print_time measures from the start.
    void restart();
    static void restart(kmb_StatusLine* line);

    // "\r", width spaces, "\r".
    void clear();
    static void clear(kmb_StatusLine* line);

    void set_colour(char letter);

    void redraw(int mode);
    static void redraw(kmb_StatusLine* line, int mode);

    void push_label(std::string text, char letter);
    void pop_label();

    // Clears the line and leaves "Time:    " and the seconds since the start on a
    // line of its own: the end of a stage.
    void print_time(char letter);
    static void print_time(kmb_StatusLine* line, char letter);

    const std::vector<Label>& labels() const { return m_labels; }

    std::uint64_t width;     // longest label text that may be shown
    bool newline;            // "\n" after every redraw
    double interval;         // least seconds between two throttled redraws
    kmb_TIM_Stamp start;
    kmb_TIM_Stamp last_draw;
    bool shown;

private:
    void draw();

    std::vector<Label> m_labels;  // bottom first
};

// Scope holder of the labels one operation pushes: they are popped when the scope
// ends, also when it ends by an exception. A null line makes every operation a
// no-op, for work that runs without a display.
class StatusLabels {
public:
    explicit StatusLabels(kmb_StatusLine* line) : m_line(line), m_pushed(0) {}
    StatusLabels(const StatusLabels&) = delete;
    StatusLabels& operator=(const StatusLabels&) = delete;
    ~StatusLabels() { release(); }

    void push(std::string text, char letter, int mode);
    // n with comma grouping, e.g. "1,234".
    void push_number(std::uint64_t n, char letter, int mode);
    // "( n )", grouped.
    void push_count(std::uint64_t n, char letter, int mode);
    // "( i / n )", grouped.
    void push_progress(std::uint64_t i, std::uint64_t n, char letter, int mode);
    // a * 100 / b followed by "%".
    void push_percent(std::int64_t a, std::int64_t b, char letter, int mode);

    // Pops every label this holder pushed.
    void release();

private:
    kmb_StatusLine* m_line;
    std::uint64_t m_pushed;
};
