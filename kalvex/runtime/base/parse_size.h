#pragma once

#include <cstdint>
#include <optional>

// Reads one console line and returns the byte count it names: decimal digits,
// an optional fraction after '.', optional spaces, then an optional binary
// unit letter K, M, G, T, P or E (either case; a trailing "B" is ignored).
// "768MB" gives 805,306,368 and "2.5GB" 2,684,354,560. Without a unit the
// fraction is dropped. The digits wrap modulo 2^64 (no overflow check).
std::uint64_t kmb_STR_parse_size();

// The same on a given text, for the prompts' callers and their tests.
std::uint64_t kmb_STR_parse_size(const wchar_t* text);

// The same reading, but only a text that is one size and nothing else counts:
// at least one digit, no sign or leading space, nothing after the unit and its
// "B", and a value below 2^64. Anything else gives no value, so that a menu
// can refuse it instead of taking a size the user never typed (" 1G" as 0,
// "16E" as 0 after wrapping).
std::optional<std::uint64_t> kmb_STR_parse_size_exact(const wchar_t* text);
// Reads one console line and parses it as kmb_STR_parse_size_exact does.
std::optional<std::uint64_t> kmb_STR_read_size();
