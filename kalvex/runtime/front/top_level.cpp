#include "kalvex/runtime/front/top_level.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <utility>

#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/runtime/front/custom_compute.h"
#include "kalvex/runtime/front/feature_check.h"
#include "kalvex/runtime/front/information_screens.h"
#include "kalvex/runtime/front/main_menu.h"

namespace {

constexpr const char* checkpoint_file_name = "kalvex Checkpoint File.txt";

bool failure_reported = false;
std::wstring exception_note;

void print_exception_note() {
    if (exception_note.empty()) return;
    kmb_CON_wprint(exception_note.c_str());
    kmb_CON_print("\n\n");
}

// Only a file that is not there means no unfinished computation. One that
// is there but cannot be read (its permissions, a failing drive) is a
// computation all the same: a new one begun here would write its own
// checkpoint over it at its first, and that computation would be lost. The
// start stops before anything is written.
bool checkpoint_file_exists() {
    std::FILE* file = std::fopen(checkpoint_file_name, "rb");
    if (file == nullptr) {
        const int error = errno;
        if (error == ENOENT) return false;
        kxr_Checkpoint().refuse_unreadable_file(error);
    }
    std::fclose(file);
    return true;
}

}  // namespace

void kxr_note_after_exception(std::wstring note) {
    exception_note = std::move(note);
}

void kxr_report_failure() {
    failure_reported = true;
}

bool kxr_resume_checkpoint() {
    if (!checkpoint_file_exists()) {
        return false;
    }
    kmb_CON_yellow(true);
    kmb_CON_print("An unfinished computation has been found.\nResuming...\n");
    kmb_CON_white();
    kxr_wait_for_enter();
    // Everything the file says is checked before anything on disk changes:
    // version, seal, then the settings and the swap paths they name.
    kxr_Checkpoint checkpoint;
    // The kalvex that computes here holds the folder: its file is live.
    if (!checkpoint.hold_folder()) checkpoint.refuse_held_folder(true);
    if (!checkpoint.folder_writable()) checkpoint.refuse_unwritable_folder(true, errno);
    checkpoint.version = kxr_checkpoint_version();
    kxr_ComputeParameters settings;
    {
        // A refusal says which file it is and how to start afresh: the file
        // stays, so every start would otherwise stop on it without a way out.
        const kmb_ERR_FatalNote note(checkpoint.refusal_note());
        checkpoint.load(true);
        checkpoint.named_objects();
        settings.init();
        settings.load_checkpoint(checkpoint);
    }
    kxr_compute(settings, nullptr, &checkpoint);
    return true;
}

int kxr_run_top_level(void (*program)()) {
    int status = 0;
    try {
        program();
    } catch (const km_exception& e) {
        e.print();
        print_exception_note();
        status = 1;
    } catch (const std::exception& e) {
        kmb_CON_red(true);
        kmb_CON_print("Uncaught std exception: ");
        kmb_CON_print(e.what());
        kmb_CON_print("\n");
        kmb_CON_white();
        print_exception_note();
        status = 1;
    }
    kmb_CON_reset();
    return failure_reported ? 1 : status;
}

int kxr_main() {
    return kxr_run_top_level([] {
        // Answers are read in the user's character set, so that a folder
        // named in it can be typed. Only the character type: numbers are
        // printed and read with a point whatever the user's country.
        std::setlocale(LC_CTYPE, "");
        // A file that reaches the size limit of the process ("ulimit -f")
        // would end the program by this signal, without a word and with the
        // unfinished file left behind; ignored, the write fails with EFBIG
        // and is reported and answered as a full disk's.
        std::signal(SIGXFSZ, SIG_IGN);
        // The very first output is wide: it fixes standard output as
        // wide-oriented for the whole run.
        std::wprintf(L"\n");
        check_processor_features();
        kxr_register_digit_output();
        kxr_CPT_register_identity_reader();
        if (!kxr_resume_checkpoint()) {
            kxr_menu_main();
        }
    });
}
