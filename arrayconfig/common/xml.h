// A small XML element tree, a reader that builds one from a script text and a writer
// that turns one back into text. The reader knows start and end tags, quoted attributes
// and comments; it keeps every text raw (no entity is decoded) and does not match end
// tags against start tags. It reports no errors: input it cannot follow leaves the
// target empty.
#ifndef ARRAYCONFIG_COMMON_XML_H
#define ARRAYCONFIG_COMMON_XML_H

#include <cstddef>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"

namespace Common {

class XmlElement {
public:
    typedef Common::map<Common::string, Common::string> Attributes;
    typedef Common::list<Common::shared_ptr<XmlElement> > Children;

    explicit XmlElement(const Common::string& name);

    Common::string getName() const;
    void setName(const Common::string& name);
    // The characters between the start tag and the next "<", white space included.
    Common::string getText() const;
    void setText(const Common::string& text);

    bool hasAttribute(const Common::string& name);
    // Empty when absent.
    Common::string getAttribute(const Common::string& name);
    void setAttribute(const Common::string& name, const Common::string& value);
    void removeAttribute(const Common::string& name);
    Attributes::iterator attributesBegin();
    Attributes::iterator attributesEnd();

    // Children are shared, not copied: one element may hang in several places.
    void addChild(const Common::shared_ptr<XmlElement>& child);
    // Removes every entry that refers to this very element.
    void removeChild(const Common::shared_ptr<XmlElement>& child);
    // The first child of that name; when there is none, a new element named "null" that
    // belongs to no tree.
    Common::shared_ptr<XmlElement> getChild(const Common::string& name);
    bool hasChild(const Common::string& name);
    Children::iterator childrenBegin();
    Children::iterator childrenEnd();

    // Empties name, text, attributes and children.
    void reset();

    // Where the element's start tag begins in the text the reader made it from, so
    // that a caller can tell the line it came from; npos for an element the reader
    // did not make.
    size_t getStartOffset() const;
    void setStartOffset(size_t offset);

private:
    Common::string m_name;
    Common::string m_text;
    Attributes m_attributes;
    Children m_children;
    size_t m_startOffset = Common::string::npos;
};

// Elements open at once, the declaration included. A capture nests six deep; the
// limit keeps every walk of a tree (its destruction included, which recurses once per
// level) well inside the stack, also under the sanitizers.
constexpr size_t XML_MAX_DEPTH = 1000;

enum class XmlParseResult {
    FILLED,      // the target holds the document
    LEFT_EMPTY,  // the text could not be followed; the target stays empty
    TOO_DEEP,    // a start tag would have opened more than XML_MAX_DEPTH elements;
                 // the target stays empty
};

// Empties the target, then fills it from the text.
XmlParseResult parseXml(const Common::string& text, Common::shared_ptr<XmlElement> target);
XmlParseResult parseXmlElement(Common::shared_ptr<XmlElement> target, const Common::string& text);
// No declaration, line breaks, indentation or escaping are written.
Common::string writeXml(Common::shared_ptr<XmlElement> element);

// The reader's steps; each works on the text and advances `index` over what it took.
void skipXmlSpace(const Common::string& text, size_t& index);
// True when a comment was skipped.
bool skipXmlComment(const Common::string& text, size_t& index);
// The tag after "<" ("/" and the name for an end tag); false when no "<" comes next.
bool readXmlTagName(const Common::string& text, size_t& index, Common::string& tag);
// Reads attributes up to the ">" or "/" that ends them and consumes that character,
// which it returns (0 when the text ended first).
char readXmlAttributes(const Common::string& text, size_t& index, XmlElement::Attributes& attributes);
void readXmlAttribute(const Common::string& text, size_t& index, Common::string& name, Common::string& value);
// The characters up to the next "<" or the end of the text.
Common::string readXmlText(const Common::string& text, size_t& index);

}  // namespace Common

#endif
