#include "common/xml.h"

#include <cstring>
#include <vector>

namespace Common {

namespace {

const char kTagOpen = '<';
const char kTagClose = '>';
const char kSlash = '/';
const char kDoubleQuote = '"';
const char kSingleQuote = '\'';
const char kEquals = '=';
const char kCommentOpen[] = "<!--";
const size_t kCommentOpenLength = sizeof kCommentOpen - 1;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Common::string slice(const Common::string& text, size_t from, size_t to)
{
    return Common::string(text.c_str() + from, to - from);
}

}  // namespace

// ------------------------------------------------------------------ XmlElement

XmlElement::XmlElement(const Common::string& name) : m_name(name) {}

Common::string XmlElement::getName() const
{
    return m_name;
}

void XmlElement::setName(const Common::string& name)
{
    m_name = name;
}

Common::string XmlElement::getText() const
{
    return m_text;
}

void XmlElement::setText(const Common::string& text)
{
    m_text = text;
}

bool XmlElement::hasAttribute(const Common::string& name)
{
    return m_attributes.find(name) != m_attributes.end();
}

Common::string XmlElement::getAttribute(const Common::string& name)
{
    Attributes::iterator found = m_attributes.find(name);
    if (found == m_attributes.end())
        return Common::string();
    return found->second;
}

void XmlElement::setAttribute(const Common::string& name, const Common::string& value)
{
    m_attributes[name] = value;
}

void XmlElement::removeAttribute(const Common::string& name)
{
    m_attributes.erase(name);
}

XmlElement::Attributes::iterator XmlElement::attributesBegin()
{
    return m_attributes.begin();
}

XmlElement::Attributes::iterator XmlElement::attributesEnd()
{
    return m_attributes.end();
}

void XmlElement::addChild(const Common::shared_ptr<XmlElement>& child)
{
    m_children.push_back(child);
}

void XmlElement::removeChild(const Common::shared_ptr<XmlElement>& child)
{
    Children::iterator it = m_children.begin();
    while (it != m_children.end()) {
        if (it->get() == child.get())
            it = m_children.erase(it);
        else
            ++it;
    }
}

Common::shared_ptr<XmlElement> XmlElement::getChild(const Common::string& name)
{
    for (Children::iterator it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it)->getName() == name)
            return *it;
    }
    return Common::shared_ptr<XmlElement>(new XmlElement(Common::string("null")));
}

bool XmlElement::hasChild(const Common::string& name)
{
    return getChild(name)->getName() != "null";
}

XmlElement::Children::iterator XmlElement::childrenBegin()
{
    return m_children.begin();
}

XmlElement::Children::iterator XmlElement::childrenEnd()
{
    return m_children.end();
}

void XmlElement::reset()
{
    m_name = Common::string();
    m_text = Common::string();
    m_attributes.clear();
    m_children.clear();
    m_startOffset = Common::string::npos;
}

size_t XmlElement::getStartOffset() const
{
    return m_startOffset;
}

void XmlElement::setStartOffset(size_t offset)
{
    m_startOffset = offset;
}

// -------------------------------------------------------------- reader steps

void skipXmlSpace(const Common::string& text, size_t& index)
{
    while (index < text.length() && isXmlSpace(text[index]))
        ++index;
}

bool skipXmlComment(const Common::string& text, size_t& index)
{
    skipXmlSpace(text, index);
    if (text.length() - index < kCommentOpenLength ||
        std::memcmp(text.c_str() + index, kCommentOpen, kCommentOpenLength) != 0)
        return false;
    // A comment ends at the first ">" after its opening, not at "-->".
    const size_t close = text.find(kTagClose, index + kCommentOpenLength);
    index = close == Common::string::npos ? text.length() : close + 1;
    return true;
}

bool readXmlTagName(const Common::string& text, size_t& index, Common::string& tag)
{
    skipXmlSpace(text, index);
    if (index >= text.length() || text[index] != kTagOpen)
        return false;
    ++index;
    const size_t start = index;
    if (index < text.length() && text[index] == kSlash)
        ++index;
    while (index < text.length()) {
        const char c = text[index];
        if (c == kTagClose || c == kSlash || isXmlSpace(c))
            break;
        ++index;
    }
    tag = slice(text, start, index);
    return true;
}

char readXmlAttributes(const Common::string& text, size_t& index, XmlElement::Attributes& attributes)
{
    skipXmlSpace(text, index);
    for (;;) {
        if (index >= text.length())
            return 0;
        const char c = text[index];
        if (c == kTagClose || c == kSlash) {
            ++index;
            return c;
        }
        Common::string name;
        Common::string value;
        readXmlAttribute(text, index, name, value);
        // A repeated name replaces the earlier value.
        attributes[name] = value;
    }
}

void readXmlAttribute(const Common::string& text, size_t& index, Common::string& name, Common::string& value)
{
    skipXmlSpace(text, index);
    const size_t start = index;
    // The first character always belongs to the attribute, so every call advances.
    if (index < text.length())
        ++index;
    bool inDoubleQuotes = false;
    bool inSingleQuotes = false;
    while (index < text.length()) {
        const char c = text[index];
        // Inside one kind of quote the other kind is an ordinary character, so a value
        // such as "O'Neil" does not swallow the rest of the document.
        if (inDoubleQuotes) {
            inDoubleQuotes = c != kDoubleQuote;
        } else if (inSingleQuotes) {
            inSingleQuotes = c != kSingleQuote;
        } else if (c == kDoubleQuote) {
            inDoubleQuotes = true;
        } else if (c == kSingleQuote) {
            inSingleQuotes = true;
        } else if (c == kTagClose || c == kSlash || isXmlSpace(c)) {
            break;
        }
        ++index;
    }
    const Common::string attribute = slice(text, start, index);
    skipXmlSpace(text, index);

    // name="value": the value lies between the character after "=" and the last one;
    // fewer than three characters from "=" on leave it empty. Nothing is unescaped.
    const size_t length = attribute.length();
    const size_t equals = attribute.find(kEquals, 0);
    const size_t kQuotedMinimum = 3;
    if (equals == Common::string::npos) {
        name = attribute;
        value = length < kQuotedMinimum ? Common::string() : slice(attribute, 1, length - 1);
        return;
    }
    name = slice(attribute, 0, equals);
    value = length - equals < kQuotedMinimum ? Common::string() : slice(attribute, equals + 2, length - 1);
}

Common::string readXmlText(const Common::string& text, size_t& index)
{
    const size_t start = index;
    while (index < text.length() && text[index] != kTagOpen)
        ++index;
    return slice(text, start, index);
}

// --------------------------------------------------------------------- reader

XmlParseResult parseXml(const Common::string& text, Common::shared_ptr<XmlElement> target)
{
    target->reset();
    return parseXmlElement(target, text);
}

XmlParseResult parseXmlElement(Common::shared_ptr<XmlElement> target, const Common::string& text)
{
    size_t index = 0;
    std::vector<Common::shared_ptr<XmlElement> > open;  // back = innermost
    Common::shared_ptr<XmlElement> current;
    bool stopped = false;

    while (index < text.length() && !stopped) {
        while (skipXmlComment(text, index)) {
        }
        skipXmlSpace(text, index);
        const size_t tagStart = index;
        Common::string tag;
        if (!readXmlTagName(text, index, tag)) {
            // Only blanks and comments up to the end are a normal end (a script file
            // ends with a line feed); anything else where a tag belongs stops the parse.
            stopped = index < text.length();
            break;
        }
        XmlElement::Attributes attributes;
        const char ending = readXmlAttributes(text, index, attributes);
        // Only "/>" closes an element at once; a ">" that opens the element's text is text.
        bool selfClosing = false;
        if (ending == kSlash && index < text.length() && text[index] == kTagClose) {
            ++index;
            selfClosing = true;
        }

        if (tag.length() > 0 && tag[0] == kSlash) {
            // End tags close the innermost open element whatever their name; with none
            // open they change nothing.
            if (!open.empty()) {
                current = open.back();
                open.pop_back();
                if (!open.empty())
                    current = open.back();
            }
            continue;
        }

        if (!selfClosing && open.size() >= XML_MAX_DEPTH)
            return XmlParseResult::TOO_DEEP;
        Common::shared_ptr<XmlElement> element(new XmlElement(tag));
        element->setStartOffset(tagStart);
        element->setText(readXmlText(text, index));
        for (XmlElement::Attributes::iterator it = attributes.begin(); it != attributes.end(); ++it)
            element->setAttribute(it->first, it->second);
        if (!selfClosing)
            open.push_back(element);
        if (current)
            current->addChild(element);
        if (!selfClosing)
            current = element;
    }

    if (index < text.length() || stopped || !current)
        return XmlParseResult::LEFT_EMPTY;
    // The innermost element still open, or the last one closed, fills the target; its
    // children are shared with it, not copied.
    target->setName(current->getName());
    target->setText(current->getText());
    for (XmlElement::Attributes::iterator it = current->attributesBegin(); it != current->attributesEnd(); ++it)
        target->setAttribute(it->first, it->second);
    for (XmlElement::Children::iterator it = current->childrenBegin(); it != current->childrenEnd(); ++it)
        target->addChild(*it);
    target->setStartOffset(current->getStartOffset());
    return XmlParseResult::FILLED;
}

// --------------------------------------------------------------------- writer

Common::string writeXml(Common::shared_ptr<XmlElement> element)
{
    Common::string attributes;
    for (XmlElement::Attributes::iterator it = element->attributesBegin(); it != element->attributesEnd(); ++it)
        attributes += " " + it->first + "=\"" + it->second + "\"";

    const Common::string name = element->getName();
    if (element->childrenBegin() != element->childrenEnd()) {
        Common::string children;
        for (XmlElement::Children::iterator it = element->childrenBegin(); it != element->childrenEnd(); ++it)
            children += writeXml(*it);
        return "<" + name + attributes + ">" + children + "</" + name + ">";
    }
    const Common::string text = element->getText();
    if (!text.empty())
        return "<" + name + attributes + ">" + text + "</" + name + ">";
    return "<" + name + attributes + "/>";
}

}  // namespace Common
