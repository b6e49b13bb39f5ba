#include "common/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xml_test {

namespace {

using Element = Common::shared_ptr<Common::XmlElement>;

std::string bytes(const Common::string& s)
{
    return std::string(s.c_str(), s.length());
}

Element element(const char* name)
{
    return Element(new Common::XmlElement(Common::string(name)));
}

// A canonical text of a tree: name{attributes}'text'(children).
std::string describe(const Element& e)
{
    std::string out = bytes(e->getName()) + "{";
    for (auto it = e->attributesBegin(); it != e->attributesEnd(); ++it)
        out += bytes(it->first) + "=" + bytes(it->second) + ";";
    out += "}'" + bytes(e->getText()) + "'(";
    bool first = true;
    for (auto it = e->childrenBegin(); it != e->childrenEnd(); ++it) {
        if (!first)
            out += ",";
        out += describe(*it);
        first = false;
    }
    return out + ")";
}

Element parse(const std::string& text)
{
    Element target = element("null");
    Common::parseXml(Common::string(text.data(), text.size()), target);
    return target;
}

const std::string kEmpty = "{}''()";

TEST(XmlReader, Documents)
{
    struct Case {
        const char* name;
        std::string text;
        std::string tree;
    };
    const std::string root = "<root id=\"7\">hello<a>x</a><b/></root>";
    const std::string rootTree = "root{id=7;}'hello'(a{}'x'(),b{}''())";
    const Case cases[] = {
        {"attribute, text and two children", root, rootTree},
        {"trailing line feed", root + "\n", rootTree},
        {"trailing CRLF and blanks", root + " \r\n\t ", rootTree},
        {"trailing comment", root + "\n<!-- end -->\n", rootTree},
        {"comment before the root", "<!-- first -->" + root, rootTree},
        {"comment between elements", "<a><b></b><!-- mid --><c></c></a>", "a{}''(b{}''(),c{}''())"},
        {"comment runs to the first >", "<a><!-- x -><b/></a>", "a{}''(b{}''())"},
        {"blank text before the first child is kept", "<a>\n  <b>x</b>\n</a>", "a{}'\n  '(b{}'x'())"},
        {"only the text before the first child", "<a>one<b/>two</a>", "a{}'one'(b{}'two'())"},
        {"declaration holds the document",
         "<?xml version=\"1.0\"?>\n<Config.document>\n<!-- Date captured: x -->\n<Action>Configure</Action>\n</Config.document>\n",
         "?xml{version=1.0\";}'\n'(Config.document{}'\n'(Action{}'Configure'()))"},
        {"end tags are not matched by name", "<a><b></x></y>", "a{}''(b{}''())"},
        {"end tag with nothing open changes nothing", "</x><a>t</a>", "a{}'t'()"},
        {"open elements: the innermost fills the target", "<a><b>text", "b{}'text'()"},
        {"tag cut off by the end", "<a><b", "b{}''()"},
        {"text may begin with >", "<a>>x</a>", "a{}'>x'()"},
        {"entities stay raw", "<a k=\"&lt;&amp;\">&amp;&#38;</a>", "a{k=&lt;&amp;;}'&amp;&#38;'()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parse(c.text)), c.tree);
    }
}

TEST(XmlReader, MalformedInputLeavesTheTargetEmpty)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"blanks only", " \n\t"},
        {"comment only", "<!-- nothing -->"},
        {"text only", "plain text"},
        {"text before the root", "junk<a></a>"},
        {"text after the root", "<a>x</a>tail"},
        {"text after the root and a line feed", "<a>x</a>\ntail\n"},
        {"comment with > leaves its rest as text", "<a><!-- x > y --></a>"},
        {"only a self-closing element", "<a/>"},
        {"only an end tag", "</a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parse(c.text)), kEmpty);
    }
}

// depth elements, each holding the next.
std::string nested(size_t depth)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<e>";
    for (size_t i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

std::string siblings(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "<e></e>";
    return text;
}

TEST(XmlReader, NestingIsLimited)
{
    struct Case {
        const char* name;
        std::string text;
        Common::XmlParseResult result;
    };
    const Case cases[] = {
        {"at the limit", nested(Common::XML_MAX_DEPTH), Common::XmlParseResult::FILLED},
        {"one beyond", nested(Common::XML_MAX_DEPTH + 1), Common::XmlParseResult::TOO_DEEP},
        {"a self-closing element at the limit opens none",
         nested(Common::XML_MAX_DEPTH).insert(Common::XML_MAX_DEPTH * 3, "<e/>"), Common::XmlParseResult::FILLED},
        {"far beyond", nested(100000), Common::XmlParseResult::TOO_DEEP},
        {"siblings do not count", "<r>" + siblings(2 * Common::XML_MAX_DEPTH) + "</r>", Common::XmlParseResult::FILLED},
        {"not followed", "text", Common::XmlParseResult::LEFT_EMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element target = element("null");
        EXPECT_EQ(Common::parseXml(Common::string(c.text.data(), c.text.size()), target), c.result);
        if (c.result != Common::XmlParseResult::FILLED) {
            EXPECT_EQ(describe(target), kEmpty);
        }
    }
}

TEST(XmlReader, ElementsKnowWhereTheirStartTagBegins)
{
    const std::string text = "<r>\n  <a k=\"v\">x</a><!-- c --> <b/>\n</r>";
    Element target = parse(text);
    EXPECT_EQ(target->getStartOffset(), 0u);
    std::vector<size_t> offsets;
    for (auto it = target->childrenBegin(); it != target->childrenEnd(); ++it)
        offsets.push_back((*it)->getStartOffset());
    EXPECT_EQ(offsets, (std::vector<size_t>{text.find("<a"), text.find("<b")}));
    EXPECT_EQ(element("made")->getStartOffset(), Common::string::npos);
}

TEST(XmlReader, ParseEmptiesTheTargetFirst)
{
    Element target = element("old");
    target->setText("t");
    target->setAttribute("k", "v");
    target->addChild(element("child"));
    Common::parseXml(Common::string("not xml"), target);
    EXPECT_EQ(describe(target), kEmpty);
}

TEST(XmlReader, Attributes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string attributes;
    };
    const Case cases[] = {
        {"single quotes", "<e a='x y'></e>", "a=x y;"},
        {"slash and > inside quotes", "<e a=\"1/2>3\"></e>", "a=1/2>3;"},
        {"empty after =", "<e a= b=\"2\"></e>", "a=;b=2;"},
        {"empty quotes", "<e a=\"\"></e>", "a=;"},
        {"later value wins", "<e a=\"1\" a=\"2\"></e>", "a=2;"},
        {"key order", "<e z=\"1\" a=\"2\" m=\"3\"></e>", "a=2;m=3;z=1;"},
        {"apostrophe inside double quotes", "<e a=\"it's\" b=\"x\"></e>", "a=it's;b=x;"},
        {"double quotes inside single quotes", "<e a='say \"hi\"' b='y'></e>", "a=say \"hi\";b=y;"},
        {"blanks and line ends between attributes", "<e\n a=\"1\"\r\n\tb=\"2\" ></e>", "a=1;b=2;"},
        {"on a self-closing element", "<r><e a=\"1\"/></r>", "a=1;"},
        {"without =", "<e xyz></e>", "xyz=y;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element target = parse(c.text);
        Element e = bytes(target->getName()) == "r" ? target->getChild("e") : target;
        ASSERT_EQ(bytes(e->getName()), "e");
        std::string attributes;
        for (auto it = e->attributesBegin(); it != e->attributesEnd(); ++it)
            attributes += bytes(it->first) + "=" + bytes(it->second) + ";";
        EXPECT_EQ(attributes, c.attributes);
    }
}

TEST(XmlReader, ScriptRootBelowTheDeclaration)
{
    Element withDeclaration =
        parse("<?xml version=\"1.0\"?><Config.document><Action>Configure</Action></Config.document>");
    ASSERT_TRUE(withDeclaration->hasChild("Config.document"));
    Element config = withDeclaration->getChild("Config.document");
    EXPECT_EQ(bytes(config->getChild("Action")->getText()), "Configure");

    // Without a declaration the root itself fills the target, and has no such child.
    Element bare = parse("<Config.document><Action>Configure</Action></Config.document>");
    EXPECT_EQ(bytes(bare->getName()), "Config.document");
    EXPECT_FALSE(bare->hasChild("Config.document"));
}

TEST(XmlElement, AttributesAndChildren)
{
    Element e = element("e");
    EXPECT_FALSE(e->hasAttribute("k"));
    EXPECT_EQ(bytes(e->getAttribute("k")), "");
    e->setAttribute("k", "1");
    e->setAttribute("k", "2");
    EXPECT_TRUE(e->hasAttribute("k"));
    EXPECT_EQ(bytes(e->getAttribute("k")), "2");
    e->removeAttribute("k");
    e->removeAttribute("absent");
    EXPECT_FALSE(e->hasAttribute("k"));

    Element a = element("a");
    Element b = element("b");
    Element alsoA = element("a");
    e->addChild(a);
    e->addChild(b);
    e->addChild(a);
    e->addChild(alsoA);
    EXPECT_EQ(e->getChild("a").get(), a.get());
    // Every entry of that very element goes; another element of the same name stays.
    e->removeChild(a);
    EXPECT_EQ(describe(e), "e{}''(b{}''(),a{}''())");
    EXPECT_EQ(e->getChild("a").get(), alsoA.get());

    // A shared child is one element wherever it hangs.
    Element other = element("other");
    other->addChild(b);
    b->setText("shared");
    EXPECT_EQ(bytes(e->getChild("b")->getText()), "shared");
}

TEST(XmlElement, AbsentChildIsAFreshNullElement)
{
    Element e = element("e");
    e->addChild(element("null"));
    Element missing = e->getChild("missing");
    EXPECT_EQ(bytes(missing->getName()), "null");
    EXPECT_NE(missing.get(), e->getChild("missing").get());
    EXPECT_EQ(describe(e), "e{}''(null{}''())");
    EXPECT_FALSE(e->hasChild("missing"));
    // A child really named "null" cannot be told from an absent one.
    EXPECT_FALSE(e->hasChild("null"));
}

TEST(XmlWriter, Forms)
{
    Element empty = element("e");
    empty->setAttribute("z", "1");
    empty->setAttribute("a", "2");
    EXPECT_EQ(bytes(Common::writeXml(empty)), "<e a=\"2\" z=\"1\"/>");

    Element withText = element("t");
    withText->setText("a & b");
    EXPECT_EQ(bytes(Common::writeXml(withText)), "<t>a & b</t>");

    Element parent = element("p");
    parent->setText("dropped");
    parent->addChild(withText);
    parent->addChild(element("c"));
    EXPECT_EQ(bytes(Common::writeXml(parent)), "<p><t>a & b</t><c/></p>");
}

TEST(Xml, RoundTrip)
{
    const std::string script =
        "<Config.document><!-- note -->"
        "<Action>Configure &amp; go</Action>"
        "<Array ID=\"A\" Units=\"&lt;MB&gt;\"><Drive>drive1 &#38; drive2</Drive><Spare/></Array>"
        "<LogicalDrive Name=\"it's\">1</LogicalDrive>"
        "</Config.document>\n";
    const std::string tree =
        "Config.document{}''("
        "Action{}'Configure &amp; go'(),"
        "Array{ID=A;Units=&lt;MB&gt;;}''(Drive{}'drive1 &#38; drive2'(),Spare{}''()),"
        "LogicalDrive{Name=it's;}'1'())";
    const std::string written =
        "<Config.document>"
        "<Action>Configure &amp; go</Action>"
        "<Array ID=\"A\" Units=\"&lt;MB&gt;\"><Drive>drive1 &#38; drive2</Drive><Spare/></Array>"
        "<LogicalDrive Name=\"it's\">1</LogicalDrive>"
        "</Config.document>";

    Element first = parse(script);
    EXPECT_EQ(describe(first), tree);
    const Common::string text = Common::writeXml(first);
    EXPECT_EQ(bytes(text), written);
    Element second = parse(bytes(text));
    EXPECT_EQ(describe(second), tree);
}

}  // namespace

}  // namespace xml_test
