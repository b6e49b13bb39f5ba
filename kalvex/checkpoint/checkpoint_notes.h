// The notes of the stops about the checkpoint file that need no more than the
// folder it lives in: the file's own stops and the resume's judges of the swap
// folders, which run while the file is read, both say them.
#pragma once

#include <string>

// The folder (empty: the working directory) as the notes show it: absolute,
// without a trailing slash.
std::wstring kxr_CPT_shown_folder(const std::wstring& folder);
// The checkpoint file's name, then "in the folder" and the folder.
std::wstring kxr_CPT_file_in_folder(const std::wstring& folder);
// A stop's note about the checkpoint file: what it is, the file and its
// folder, then what the next start does with it.
std::wstring kxr_CPT_note_on_file(const wchar_t* heading, const std::wstring& file, const wchar_t* next);
// For the stops of a resume that wait for swap drives to come back: the
// file is kept, and resumed from once they are back; giving it up is only
// for drives that cannot come back.
std::wstring kxr_CPT_drives_back_note(const std::wstring& folder);
// The drives_back_note of the checkpoint a resume reads: the one in the
// working folder.
std::wstring kxr_CPT_drives_back_note();
