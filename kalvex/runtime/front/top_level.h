// The spine of kalvex: start-up, resume hook, main menu, and the handlers for
// exceptions that nothing else caught.
#pragma once

#include <string>

// Runs the program once: feature check, resume or main menu, one entry.
// Returns the process exit status: 0 for a normal end, 1 when an exception
// reached this level (a failed run must not report success).
int kxr_main();

// The guarded region of kxr_main around any program body: a km_exception is
// printed by its print, any other std::exception as "Uncaught std exception: "
// and its what(); either way the status is 1. The terminal's colours are
// restored in every case. Returns the exit status.
int kxr_run_top_level(void (*program)());

// Marks the run as failed without stopping it: the program ends through its
// top level as usual and then reports status 1 (a failed benchmark verdict).
void kxr_report_failure();

// A note printed under the report of the exception that ends the program
// (what the stop means for the user's files); the last one given wins.
void kxr_note_after_exception(std::wstring note);

// True when an unfinished computation was found; the program then ends.
bool kxr_resume_checkpoint();
