/*
 * Edits and scans texts byte by byte. The escaping and markup helpers are chains of replaceAll
 * calls in which no step's output is matched by a later step. The skipping helpers first bring the
 * position inside the text and then move it, so it ends on a valid byte, or at 0 for an empty
 * text. characterLengthAt works apart from them and checks a whole UTF-8 sequence before it
 * reports more than one byte.
 */
#include "texts/text_helpers.h"

namespace {

// The last valid position of a non-empty text, for a position at or past it.
size_t clampedPosition(const Common::string& text, size_t position)
{
    // The text must not be empty, or length() - 1 would wrap round to a huge value; callers test
    // for that first.
    return position >= text.length() ? text.length() - 1 : position;
}

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

// from and to must not be the text itself, since they are read again after each replacement.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return;
    }
    size_t position = text.find(from);
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        // For "aaa" with "a" replaced by "aa", the searches start at 0, 2, 4 and 6, and the last
        // finds nothing.
        position = text.find(from, position + to.size());
    }
}

void replaceAll(Common::string& text, const Common::string& from, const Common::string& to)
{
    // Works on copies and assigns at the end, so here from or to may be the same object as text.
    std::string plain(text.c_str(), text.length());
    replaceAll(plain, std::string(from.c_str(), from.length()), std::string(to.c_str(), to.length()));
    text = Common::string(plain.data(), plain.size());
}

Common::string escapeQuotedText(const Common::string& text)
{
    Common::string result = text;
    replaceAll(result, "\"", "\"\"");
    replaceAll(result, "\n", "\\n");
    replaceAll(result, "\r", "\\r");
    replaceAll(result, "\t", "\\t");
    return result;
}

Common::string escapeCText(const Common::string& text)
{
    Common::string result = text;
    // Goes first so that a carriage return and line feed pair ends up as a single backslash n.
    replaceAll(result, "\r", "");
    replaceAll(result, "\n", "\\n");
    replaceAll(result, "\"", "\\\"");
    return result;
}

Common::string htmlToText(const Common::string& text)
{
    Common::string result = text;
    replaceAll(result, "<BR>", "\n");
    replaceAll(result, "<BR/>", "\n");
    replaceAll(result, "&nbsp;", " ");
    return result;
}

Common::string textToHtml(const Common::string& text)
{
    Common::string result = text;
    replaceAll(result, "\n", "<BR/>");
    return result;
}

Common::list<Common::string> splitToList(const Common::string& text, const Common::string& delimiter)
{
    Common::list<Common::string> pieces;
    // An empty delimiter would leave start where it is after each match, and the loop below would
    // not end.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    size_t found = text.find(delimiter, start);
    while (found != Common::string::npos) {
        pieces.push_back(Common::string(text, start, found - start));
        start = found + delimiter.length();
        found = text.find(delimiter, start);
    }
    // Added even when nothing follows the last delimiter: for "," start is 1, the length, and the
    // piece is empty.
    pieces.push_back(Common::string(text, start, Common::string::npos));
    return pieces;
}

void skipBlanks(const Common::string& text, size_t& position, bool forward)
{
    if (text.empty()) {
        position = 0;
        return;
    }
    position = clampedPosition(text, position);
    if (forward) {
        // Stops on the last byte even if that is a blank, so the caller must still look at the
        // byte it lands on.
        while (position + 1 < text.length() && isBlankOrTab(text[position])) {
            ++position;
        }
    } else {
        while (position > 0 && isBlankOrTab(text[position])) {
            --position;
        }
    }
}

// In a blank text of two or more bytes the ends cross: "   " with 0 and 2 gives first 2 and last
// 0. A single byte gives 0 and 0, blank or not.
void trimBlankRange(const Common::string& text, size_t& first, size_t& last)
{
    skipBlanks(text, first, true);
    skipBlanks(text, last, false);
}

void skipRepeated(const Common::string& text, size_t& position, char character, bool forward, size_t limit)
{
    if (text.empty()) {
        position = 0;
        return;
    }
    position = clampedPosition(text, position);
    for (size_t moved = 0; moved < limit && text[position] == character; ++moved) {
        if (forward ? position + 1 >= text.length() : position == 0) {
            break;
        }
        // Adding the largest size_t wraps round to subtracting 1; the check above has ruled out
        // position 0.
        position += forward ? 1 : static_cast<size_t>(-1);
    }
}

size_t characterLengthAt(const std::string& text, size_t position)
{
    if (position >= text.size())
        return 0;
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(position);
    // The well-formed sequences of the encoding: by its lead byte, how many
    // bytes follow and the range the first of them must lie in (which rules
    // out overlong forms, surrogates and values past the last code point);
    // every later one lies in 0x80 to 0xBF.
    size_t following = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        // After 0xE0, a byte below 0xA0 would encode a value under U+0800, which fits in two
        // bytes.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // After 0xED, bytes from 0xA0 up would encode the surrogates, which start at U+D800.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    // The remaining count includes the lead byte. For "db\xE2\x82" at 2, two bytes remain but two
    // must follow the lead, so the answer is 1.
    if (following >= text.size() - position)
        return 1;
    for (size_t n = 1; n <= following; ++n) {
        const unsigned char next = byte(position + n);
        if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF))
            return 1;
    }
    return following + 1;
}
