// The exceptions kalvex throws and the stops that end the program.
//
// Failures a caller may handle are thrown by value and caught by reference:
// km_exception (the general one, which the series engine's failed modular
// check derives from in kalvex/constants/series/modular_checks.h) and
// km_error (an unrecoverable failure wrapping a km_exception; deliberately not
// a km_exception, so only the top level's std::exception handler sees it).
//
// Every other failure is a fatal stop: a red report, "Press ENTER to
// continue . . .", the terminal's colours restored, exit status 1.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class km_exception : public std::exception {
public:
    km_exception(int32_t code, const char* message, std::string text = {}, std::wstring wtext = {});

    // Bright red: "Exception Encountered: " name, "Error Code: " code (signed
    // decimal), the message when present, the narrow and wide texts when not
    // empty; then white.
    void print() const;

    int32_t code;         // errno or one of the program's own codes
    const char* message;  // short fixed description, may be null
    std::string text;     // free text (a report, a file name), may be empty
    std::wstring wtext;   // free text, usually a file path, may be empty
    const char* name;     // always "Generic Exception"
    // what() stays the standard one ("std::exception").
};

class km_error : public std::exception {
public:
    km_error(km_exception&& reported, const char* note);

    km_exception exception;
    const char* note;
};

// Throws km_exception(code, kmb_ERR_code_report(code), "", wide_text). The
// wide text is taken over: the caller's string is left empty. Messages: 2
// "File Does Not Exist", 5 "Hardware Error", 12 "Not Enough Memory", 13
// "Access Denied", 28 "Disk is Full", any other "Unknown C/C++ Error".
[[noreturn]] void kmb_ERR_throw_code(int32_t code, std::wstring& wide_text);
// The message kmb_ERR_throw_code gives the code.
const char* kmb_ERR_code_message(int32_t code);
// Why a file could not be written, where the code's message does not say it
// (EFBIG, a file that may not grow: "Unknown C/C++ Error" alone would leave
// the user guessing); null for every other code.
const char* kmb_ERR_code_reason(int32_t code);
// Why a write failed, said with it: the code's reason where it has one, else
// its own message where it has one (28 "Disk is Full", 5 "Hardware Error" ...);
// null for a code with neither, which only an "Unknown C/C++ Error" would name.
const char* kmb_ERR_write_reason(int32_t code);
// What an exception of the code shows as its message: the reason where there
// is one, standing in for the code's message (an "Unknown C/C++ Error" above
// the reason that says what happened would contradict it), else the code's
// message. kmb_ERR_throw_code gives this.
const char* kmb_ERR_code_report(int32_t code);
[[noreturn]] void kmb_ERR_throw_code(int32_t code, std::wstring&& wide_text);

// Fatal stops, all exit status 1 unless a status is given.
// The "Press ENTER" prompt (any line passes), kmb_CON_reset, exit(status).
[[noreturn]] void kmb_ERR_pause_exit(int status);
// "\n\n", the message in bright red, white, "\n\n", kmb_ERR_pause_exit(1).
[[noreturn]] void kmb_ERR_fatal(const char* message);
[[noreturn]] void kmb_ERR_fatal_w(const wchar_t* message);
// "FATAL ERROR: Assertion Failure" report with the advice text; kind is one of
// the kmb_ERR_kind_* texts below, where and what are free (may be empty).
[[noreturn]] void kmb_ERR_assert_fail(const wchar_t* kind, const wchar_t* where, const wchar_t* what);
// "FATAL ERROR: Limit Exceeded" report in the current colour, no advice.
[[noreturn]] void kmb_ERR_limit_fail(const wchar_t* kind, const wchar_t* where, const wchar_t* what);
// The message, then "Value = " value and "Limit = " limit.
[[noreturn]] void kmb_ERR_out_of_range(uint64_t value, uint64_t limit, const wchar_t* message);
// The failure path of waiting for a forked thread: reports the error number,
// then the fatal stop "Possible Memory Allocation Failure.".
[[noreturn]] void kmb_ERR_thread_wait_failed(int error_code);
// Standard input ended (or cannot be read) while an answer was needed. No
// ENTER can come any more, so this stops without the pause: message, colours
// restored, exit status 1.
[[noreturn]] void kmb_ERR_end_of_input();

// While one lives, the fatal stops of kmb_ERR_fatal and kmb_ERR_fatal_w print
// its note under their message: what the stop means for the user's files and
// how to go on, where the code that stops (a text reader, say) cannot know.
// Notes nest; the innermost is printed first. They belong to the main thread's
// work, but a stop on any thread prints them. A note that stands alone is
// the whole advice for its stop: the notes outside it (how to give up a
// computation, say) are not printed, since they would be wrong there.
class kmb_ERR_FatalNote {
public:
    enum Scope { with_outer, alone };
    explicit kmb_ERR_FatalNote(std::wstring note, Scope scope = with_outer);
    ~kmb_ERR_FatalNote();
    kmb_ERR_FatalNote(const kmb_ERR_FatalNote&) = delete;
    kmb_ERR_FatalNote& operator=(const kmb_ERR_FatalNote&) = delete;
};

// While one lives, every stop that ends the process (each stop above, and the
// "Quit" of a menu, which ends through kmb_ERR_pause_exit) first runs its
// action, innermost first: files of work that nothing can take up again
// after the stop go with it instead of staying behind. The action runs on the
// stopping thread while other threads may still be running; it only removes
// files.
class kmb_ERR_StopAction {
public:
    explicit kmb_ERR_StopAction(std::function<void()> action);
    ~kmb_ERR_StopAction();
    kmb_ERR_StopAction(const kmb_ERR_StopAction&) = delete;
    kmb_ERR_StopAction& operator=(const kmb_ERR_StopAction&) = delete;
};

// What the next start does with the work a stop leaves behind (a
// computation's checkpoint kept and resumed, or none written yet): set once,
// by the checkpoint of the computation, for as long as it lives; a note
// made inside puts back the one it replaced when it goes. Every stop that
// gives no advice of its own prints the innermost one (when not empty): the
// end of the input at any question outside a stop, the Quit of a menu
// (kmb_ERR_print_next_start_note), and a fatal stop of kmb_ERR_fatal or
// kmb_ERR_fatal_w that no kmb_ERR_FatalNote gives its cause's advice to (one
// that does says it all, as the note may not hold there). The end of the
// input at a stop's own "Press ENTER" adds nothing to what that stop said.
class kmb_ERR_NextStartNote {
public:
    explicit kmb_ERR_NextStartNote(std::function<std::wstring()> note);
    ~kmb_ERR_NextStartNote();
    kmb_ERR_NextStartNote(const kmb_ERR_NextStartNote&) = delete;
    kmb_ERR_NextStartNote& operator=(const kmb_ERR_NextStartNote&) = delete;
};
// The innermost note's text; empty when there is none.
std::wstring kmb_ERR_next_start_note();
// Prints it, set apart by blank lines, when it is not empty.
void kmb_ERR_print_next_start_note();

// The kind texts of the two report stops.
inline constexpr const wchar_t* kmb_ERR_kind_invalid_parameters = L"Invalid Function Parameters:   ";
inline constexpr const wchar_t* kmb_ERR_kind_impossible_result = L"Impossible Functional Result:   ";
inline constexpr const wchar_t* kmb_ERR_kind_algorithmic_failure = L"Critical Algorithmic Failure:   ";
inline constexpr const wchar_t* kmb_ERR_kind_redundancy_failed = L"Global Redundancy Check Failed:   ";
inline constexpr const wchar_t* kmb_ERR_kind_algorithmic_limit = L"Algorithmic Limit Exceeded: ";
inline constexpr const wchar_t* kmb_ERR_kind_architectural_limit = L"Architectural Limit Exceeded: ";

namespace km_HNT {
// Called by the hybrid NTT kernels on parameters outside their contract:
// the assertion stop with "Invalid Function Parameters:   ".
[[noreturn]] void invalid_parameters();
}  // namespace km_HNT
