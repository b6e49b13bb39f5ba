/*
 * Scans script text for structural faults without building a tree. findXmlFault walks the text
 * once with the common library's XML readers, which move a shared index forward, and keeps a stack
 * of open elements to match end tags against. It stops at the first fault it meets; elements left
 * open are reported after the walk. findDoctypeDeclaration is a separate plain search that uses
 * neither the readers nor the stack.
 */
#include "script/xml_well_formed.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "common/string.h"
#include "common/xml.h"
#include "script/script_grammar.h"

namespace {

const char TAG_CLOSE = '>';
const char SLASH = '/';
// "<?xml ...?>" and "<!DOCTYPE ...>" hold no setting and nest nothing.
const char PROCESSING_INSTRUCTION = '?';
const char DECLARATION = '!';

std::string asStdString(const Common::string& text)
{
    return std::string(text.c_str(), text.length());
}

struct OpenElement {
    std::string name;
    std::size_t offset;
};

}  // namespace

std::optional<XmlFault> findXmlFault(const std::string& source)
{
    const Common::string text(source.data(), source.size());
    std::vector<OpenElement> open;
    // Turns true when the stack empties, after which another start tag is a second root.
    bool rootClosed = false;
    std::size_t index = 0;
    while (index < text.length()) {
        while (Common::skipXmlComment(text, index)) {
        }
        // Taken after the comments are skipped, so a reported offset points at the tag itself.
        const std::size_t tagStart = index;
        Common::string tagText;
        if (!Common::readXmlTagName(text, index, tagText)) {
            // Text between tags is the tree reader's concern, as it always was.
            Common::readXmlText(text, index);
            continue;
        }
        const std::string tag = asStdString(tagText);
        if (!tag.empty() && (tag[0] == PROCESSING_INSTRUCTION || tag[0] == DECLARATION)) {
            const std::size_t close = text.find(TAG_CLOSE, index);
            if (close == Common::string::npos)
                return XmlFault{tagStart, "the tag <" + tag + " is not ended by \">\""};
            index = close + 1;
            continue;
        }
        std::set<std::string> attributeNames;
        // Stays 0 if the text runs out before the tag's end, which is how a cut-off tag is
        // recognised below.
        char ending = 0;
        Common::skipXmlSpace(text, index);
        while (index < text.length()) {
            const char c = text[index];
            if (c == TAG_CLOSE || c == SLASH) {
                ending = c;
                ++index;
                break;
            }
            Common::string name;
            Common::string value;
            Common::readXmlAttribute(text, index, name, value);
            // Names are compared as written, so ID and id count as two attributes, unlike tag
            // names.
            if (!attributeNames.insert(asStdString(name)).second)
                return XmlFault{tagStart, "the attribute " + asStdString(name) + " is given twice in <" + tag + ">"};
        }
        // Comes before the nesting checks, so a cut-off tag after the root is reported as unended
        // and not as a second root.
        if (ending == 0)
            return XmlFault{tagStart, "the tag <" + tag + " is not ended by \">\""};
        const bool selfClosing = ending == SLASH && index < text.length() && text[index] == TAG_CLOSE;
        if (selfClosing)
            ++index;

        // The tag name keeps its leading slash, which is what marks an end tag here.
        if (!tag.empty() && tag[0] == SLASH) {
            const std::string name = tag.substr(1);
            if (open.empty())
                return XmlFault{tagStart, "the end tag <" + tag + "> closes no element"};
            if (upperCaseAscii(name) != upperCaseAscii(open.back().name))
                return XmlFault{tagStart, "the end tag <" + tag + "> does not close <" + open.back().name + ">"};
            open.pop_back();
            rootClosed = open.empty();
        } else {
            if (rootClosed && open.empty())
                return XmlFault{tagStart, "a second root element <" + tag + ">; a script is one element"};
            // A self-closing element never enters the stack, so it completes the root only when
            // nothing else is open.
            if (selfClosing)
                rootClosed = open.empty();
            else
                open.push_back(OpenElement{tag, tagStart});
        }
        Common::readXmlText(text, index);
    }
    // Names the innermost open element: with Config.document and Controller both open, Controller
    // is reported.
    if (!open.empty())
        return XmlFault{open.back().offset, "<" + open.back().name + "> is never closed"};
    return std::nullopt;
}

std::optional<XmlDeclaration> findDoctypeDeclaration(const std::string& text)
{
    static const std::string COMMENT_OPEN = "<!--";
    static const std::string DOCTYPE = "<!DOCTYPE";
    // Each pass resumes one past index, so a branch that moves index forward skips the text in
    // between.
    for (std::size_t index = text.find('<'); index != std::string::npos; index = text.find('<', index + 1)) {
        // A comment ends at the first ">" after its opening, as the tree
        // reader ends it.
        if (text.compare(index, COMMENT_OPEN.size(), COMMENT_OPEN) == 0) {
            index = text.find(TAG_CLOSE, index + COMMENT_OPEN.size());
            // Must return here: npos + 1 wraps to 0, and the loop would search from the start
            // again without end.
            if (index == std::string::npos)
                return std::nullopt;
            continue;
        }
        // The length test comes first because std::equal reads as many characters as DOCTYPE has,
        // and would run past the end of a shorter rest.
        if (text.size() - index < DOCTYPE.size() ||
            !std::equal(DOCTYPE.begin(), DOCTYPE.end(), text.begin() + static_cast<std::ptrdiff_t>(index),
                        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) ==
                                                    std::toupper(static_cast<unsigned char>(b)); }))
            continue;
        const std::size_t close = text.find(TAG_CLOSE, index);
        // An unended declaration gives the same result as none at all.
        if (close == std::string::npos)
            return std::nullopt;
        // Both offsets are inclusive, so the declaration spans end - begin + 1 characters.
        return XmlDeclaration{index, close};
    }
    return std::nullopt;
}
