#include "kalvex/checkpoint/checkpoint_notes.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"

std::wstring kxr_CPT_shown_folder(const std::wstring& folder) {
    std::error_code error;
    std::string narrow = ".";
    if (!folder.empty()) {
        char* text = kmb_STR_w_to_a_heap(nullptr, folder.c_str());
        narrow = text;
        kmb_ALC_free_if(text);
    }
    // The standard library widens a path as ASCII alone: the folder goes to it
    // as the bytes the C library is given, and comes back the same way.
    const std::filesystem::path where(narrow);
    std::filesystem::path absolute = std::filesystem::absolute(where, error);
    if (error) absolute = where;
    absolute = absolute.lexically_normal();
    std::wstring shown = kmb_STR_path_to_w(absolute.string());
    if (shown.size() > 1 && shown.back() == L'/') shown.pop_back();
    return shown;
}

std::wstring kxr_CPT_file_in_folder(const std::wstring& folder) {
    return std::wstring(kxr_checkpoint_file_name) + L"\nin the folder\n    " + kxr_CPT_shown_folder(folder);
}

std::wstring kxr_CPT_note_on_file(const wchar_t* heading, const std::wstring& file, const wchar_t* next) {
    return heading + file + L"\n\n" + next;
}

std::wstring kxr_CPT_drives_back_note(const std::wstring& folder) {
    return kxr_CPT_note_on_file(
        L"The checkpoint of the unfinished computation is kept as it is:\n    ", kxr_CPT_file_in_folder(folder),
        L"Once the drives are back, the next start of kalvex in that folder resumes the\n"
        L"computation from its last checkpoint. Only where they cannot come back, give\n"
        L"the computation up to start afresh: delete this file, then the files\n"
        L"\"kxr_checkpoint*.ksf\" and \"kxr_SwapPathID.txt\" in every swap path it used.");
}

std::wstring kxr_CPT_drives_back_note() {
    // A resume reads the checkpoint of the working folder.
    return kxr_CPT_drives_back_note(std::wstring());
}
