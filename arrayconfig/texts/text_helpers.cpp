#include "texts/text_helpers.h"

namespace {

// The last valid position of a non-empty text, for a position at or past it.
size_t clampedPosition(const Common::string& text, size_t position)
{
    return position >= text.length() ? text.length() - 1 : position;
}

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return;
    }
    size_t position = text.find(from);
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        position = text.find(from, position + to.size());
    }
}

void replaceAll(Common::string& text, const Common::string& from, const Common::string& to)
{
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
        while (position + 1 < text.length() && isBlankOrTab(text[position])) {
            ++position;
        }
    } else {
        while (position > 0 && isBlankOrTab(text[position])) {
            --position;
        }
    }
}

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
        position += forward ? 1 : static_cast<size_t>(-1);
    }
}
