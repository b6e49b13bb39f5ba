/*
 * Carries error codes with their texts and turns an errno value into the message shown to the
 * user. A specific reason takes precedence over the short message of the code, and throwing by
 * code uses that choice. Printing goes to the console in red and leaves the colour white.
 */
#include "kalvex/runtime/base/exceptions.h"

#include <cerrno>
#include <utility>

#include "kalvex/runtime/base/console.h"

km_exception::km_exception(int32_t code, const char* message, std::string text, std::wstring wtext)
    : code(code), message(message), text(std::move(text)), wtext(std::move(wtext)), name("Generic Exception") {}

void km_exception::print() const {
    kmb_CON_red(true);
    kmb_CON_print("\n\nException Encountered: ");
    kmb_CON_print(name);
    kmb_CON_print("\nError Code: ");
    kmb_CON_print_s64(code);
    kmb_CON_print("\n");
    if (message != nullptr) {
        kmb_CON_print(message);
    }
    if (!text.empty()) {
        kmb_CON_print("\n");
        kmb_CON_print(text.c_str());
    }
    if (!wtext.empty()) {
        kmb_CON_print("\n");
        kmb_CON_wprint(wtext.c_str());
    }
    kmb_CON_print("\n\n");
    kmb_CON_white();
}

km_error::km_error(km_exception&& reported, const char* note) : exception(std::move(reported)), note(note) {}

const char* kmb_ERR_code_message(int32_t code) {
    switch (code) {
        case 2: return "File Does Not Exist";
        case 5: return "Hardware Error";
        case 12: return "Not Enough Memory";
        case 13: return "Access Denied";
        case 28: return "Disk is Full";
        default: return "Unknown C/C++ Error";
    }
}

const char* kmb_ERR_code_reason(int32_t code) {
    if (code == EFBIG) {
        return "The file cannot grow: it has reached the largest file size that this process\n"
               "may write (the limit set by \"ulimit -f\") or that its file system can hold.";
    }
    return nullptr;
}

// The default text is recognised by its pointer, as code 0 also ends in the default case. So 28
// gives "Disk is Full", EFBIG its longer reason, and 1 gives null.
const char* kmb_ERR_write_reason(int32_t code) {
    if (const char* reason = kmb_ERR_code_reason(code)) return reason;
    const char* message = kmb_ERR_code_message(code);
    return message == kmb_ERR_code_message(0) ? nullptr : message;
}

const char* kmb_ERR_code_report(int32_t code) {
    const char* reason = kmb_ERR_code_reason(code);
    return reason != nullptr ? reason : kmb_ERR_code_message(code);
}

void kmb_ERR_throw_code(int32_t code, std::wstring& wide_text) {
    std::wstring taken;
    // The swap empties the caller's string before the throw, so it is already empty when a handler
    // runs.
    taken.swap(wide_text);
    throw km_exception(code, kmb_ERR_code_report(code), "", std::move(taken));
}

void kmb_ERR_throw_code(int32_t code, std::wstring&& wide_text) {
    // A named rvalue reference is an lvalue, so this calls the other overload and not itself.
    kmb_ERR_throw_code(code, wide_text);
}
