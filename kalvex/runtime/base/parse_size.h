#pragma once

#include <cstdint>

// Reads one console line and returns the byte count it names: decimal digits,
// an optional fraction after '.', optional spaces, then an optional binary
// unit letter K, M, G, T, P or E (either case; a trailing "B" is ignored).
// "768MB" gives 805,306,368 and "2.5GB" 2,684,354,560. Without a unit the
// fraction is dropped. Like the number prompt, the digits wrap modulo 2^64.
std::uint64_t kmb_STR_parse_size();

// The same on a given text, for the prompts' callers and their tests.
std::uint64_t kmb_STR_parse_size(const wchar_t* text);
