// The event log of a computation: a text in memory to which the stages append
// time-stamped lines (series progress, merges, redundancy failures,
// resumption). It travels with the computation into the checkpoint and the
// validation file; it may mirror its text into a file.
//
// Line format: the local date and time ("Tue Dec 15 14:03:44 2026"), TAB, the
// seconds since the log was opened with three decimals, TAB, the message,
// CR LF.
//
// Not locked: lines are logged from the thread that drives the computation,
// between parallel sections, never from forked halves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/stopwatch.h"

class kxr_EventLog {
public:
    // Empty text; with a path the mirror file is created (with re-attempt);
    // the start time is taken from the clock.
    void open(const wchar_t* path);
    // Closes the mirror file, if any (a failed close is fatal), and releases
    // the text.
    void close();

    // Date and time, TAB, elapsed seconds, TAB.
    void stamp();
    // Does nothing for a null log; otherwise one stamped line.
    static void log(kxr_EventLog* log, const char* message);
    // CR LF; with a mirror file the text from position from to the end is
    // written to it.
    void end_line(std::size_t from);
    // The text as it is (no stamp, no line end), mirrored: restores a saved log.
    void append(const std::string& text);

    // label, " ( ", n, " ) ", 100 * done / total with three decimals, "%".
    void log_progress(const char* label, std::uint64_t n, std::uint64_t done, std::uint64_t total);
    // "Modular Redundancy Check Failed: " a " : " b.
    void log_hash_failure(std::uint64_t a, std::uint64_t b);
    // "8 * ArcSinlemn( p / q )" and "[-]4 * ArcSinlemn( p / q )", where p / q is
    // the argument of the arc term being summed: logged, and printed on the
    // console followed by ":" and a newline.
    void log_term8(std::uint64_t p, std::uint64_t q);
    void log_term4(std::uint64_t p, std::uint64_t q, bool negative);

    const std::string& contents() const { return text; }

    std::string text;
    kmb_File file;
    bool has_file = false;
    kmb_TIM_Stamp start{};

private:
    void log_line(const std::string& message);
};
