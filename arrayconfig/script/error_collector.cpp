#include "script/error_collector.h"

#include <cctype>
#include <cstdio>

#include "common/error_catalogue.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "script/replacement_file.h"
#include "texts/reason_words.h"
#include "texts/text_helpers.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace {

// Length of the prefix ATTR_VALUE_UNAVAILABLE_REASON that every reason value
// starts with; a value no longer has no words of its own.
constexpr std::size_t UNAVAILABLE_REASON_PREFIX_LENGTH = 29;

// The status the system keeps of a process's exit value.
constexpr int EXIT_STATUS_MASK = 0xFF;

// Reason value to message fragment. A constant table: every run and every
// test reads the same texts, whether or not a collector was made first.
struct UnavailableReasonText {
    const char* value;
    const char* text;
};
constexpr UnavailableReasonText UNAVAILABLE_REASON_TEXTS[] = {
    {ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO,
     ". You cannot extend or migrate logical drives on this controller because the controller does not "
     "contain a battery backed cache. Without a battery backed cache, a loss of power or other interruption "
     "during extension or migration would cause data loss. "},
    {ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ASSIGNABLE_SPARES_NOT_AVAILABLE,
     ". There are no disks available to assign as spares, or no disks of the appropriate type."},
    {ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE,
     ". There are no disks available to assign to this array."},
    {Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED,
     ". The Array Controller is not configured."},
    {ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE,
     ". The Array has one or more Logical Drives Parity Initializing."},
    {ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE,
     ". There is no space available on the array."},
    {ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING,
     ". The array is transforming."},
    {Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG,
     ". The maximum volume count for this controller has been reached."},
};

}  // namespace

const std::map<int, std::string>& standardErrorTexts()
{
    static const std::map<int, std::string> texts = [] {
        std::map<int, std::string> numbered;
        for (const ErrorCatalogue::ErrorRow& row : ErrorCatalogue::ERROR_ROWS)
            if (row.text != nullptr)
                numbered.emplace(row.number, row.text);
        return numbered;
    }();
    return texts;
}

int exitStatusForErrorCode(int code)
{
    const int status = code & EXIT_STATUS_MASK;
    return (code != 0 && status == 0) ? 1 : status;
}

CError::CError(const std::string& fileName) : m_fileName(fileName), m_codeTexts(standardErrorTexts())
{
}

CError::~CError()
{
    writeErrorFile();
}

void CError::add(bool isError, int code, const std::string& detail)
{
    const auto text = m_codeTexts.find(code);
    m_entries.push_back(Entry{isError, code, text == m_codeTexts.end() ? std::string() : text->second, detail,
                              m_context});
    if (isError) {
        m_hasErrors = true;
        m_lastErrorCode = code;
    } else {
        m_hasWarnings = true;
    }
}

void CError::appendToErrorsSince(std::size_t first, const std::string& text)
{
    for (std::size_t i = first; i < m_entries.size(); ++i)
        if (m_entries[i].isError)
            m_entries[i].detail += text;
}

void CError::addError(int code, const std::string& detail)
{
    add(true, code, detail);
}

void CError::rewordLastError(const std::string& text, const std::string& detail)
{
    if (m_entries.empty() || !m_entries.back().isError)
        return;
    m_entries.back().text = text;
    m_entries.back().detail = detail;
}

void CError::addErrorWithText(int code, const std::string& text, const std::string& detail)
{
    add(true, code, detail);
    m_entries.back().text = text;
}

void CError::addWarning(int code, const std::string& detail)
{
    add(false, code, detail);
}

void CError::addWarningAtLine(int code, int line, const std::string& detail)
{
    add(false, code, " Line = " + std::to_string(line) + detail);
}

void CError::setControllerContext(const std::string& identifier, const std::string& name)
{
    m_controllerIdentifier = identifier;
    m_controllerName = name;
    m_context = identifier.empty() ? std::string() : "\tController VXW " + name + ", " + identifier;
}

std::string CError::getUnavailableReasonText(const std::string& value)
{
    for (const UnavailableReasonText& known : UNAVAILABLE_REASON_TEXTS)
        if (value == known.value)
            return known.text;
    // A value no longer than the prefix has no words to show.
    if (value.size() <= UNAVAILABLE_REASON_PREFIX_LENGTH)
        return " ";
    // A sentence of plain words, as the map's texts are: the reader of the
    // error file is not shown the name of an attribute value.
    std::string words = unavailableReasonWords(value);
    if (words.empty())
        return " ";
    words.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(words.front())));
    return ". " + words + ".";
}

namespace {

// The line's text with each control character written as \xHH, but the line
// break and a tab after it, with which the entries indent their own lists: a
// value that carries an escape sequence or a carriage return would otherwise
// act on the terminal that shows the file, or hide the rest of the line, and
// a tab of its own would read as the one before the controller's context.
// A byte from 0x80 up that is no part of a well-formed UTF-8 character (a
// binary file read as a script, a value in another encoding) is written so
// too: raw, it leaves the file no longer text, and the reader cannot tell
// which bytes the value held. A well-formed character stays as it is, as a
// name of letters beyond ASCII must, save the controls of U+0080 to U+009F,
// which some terminals act on as they do on an escape.
std::string withControlCharactersEscaped(const std::string& text)
{
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    constexpr unsigned char LAST_CONTROL_SECOND_BYTE = 0x9F;  // U+009F is 0xC2 0x9F
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](unsigned char byte) {
        shown += "\\x";
        shown += HEX_DIGITS[byte >> 4];
        shown += HEX_DIGITS[byte & 0x0F];
    };
    char previous = '\0';
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = characterLengthAt(text, at);
            const bool control = length == 2 && byte == 0xC2 &&
                                 static_cast<unsigned char>(text[at + 1]) <= LAST_CONTROL_SECOND_BYTE;
            for (std::size_t n = 0; n < length; ++n) {
                if (length == 1 || control)
                    escape(static_cast<unsigned char>(text[at + n]));
                else
                    shown += text[at + n];
            }
            previous = text[at + length - 1];
            at += length;
            continue;
        }
        const bool listIndent = c == '\t' && previous == '\n';
        if ((byte < 0x20 && c != '\n' && !listIndent) || byte == 0x7F)
            escape(byte);
        else
            shown += c;
        previous = c;
        ++at;
    }
    return shown;
}

// The context's own tab, its first character, separates it from the detail.
std::string contextShown(const std::string& context)
{
    if (context.empty() || context.front() != '\t')
        return withControlCharactersEscaped(context);
    return '\t' + withControlCharactersEscaped(context.substr(1));
}

}  // namespace

std::string CError::formatEntry(const Entry& entry)
{
    return std::string(entry.isError ? "ERROR" : "Warning") + ": (" + std::to_string(entry.code) + ") " +
           withControlCharactersEscaped(entry.text + entry.detail) + contextShown(entry.context) + "\n";
}

void CError::discard()
{
    m_entries.clear();
    m_hasErrors = false;
    m_hasWarnings = false;
    m_lastErrorCode = 0;
}

void CError::takeErrorsFrom(CError& other)
{
    for (const Entry& entry : other.m_entries)
        if (entry.isError) {
            m_entries.push_back(entry);
            m_hasErrors = true;
            m_lastErrorCode = entry.code;
        }
    other.m_entries.clear();
    other.m_hasErrors = false;
    other.m_hasWarnings = false;
    other.m_lastErrorCode = 0;
}

void CError::writeErrorFile() const
{
    if (!m_hasErrors && !m_hasWarnings)
        return;
    if (m_keepOutOfFile) {
        for (const Entry& entry : m_entries)
            std::fputs(formatEntry(entry).c_str(), stderr);
        return;
    }
    ReplacementFile file(m_fileName);
    if (file.open()) {
        for (const Entry& entry : m_entries)
            std::fputs(formatEntry(entry).c_str(), file.stream());
        if (file.commit())
            return;
    }
    // Whoever reads standard error must learn why the entries are there and not in
    // the file that was named (a missing folder, a full device), or a script run
    // that looks for the file takes its absence for a clean run.
    const auto reason = m_codeTexts.find(ErrorCatalogue::ERROR_ERROR_FILE_OPEN);
    const Entry failure{true, ErrorCatalogue::ERROR_ERROR_FILE_OPEN,
                        reason == m_codeTexts.end() ? std::string() : reason->second,
                        ", File: " + m_fileName + ": " + file.failureReason(), std::string()};
    std::fputs(formatEntry(failure).c_str(), stderr);
    for (const Entry& entry : m_entries)
        std::fputs(formatEntry(entry).c_str(), stderr);
}
