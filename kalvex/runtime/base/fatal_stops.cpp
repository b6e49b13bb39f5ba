#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr const wchar_t* assertion_advice =
    L"If this error shows up consistantly with the current options,\n"
    L"please report it as a bug.\n"
    L"\n"
    L"If this error comes and goes with the current options,\n"
    L"please check your hardware for reliability issues.\n"
    L"Are you overclocking?\n"
    L"\n"
    L"Terminating Program...\n";

// A fatal stop may come from any worker thread while the others keep
// computing. The first stop owns the console until the process ends; a second
// one waits here for ever rather than interleave its report or race the exit.
std::atomic<bool> stop_under_way{false};

void claim_fatal_stop() {
    static std::recursive_mutex stop;
    stop.lock();  // never released: the process ends under it
    stop_under_way = true;
}

std::mutex& stop_actions_lock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::function<void()>>& stop_actions() {
    static std::vector<std::function<void()>> list;
    return list;
}

// Under the claimed stop, as the notes are.
void run_stop_actions() {
    std::lock_guard<std::mutex> hold(stop_actions_lock());
    for (auto action = stop_actions().rbegin(); action != stop_actions().rend(); ++action) (*action)();
}

// std::exit would run the static destructors (tables, heap, console state)
// while other threads still use them, and crash instead of ending with the
// report shown. Output is flushed by hand instead.
[[noreturn]] void end_process(int status) {
    run_stop_actions();
    kmb_CON_reset();
    std::fflush(nullptr);
    std::_Exit(status);
}

std::mutex& notes_lock() {
    static std::mutex lock;
    return lock;
}

struct Note {
    std::wstring text;
    kmb_ERR_FatalNote::Scope scope;
};

std::vector<Note>& notes() {
    static std::vector<Note> list;
    return list;
}

// The innermost next-start note and a blank line, where there is one.
void print_next_start_text() {
    const std::wstring text = kmb_ERR_next_start_note();
    if (text.empty()) return;
    kmb_CON_wprint(text.c_str());
    kmb_CON_print("\n\n");
}

// Under the claimed stop: nothing changes the notes any more but a thread
// that has not reached a stop yet, hence the lock. A stop with no advice of
// its own says what the next start does with the work it leaves; a note of
// the cause's own is the whole advice, since the two could disagree (a
// checkpoint that cannot be used is not resumed).
void print_notes() {
    {
        std::lock_guard<std::mutex> hold(notes_lock());
        for (auto note = notes().rbegin(); note != notes().rend(); ++note) {
            kmb_CON_wprint(note->text.c_str());
            kmb_CON_print("\n\n");
            if (note->scope == kmb_ERR_FatalNote::alone) break;
        }
        if (!notes().empty()) return;
    }
    print_next_start_text();
}

std::vector<std::function<std::wstring()>>& next_start_notes() {
    static std::vector<std::function<std::wstring()>> list;
    return list;
}

// Any line passes, including an empty one.
void wait_for_enter() {
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<uint64_t>::max());
}

}  // namespace

kmb_ERR_FatalNote::kmb_ERR_FatalNote(std::wstring note, Scope scope) {
    std::lock_guard<std::mutex> hold(notes_lock());
    notes().push_back(Note{std::move(note), scope});
}

kmb_ERR_FatalNote::~kmb_ERR_FatalNote() {
    std::lock_guard<std::mutex> hold(notes_lock());
    notes().pop_back();
}

kmb_ERR_StopAction::kmb_ERR_StopAction(std::function<void()> action) {
    std::lock_guard<std::mutex> hold(stop_actions_lock());
    stop_actions().push_back(std::move(action));
}

kmb_ERR_StopAction::~kmb_ERR_StopAction() {
    std::lock_guard<std::mutex> hold(stop_actions_lock());
    stop_actions().pop_back();
}

kmb_ERR_NextStartNote::kmb_ERR_NextStartNote(std::function<std::wstring()> note) {
    std::lock_guard<std::mutex> hold(notes_lock());
    next_start_notes().push_back(std::move(note));
}

kmb_ERR_NextStartNote::~kmb_ERR_NextStartNote() {
    std::lock_guard<std::mutex> hold(notes_lock());
    next_start_notes().pop_back();
}

std::wstring kmb_ERR_next_start_note() {
    std::function<std::wstring()> note;
    {
        std::lock_guard<std::mutex> hold(notes_lock());
        if (!next_start_notes().empty()) note = next_start_notes().back();
    }
    // Outside the lock: the note may look at files, or at the notes.
    return note ? note() : std::wstring();
}

void kmb_ERR_print_next_start_note() {
    const std::wstring text = kmb_ERR_next_start_note();
    if (text.empty()) return;
    kmb_CON_print("\n");
    kmb_CON_wprint(text.c_str());
    kmb_CON_print("\n\n");
}

void kmb_ERR_pause_exit(int status) {
    claim_fatal_stop();
    wait_for_enter();
    end_process(status);
}

void kmb_ERR_fatal(const char* message) {
    claim_fatal_stop();
    kmb_CON_print("\n\n");
    kmb_CON_red(true);
    kmb_CON_print(message);
    kmb_CON_white();
    kmb_CON_print("\n\n");
    print_notes();
    kmb_ERR_pause_exit(1);
}

void kmb_ERR_fatal_w(const wchar_t* message) {
    claim_fatal_stop();
    kmb_CON_print("\n\n");
    kmb_CON_red(true);
    kmb_CON_wprint(message);
    kmb_CON_white();
    kmb_CON_print("\n\n");
    print_notes();
    kmb_ERR_pause_exit(1);
}

void kmb_ERR_assert_fail(const wchar_t* kind, const wchar_t* where, const wchar_t* what) {
    claim_fatal_stop();
    kmb_CON_red(true);
    kmb_CON_print("\n\nFATAL ERROR: Assertion Failure\n\n");
    kmb_CON_wprint(kind);
    kmb_CON_wprint(where);
    kmb_CON_print("\n\n");
    kmb_CON_wprint(what);
    kmb_CON_print("\n\n\n");
    kmb_CON_wprint(assertion_advice);
    kmb_CON_white();
    wait_for_enter();
    kmb_ERR_pause_exit(1);
}

void kmb_ERR_limit_fail(const wchar_t* kind, const wchar_t* where, const wchar_t* what) {
    claim_fatal_stop();
    kmb_CON_print("\n\nFATAL ERROR: Limit Exceeded\n\n");
    kmb_CON_wprint(kind);
    kmb_CON_wprint(where);
    kmb_CON_print("\n\n");
    kmb_CON_wprint(what);
    kmb_CON_print("\n");
    wait_for_enter();
    kmb_ERR_pause_exit(1);
}

void kmb_ERR_out_of_range(uint64_t value, uint64_t limit, const wchar_t* message) {
    claim_fatal_stop();
    kmb_CON_red(true);
    kmb_CON_print("\n\n");
    kmb_CON_wprint(message);
    kmb_CON_print("\n\nValue = ");
    kmb_CON_print_u64(value);
    kmb_CON_print("\nLimit = ");
    kmb_CON_print_u64(limit);
    kmb_CON_print("\n");
    kmb_CON_white();
    wait_for_enter();
    kmb_ERR_pause_exit(1);
}

void kmb_ERR_thread_wait_failed(int error_code) {
    claim_fatal_stop();
    kmb_CON_red(true);
    kmb_CON_print("Thread Error: Wait for thread has failed.\n\nError Code = ");
    kmb_CON_print_s64(error_code);
    kmb_CON_print("\n");
    kmb_CON_white();
    kmb_ERR_fatal("Possible Memory Allocation Failure.");
}

void kmb_ERR_end_of_input() {
    // At a stop's own "Press ENTER", the stop has said all there is.
    const bool within_stop = stop_under_way;
    claim_fatal_stop();
    const bool unreadable = std::ferror(stdin) != 0 && std::feof(stdin) == 0;
    kmb_CON_print("\n\n");
    kmb_CON_red(true);
    kmb_CON_print(unreadable ? "Standard input cannot be read."
                             : "End of input: no answer can be read any more.");
    kmb_CON_print("\nTerminating Program...");
    kmb_CON_white();
    kmb_CON_print("\n\n");
    if (!within_stop) print_next_start_text();
    end_process(1);
}

namespace km_HNT {
void invalid_parameters() {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}
}  // namespace km_HNT
