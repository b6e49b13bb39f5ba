#include "script/script_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "common/error_catalogue.h"
#include "common/streams.h"
#include "common/string.h"
#include "common/string_utils.h"
#include "script/capture_text.h"
#include "script/configure_ignored_lines.h"
#include "script/error_collector.h"
#include "script/repeated_settings.h"
#include "script/xml_well_formed.h"

namespace {

using namespace ErrorCatalogue;

// An INI line longer than this buffer holds (its last byte is the terminating NUL) ends
// the reading with an error rather than being split into two lines.
constexpr std::streamsize LINE_BUFFER_SIZE = 10000;

// An XML script that opened and was read whole, but is no well-formed
// script (cut short, end tags crossed, nested too deep, no script element):
// the standard text would send the user looking at the file's name and
// rights rather than at its content.
const char* const XML_FAULT_TEXT = "Failure parsing input file";

const char* const XML_EXTENSION = ".XML";
constexpr size_t XML_EXTENSION_LENGTH = 4;

const char* const DOCUMENT_ELEMENT = "Config.document";
const char* const ID_ATTRIBUTE = "ID";
// The capture groups an initiator's lines in an element of this name; it carries no
// setting of its own.
const char* const INITIATOR_CONTAINER = "INITIATOR";
// The upper-cased element a capture follows with its SizeBlocks comment.
const char* const SIZE_ELEMENT = "SIZE";

// Editors that save UTF-8 may put this mark in front of the first line; it is no part
// of the script.
const char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr size_t UTF8_BYTE_ORDER_MARK_LENGTH = sizeof UTF8_BYTE_ORDER_MARK - 1;

std::string toStdString(const Common::string& text)
{
    return std::string(text.c_str(), text.length());
}

bool startsWithByteOrderMark(const char* text, size_t length)
{
    return length >= UTF8_BYTE_ORDER_MARK_LENGTH &&
           std::memcmp(text, UTF8_BYTE_ORDER_MARK, UTF8_BYTE_ORDER_MARK_LENGTH) == 0;
}

// Opening a directory for reading succeeds on Linux and then reads as an empty file, so
// a script path that names one would be applied as an empty script.
bool isDirectory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string lineCountDetail(int lines)
{
    return ". Error at line: " + std::to_string(lines);
}

// Everything after a NUL byte is lost to every later step, which handles the values as
// C strings: "Drive= 1I:1:1, 1I:1:2\0, 1I:1:3" would name two drives. Such a line is
// refused; an INI line is shown as the grammar shows a line, each NUL written as \0.
std::string nulLineDetail(int lineNumber)
{
    return ", line " + std::to_string(lineNumber) + " holds a NUL byte";
}

std::string nulIniLineDetail(int lineNumber, const std::string& line)
{
    std::string shown;
    for (char c : line) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    const size_t equals = shown.find('=');
    if (equals == std::string::npos || equals == 0)
        return nulLineDetail(lineNumber);
    return ", line " + std::to_string(lineNumber) + ": \"" +
           upperCaseAscii(StringUtils::trim(shown.substr(0, equals))) + "= " +
           upperCaseAscii(StringUtils::trim(shown.substr(equals + 1))) + "\" holds a NUL byte";
}

// The file's text as the XML form reads it: its lines joined with nothing between them,
// every carriage return and one leading byte-order mark dropped. lineStarts gets the
// offset at which each line after the first begins in the joined text, so that a
// rejected element is reported with its line; nulLines the numbers of the lines that
// hold a NUL byte.
std::string joinXmlLines(const Common::string& whole, std::vector<size_t>& lineStarts, std::vector<int>& nulLines)
{
    const size_t skipped = startsWithByteOrderMark(whole.c_str(), whole.length()) ? UTF8_BYTE_ORDER_MARK_LENGTH : 0;
    std::string joined;
    joined.reserve(whole.length());
    size_t lineBegin = skipped;
    const auto noteNul = [&](size_t lineEnd) {
        if (std::memchr(whole.c_str() + lineBegin, '\0', lineEnd - lineBegin) != nullptr)
            nulLines.push_back(static_cast<int>(lineStarts.size()) + 1);
    };
    for (size_t i = skipped; i < whole.length(); ++i) {
        const char c = whole[i];
        if (c == '\n') {
            noteNul(i);
            lineStarts.push_back(joined.size());
            lineBegin = i + 1;
        } else if (c != '\r') {
            joined.push_back(c);
        }
    }
    noteNul(whole.length());
    return joined;
}

// The script element of a parsed document: with the declaration in front it is
// the declaration's child; without it the parser hands back the element itself.
// Empty where neither is it.
Common::shared_ptr<Common::XmlElement> documentElement(const Common::shared_ptr<Common::XmlElement>& root)
{
    if (root->getName() == DOCUMENT_ELEMENT)
        return root;
    if (root->hasChild(Common::string(DOCUMENT_ELEMENT)))
        return root->getChild(Common::string(DOCUMENT_ELEMENT));
    return Common::shared_ptr<Common::XmlElement>();
}

// The line (from 1) of an offset into a text whose line ends were dropped; lineStarts
// holds, in order, the offset at which each line after the first began.
int lineOfOffset(const std::vector<size_t>& lineStarts, size_t offset)
{
    return 1 + static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
}

// The comment that directly follows the element starting at start (a Size
// element of the capture, "<Size>502</Size><!--SizeBlocks= 1028160 -->"), given to
// the table as a key and a value; nothing when another element or text comes first.
void addCommentAfter(ScriptCommandTable& table, const std::string& text, size_t start)
{
    static const char OPEN[] = "<!--";
    static const char CLOSE[] = "-->";
    if (start >= text.size())
        return;
    const size_t endTag = text.find('<', start + 1);
    if (endTag == std::string::npos || text.compare(endTag, 2, "</") != 0)
        return;
    const size_t afterEndTag = text.find('>', endTag);
    if (afterEndTag == std::string::npos)
        return;
    const size_t comment = text.find_first_not_of(" \t", afterEndTag + 1);
    if (comment == std::string::npos || text.compare(comment, sizeof OPEN - 1, OPEN) != 0)
        return;
    const size_t body = comment + sizeof OPEN - 1;
    const size_t close = text.find(CLOSE, body);
    const size_t equals = text.find('=', body);
    if (close == std::string::npos || equals == std::string::npos || equals > close)
        return;
    table.addComment(text.substr(body, equals - body), text.substr(equals + 1, close - equals - 1));
}

}  // namespace

InputFileReader::InputFileReader(const std::string& path, CError& errors)
    : m_commandTable(), m_errors(&errors), m_readOk(false)
{
    m_readOk = isXmlFileName(path) ? readXmlFile(path) : readIniFile(path);
}

bool InputFileReader::isActionConfigure() const
{
    return m_commandTable.action == "CONFIGURE";
}

bool InputFileReader::isMethodCustom() const
{
    return m_commandTable.method == "CUSTOM";
}

bool InputFileReader::isXmlFileName(const std::string& path)
{
    if (path.size() <= XML_EXTENSION_LENGTH)
        return false;
    return upperCaseAscii(path.substr(path.size() - XML_EXTENSION_LENGTH)) == XML_EXTENSION;
}

namespace {

enum class LineRead { LINE, END, TOO_LONG };

// One line of an INI script into line: up to a line feed, a carriage return,
// or both in that order, none of them kept. Scripts saved with carriage
// returns alone would otherwise read as one line, and a capture so saved,
// which begins with a comment, as a script of nothing. TOO_LONG when the line
// holds more than limit characters; END at the end of the file with nothing
// read (a last line without an end is a LINE).
LineRead readIniLine(std::istream& in, std::string& line, std::size_t limit)
{
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any ? LineRead::LINE : LineRead::END;
        }
        any = true;
        if (c == '\n')
            return LineRead::LINE;
        if (c == '\r') {
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            return LineRead::LINE;
        }
        if (line.size() == limit)
            return LineRead::TOO_LONG;
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace

bool InputFileReader::readIniFile(const std::string& path)
{
    std::ifstream in;
    if (!isDirectory(path))
        in.open(path, std::ios::binary);
    if (!in.is_open())
        in.setstate(std::ios::failbit);

    int lineCount = 0;
    bool failed = false;
    bool tooLong = false;
    std::string read;
    while (in.is_open()) {
        const LineRead outcome = readIniLine(in, read, static_cast<std::size_t>(LINE_BUFFER_SIZE - 1));
        if (outcome == LineRead::TOO_LONG)
            tooLong = true;
        if (outcome != LineRead::LINE)
            break;
        ++lineCount;
        const char* text = read.data();
        size_t length = read.size();
        if (lineCount == 1 && startsWithByteOrderMark(text, length)) {
            text += UTF8_BYTE_ORDER_MARK_LENGTH;
            length -= UTF8_BYTE_ORDER_MARK_LENGTH;
        }
        const std::string line(text, length);
        if (line.find('\0') != std::string::npos) {
            m_errors->addError(ERROR_INVALID_COMMAND, nulIniLineDetail(lineCount, line));
            failed = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            // A setting whose "=" was lost (Array A) would otherwise vanish, and every
            // later line of its array be refused as out of order, with nothing to say
            // which line broke it. Blank lines and comments hold no setting.
            const std::string trimmed = StringUtils::trim(line);
            if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '/')
                continue;
            m_errors->addError(ERROR_INVALID_COMMAND, ", line " + std::to_string(lineCount) + ": \"" + trimmed +
                                                          (equals == 0 ? "\" has no keyword before its \"=\""
                                                                       : "\" has no \"=\""));
            failed = true;
            continue;
        }
        const std::string rawKey = StringUtils::trim(line.substr(0, equals));
        const std::string key = upperCaseAscii(rawKey);
        const std::string rawValue = StringUtils::trim(line.substr(equals + 1));
        std::string value = upperCaseAscii(rawValue);
        if (!m_commandTable.addLine(key, value, rawValue, lineCount, *m_errors, rawKey))
            failed = true;
    }
    // The end of the file is the normal way out, also after a last line without a line
    // end; anything else (no file, a read error, an overlong line) stops the script.
    // An overlong line is in a file that opened: the standard text would send
    // the user looking at the file's name and rights rather than at the line,
    // which is the one named, not the last one read before it.
    if (tooLong) {
        m_errors->addErrorWithText(ERROR_INPUT_FILE_OPEN, "Failure reading input file",
                                   lineCountDetail(lineCount + 1) + ", which is longer than the " +
                                       std::to_string(LINE_BUFFER_SIZE - 1) + " characters a line may hold");
        failed = true;
    } else if (!in.is_open() || in.bad()) {
        m_errors->addError(ERROR_INPUT_FILE_OPEN, lineCountDetail(lineCount));
        failed = true;
    }
    if (!checkRepeatedSettings(m_commandTable, *m_errors))
        failed = true;
    if (!checkLinesConfigureIgnores(m_commandTable, *m_errors))
        failed = true;
    return !failed;
}

bool InputFileReader::readXmlFile(const std::string& path)
{
    m_commandTable.xml = true;
    Common::InputStreamFromFile stream(path.c_str());
    // A script that cannot be read must not pass as an empty one: applying nothing and
    // reporting success would hide that the user's configuration was never applied.
    if (!stream.isOpen() || isDirectory(path)) {
        m_errors->addError(ERROR_INPUT_FILE_OPEN, lineCountDetail(0));
        return false;
    }

    // Read in one piece: that cannot spin on a stream that fails without reaching its
    // end.
    Common::string whole;
    stream >> Common::InputStream::readBuffer;
    stream >> whole;
    std::vector<size_t> lineStarts;
    std::vector<int> nulLines;
    const std::string joined = joinXmlLines(whole, lineStarts, nulLines);
    for (int line : nulLines)
        m_errors->addError(ERROR_INVALID_COMMAND, nulLineDetail(line));
    if (!nulLines.empty())
        return false;

    if (const std::optional<XmlFault> fault = findXmlFault(joined)) {
        m_errors->addErrorWithText(ERROR_INPUT_FILE_OPEN, XML_FAULT_TEXT,
                                   ", File: " + path + lineCountDetail(lineOfOffset(lineStarts, fault->offset)) + ", " +
                                       fault->what);
        return false;
    }

    Common::shared_ptr<Common::XmlElement> root(new Common::XmlElement(Common::string("null")));
    if (Common::parseXml(Common::string(joined.data(), joined.size()), root) == Common::XmlParseResult::TOO_DEEP) {
        m_errors->addErrorWithText(ERROR_INPUT_FILE_OPEN, XML_FAULT_TEXT,
                                   ", File: " + path + ". Its elements are nested more than " +
                                       std::to_string(Common::XML_MAX_DEPTH) + " deep");
        return false;
    }

    Common::shared_ptr<Common::XmlElement> document = documentElement(root);
    if (!document) {
        // An unreadable document, or one without the script element, is no script: an
        // error, not an empty script that applies nothing and succeeds. Where the
        // document type declaration is what hides the element from the reader (a
        // quoted identifier it reads as an attribute), the entry says so: the
        // element is there.
        if (const std::optional<XmlDeclaration> doctype = findDoctypeDeclaration(joined)) {
            std::string without = joined;
            std::fill(without.begin() + static_cast<std::ptrdiff_t>(doctype->begin),
                      without.begin() + static_cast<std::ptrdiff_t>(doctype->end) + 1, ' ');
            Common::shared_ptr<Common::XmlElement> bare(new Common::XmlElement(Common::string("null")));
            Common::parseXml(Common::string(without.data(), without.size()), bare);
            if (documentElement(bare)) {
                m_errors->addErrorWithText(
                    ERROR_INPUT_FILE_OPEN, XML_FAULT_TEXT,
                    ", File: " + path + lineCountDetail(lineOfOffset(lineStarts, doctype->begin)) +
                        ", the program does not read the <!DOCTYPE declaration, which keeps the Config.document "
                        "element after it from being read; remove the declaration");
                return false;
            }
        }
        m_errors->addErrorWithText(ERROR_INPUT_FILE_OPEN, XML_FAULT_TEXT,
                                   ". The file is not an XML script: no Config.document element could be read");
        return false;
    }

    bool failed = false;
    addXmlElements(document, lineStarts, failed, joined);
    if (!checkRepeatedSettings(m_commandTable, *m_errors))
        failed = true;
    if (!checkLinesConfigureIgnores(m_commandTable, *m_errors))
        failed = true;
    return !failed;
}

void InputFileReader::addXmlElements(Common::shared_ptr<Common::XmlElement> element,
                                     const std::vector<size_t>& lineStarts, bool& failed, const std::string& text)
{
    // Depth first, each element before its children, with a stack of its own: the
    // nesting is the file's, not ours.
    typedef Common::XmlElement::Children::iterator Position;
    std::vector<std::pair<Position, Position>> pending;
    pending.emplace_back(element->childrenBegin(), element->childrenEnd());
    while (!pending.empty()) {
        if (pending.back().first == pending.back().second) {
            pending.pop_back();
            continue;
        }
        Common::shared_ptr<Common::XmlElement> child = *pending.back().first++;
        const std::string rawKey = StringUtils::trim(toStdString(child->getName()));
        const std::string key = upperCaseAscii(rawKey);
        if (key != INITIATOR_CONTAINER) {
            // The XML tree keeps entities as written; a capture writes "&", "<" and
            // the quotes of its values as entities, and they must read back as the
            // characters they stand for.
            const std::string rawValue =
                CaptureText::decodeXmlEntities(StringUtils::trim(toStdString(child->getText())));
            const std::string id =
                CaptureText::decodeXmlEntities(toStdString(child->getAttribute(Common::string(ID_ATTRIBUTE))));
            std::string value = id.empty() ? upperCaseAscii(rawValue) : id;
            const int line = lineOfOffset(lineStarts, child->getStartOffset());
            if (!m_commandTable.addLine(key, value, rawValue, line, *m_errors, rawKey))
                failed = true;
            else if (key == SIZE_ELEMENT)
                addCommentAfter(m_commandTable, text, child->getStartOffset());
        }
        pending.emplace_back(child->childrenBegin(), child->childrenEnd());
    }
}
