#include "frontend/script_reader.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "common/streams.h"
#include "common/string.h"
#include "common/string_utils.h"
#include "frontend/capture_text.h"
#include "frontend/error_collector.h"

namespace {

constexpr int FAILURE_OPENING_INPUT_FILE = 2867;

// An INI line longer than this buffer holds (its last byte is the terminating NUL) ends
// the reading with an error rather than being split into two lines.
constexpr std::streamsize LINE_BUFFER_SIZE = 10000;

const char* const XML_EXTENSION = ".XML";
constexpr size_t XML_EXTENSION_LENGTH = 4;

const char* const DOCUMENT_ELEMENT = "Config.document";
const char* const ID_ATTRIBUTE = "ID";
// The capture groups an initiator's lines in an element of this name; it carries no
// setting of its own.
const char* const INITIATOR_CONTAINER = "INITIATOR";

std::string toStdString(const Common::string& text)
{
    return std::string(text.c_str(), text.length());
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

}  // namespace

InputFileReader::InputFileReader(const std::string& path, bool resetRequested, CError& errors)
    : m_commandTable(), m_errors(&errors), m_resetRequested(resetRequested), m_readOk(false)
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

bool InputFileReader::readIniFile(const std::string& path)
{
    std::ifstream in;
    if (!isDirectory(path))
        in.open(path);
    if (!in.is_open())
        in.setstate(std::ios::failbit);

    int lineCount = 0;
    bool failed = false;
    std::vector<char> buffer(LINE_BUFFER_SIZE);
    while (in.getline(buffer.data(), LINE_BUFFER_SIZE)) {
        ++lineCount;
        const std::string line(buffer.data());
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string key = upperCaseAscii(StringUtils::trim(line.substr(0, equals)));
        const std::string rawValue = StringUtils::trim(line.substr(equals + 1));
        std::string value = upperCaseAscii(rawValue);
        if (!m_commandTable.addLine(key, value, rawValue, lineCount, *m_errors))
            failed = true;
    }
    // The end of the file is the normal way out, also after a last line without a line
    // feed; anything else (no file, a read error, an overlong line) stops the script.
    if ((in.fail() || in.bad()) && !in.eof()) {
        m_errors->addError(FAILURE_OPENING_INPUT_FILE, lineCountDetail(lineCount));
        failed = true;
    }
    return !failed;
}

bool InputFileReader::readXmlFile(const std::string& path)
{
    Common::InputStreamFromFile stream(path.c_str());
    // A script that cannot be read must not pass as an empty one: applying nothing and
    // reporting success would hide that the user's configuration was never applied.
    if (!stream.isOpen() || isDirectory(path)) {
        m_errors->addError(FAILURE_OPENING_INPUT_FILE, lineCountDetail(0));
        return false;
    }

    // Whole, then without line ends: the same text as the file's lines joined with
    // nothing between them, every carriage return dropped. Reading in one piece cannot
    // spin on a stream that fails without reaching its end.
    Common::string whole;
    stream >> Common::InputStream::readBuffer;
    stream >> whole;
    std::string joined;
    joined.reserve(whole.length());
    for (size_t i = 0; i < whole.length(); ++i) {
        const char c = whole[i];
        if (c != '\n' && c != '\r')
            joined.push_back(c);
    }

    Common::shared_ptr<Common::XmlElement> root(new Common::XmlElement(Common::string("null")));
    Common::parseXml(Common::string(joined.data(), joined.size()), root);

    // With the declaration in front the document element is the declaration's child;
    // without it the parser hands back the document element itself.
    Common::shared_ptr<Common::XmlElement> document;
    if (root->getName() == DOCUMENT_ELEMENT)
        document = root;
    else if (root->hasChild(Common::string(DOCUMENT_ELEMENT)))
        document = root->getChild(Common::string(DOCUMENT_ELEMENT));
    else {
        // An unreadable document, or one without the script element, is no script: an
        // error, not an empty script that applies nothing and succeeds.
        m_errors->addError(FAILURE_OPENING_INPUT_FILE,
                           ". The file is not an XML script: no Config.document element could be read");
        return false;
    }

    bool failed = false;
    addXmlElements(document, 0, failed);
    return !failed;
}

void InputFileReader::addXmlElements(Common::shared_ptr<Common::XmlElement> element, int line, bool& failed)
{
    for (Common::XmlElement::Children::iterator it = element->childrenBegin(); it != element->childrenEnd(); ++it) {
        Common::shared_ptr<Common::XmlElement> child = *it;
        const std::string key = upperCaseAscii(StringUtils::trim(toStdString(child->getName())));
        if (key != INITIATOR_CONTAINER) {
            // The XML tree keeps entities as written; a capture writes "&", "<" and
            // the quotes of its values as entities, and they must read back as the
            // characters they stand for.
            const std::string rawValue =
                CaptureText::decodeXmlEntities(StringUtils::trim(toStdString(child->getText())));
            const std::string id =
                CaptureText::decodeXmlEntities(toStdString(child->getAttribute(Common::string(ID_ATTRIBUTE))));
            std::string value = id.empty() ? upperCaseAscii(rawValue) : id;
            if (!m_commandTable.addLine(key, value, rawValue, line, *m_errors))
                failed = true;
        }
        addXmlElements(child, line, failed);
    }
}
