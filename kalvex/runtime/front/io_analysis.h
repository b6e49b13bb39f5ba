// Main-menu entry 2, "Run I/O Performance Analysis": its settings menu with a
// swap-file descriptor of its own, and the measurement (km_R03_rfd::
// benchmark_io): sequential and strided bandwidth of a benchmark swap file,
// and how long a multiplication pass takes beside the swap I/O of the same
// size. Advice notes close the run.
#pragma once

#include <cstdint>

// The menu; it returns once the analysis has run.
void kxr_menu_io_analysis();

// The measured values the notes are drawn from. Rates in bytes per second,
// ratios plain.
struct kxr_IoMeasurement {
    double sequential_write;
    double sequential_read;
    bool strided_measured;  // false when the working memory is below the I/O size
    double strided_write;   // strided write rate / sequential write rate
    double strided_read;    // strided read rate / sequential write rate
    double overlapped;      // multiplication time / I/O time
};

// "\nNotes:\n\n" and the notes the figures call for.
void kxr_print_io_notes(const kxr_IoMeasurement& measured);
