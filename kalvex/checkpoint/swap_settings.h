// The swap configuration inside the checkpoint's "Compute Parameters" frame:
// the groups, their layout and every path, so that a resumed computation
// finds its object files striped exactly as they were written.
#pragma once

#include <cstddef>
#include <string>

class km_R03_rfd;

// With names_as_kept (the checkpoint) the paths are written as the bytes the
// file system was given (kxr_CPT_write_name), so that a resume under other
// language settings finds them; without it (a text only to be read), as the
// user gave them.
void kxr_CPT_write_swap_settings(std::wstring& text, const km_R03_rfd& descriptor, bool names_as_kept = false);
// The block inside a "Compute Parameters" frame's text written again from the
// descriptor as it is now: a path flagged failed, and the faults counted on
// a path, change while the computation runs, and a resume must find them
// (a flagged path is never opened again, also after a restart).
void kxr_CPT_renew_swap_settings(std::wstring& frame_text, const km_R03_rfd& descriptor);
// Rebuilds the configuration (each path checked and marked again as a new
// configuration would be); a path that cannot be taken, or a layout that
// comes out different, is a fatal stop naming it. The next line's position.
std::size_t kxr_CPT_load_swap_settings(const std::wstring& text, std::size_t position, km_R03_rfd& descriptor);
