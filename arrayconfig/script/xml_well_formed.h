// The check that an XML script is one well-formed element tree before any of it
// is read as settings. The tree reader of the common library follows whatever it
// is given (an end tag closes the innermost element whatever its name, a second
// document or a repeated attribute simply replaces parts of the first), so a
// mistyped script would be applied as something other than what was written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct XmlFault {
    std::size_t offset;  // where the faulty tag begins in the text
    std::string what;    // the fault in the user's words
};

// The first fault of the text: an end tag that closes another element or none, a
// second root element, an attribute given twice in one tag, an element or tag
// left open at the end. Declarations, comments and the text between tags are
// taken as the tree reader takes them. Tag names are matched without regard to
// letter case, as the script's keywords are.
std::optional<XmlFault> findXmlFault(const std::string& text);

// Where the text holds a document type declaration ("<!DOCTYPE ...>", outside
// comments): the offsets of its "<" and of the ">" that ends it, as the
// check above ends a declaration. The tree reader takes the declaration for
// an element, and its quoted identifiers for attributes, which a quote of
// its own can throw off the rest of the document.
struct XmlDeclaration {
    std::size_t begin;
    std::size_t end;
};
std::optional<XmlDeclaration> findDoctypeDeclaration(const std::string& text);
