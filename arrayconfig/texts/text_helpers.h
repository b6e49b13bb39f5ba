// Plain text helpers offered beside the attribute value formatter: search and
// replace, escaping for quoted and C texts, line breaks to and from markup,
// splitting, and moving a position over blanks or a repeated character.
#pragma once
#include <cstddef>
#include <string>

#include "common/containers.h"
#include "common/string.h"

// Every occurrence of from, left to right, resuming after the inserted text.
// An empty from changes nothing (it would be found at every position).
void replaceAll(std::string& text, const std::string& from, const std::string& to);
void replaceAll(Common::string& text, const Common::string& from, const Common::string& to);

// Double quotes doubled, then line feed, carriage return and tab written as
// backslash n, r and t.
Common::string escapeQuotedText(const Common::string& text);
// Carriage returns removed, line feeds as backslash n, double quotes as
// backslash and quote.
Common::string escapeCText(const Common::string& text);
// "<BR>" and "<BR/>" to line feeds, "&nbsp;" to blanks.
Common::string htmlToText(const Common::string& text);
// Line feeds to "<BR/>".
Common::string textToHtml(const Common::string& text);

// The pieces between the delimiters, empty ones included; a text without the
// delimiter, or an empty delimiter, gives the whole text as one piece.
Common::list<Common::string> splitToList(const Common::string& text, const Common::string& delimiter);

// Moves position over blanks and tabs, upwards when forward, else downwards;
// never leaves the text (a position past it is first brought to its end).
void skipBlanks(const Common::string& text, size_t& position, bool forward);
// skipBlanks forwards on first and backwards on last.
void trimBlankRange(const Common::string& text, size_t& first, size_t& last);
// Moves position over at most limit occurrences of character.
void skipRepeated(const Common::string& text, size_t& position, char character, bool forward, size_t limit);

// The length in bytes of the character that starts at position: the whole of a
// well-formed UTF-8 sequence, else 1 (a byte that starts none), and 0 at or past
// the end. A message that quotes the character must not cut it in two: half a
// character is no character to the reader, and leaves the file no longer text.
size_t characterLengthAt(const std::string& text, size_t position);
