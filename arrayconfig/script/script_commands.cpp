#include "script/script_commands.h"

#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "script/error_collector.h"

namespace {

// Width to which printLine pads a kind's display name.
constexpr int PRINT_NAME_WIDTH = 30;

const char* const SECTION_SEPARATOR = "\n------ Controller -----------------------------------------------";

// Digits only, checked by the caller. Leading zeros are dropped before the value is
// taken, so a text of any length is compared without overflow.
bool digitsAtMost(const std::string& digits, unsigned limit)
{
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return true;
    unsigned long value = 0;
    for (size_t i = first; i < digits.size(); ++i) {
        value = value * 10 + static_cast<unsigned long>(digits[i] - '0');
        if (value > limit)
            return false;
    }
    return true;
}

std::string lineDetail(int lineNumber, const std::string& key, const std::string& value)
{
    return ", line " + std::to_string(lineNumber) + ": \"" + key + "= " + value + "\"";
}

}  // namespace

std::string ScriptCommand::toString() const
{
    return std::string(kind.toString()) + " = " + rawValue;
}

std::string ScriptCommand::writtenText() const
{
    return (rawKey.empty() ? std::string(keyword) : rawKey) + "= " + rawValue;
}

void ScriptCommand::printLine(std::FILE* out) const
{
    std::fprintf(out, "%-*s", PRINT_NAME_WIDTH, kind.toString());
    std::fprintf(out, "\"%s\"\n", value.c_str());
}

ScriptCommandTable::ScriptCommandTable()
{
    const ScriptGrammarRow* rows = scriptGrammarRows();
    for (size_t i = 0; i < scriptGrammarRowCount(); ++i) {
        const ScriptGrammarRow& row = rows[i];
        if (row.pairs != nullptr)
            valueSets.push_back(ScriptValueSet::fromPairs(row.pairs));
        else
            valueSets.push_back(ScriptValueSet::fromWords(row.words));

        ScriptCommand definition;
        definition.kind = row.kind;
        definition.scope = row.scope;
        definition.value = row.keyword;
        definition.form = row.form;
        definition.valueSet = &valueSets.back();
        definition.errorCode = row.errorCode;
        keywords.push_back(definition);
    }
}

size_t ScriptCommandTable::findKeyword(const std::string& key) const
{
    const std::string upper = upperCaseAscii(key);
    for (size_t i = 0; i < keywords.size(); ++i) {
        if (keywords[i].value == upper)
            return i;
    }
    return NO_KEYWORD;
}

bool ScriptCommandTable::valueAccepted(const ScriptCommand& definition, std::string& value)
{
    bool ok = true;
    switch (definition.form) {
    case FORM_LISTED:
        ok = definition.valueSet->normalise(value);
        break;
    case FORM_NUMBER:
        ok = StringUtils::isNumber(value) ||
             (definition.kind == CommandType::LOGICAL_DRIVE && value == NEXT_WORD);
        break;
    case FORM_TEXT:
    case FORM_RAW_TEXT:
        break;
    }
    if (ok && definition.kind == CommandType::SURFACE_SCAN_DELAY)
        ok = digitsAtMost(value, MAX_SURFACE_SCAN_DELAY);
    return ok;
}

bool ScriptCommandTable::acceptsValue(const std::string& key, const std::string& value) const
{
    const size_t index = findKeyword(StringUtils::trim(key));
    if (index == NO_KEYWORD)
        return false;
    // The reader trims and upper-cases a value before it is checked.
    std::string checked = upperCaseAscii(StringUtils::trim(value));
    return valueAccepted(keywords[index], checked);
}

bool ScriptCommandTable::addLine(const std::string& key, std::string& value, const std::string& rawValue,
                                 int lineNumber, CError& errors, const std::string& rawKey)
{
    const size_t index = findKeyword(key);
    if (index == NO_KEYWORD) {
        const std::string trimmed = StringUtils::trim(key);
        if (!trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '/')) {
            const size_t text = trimmed.find_first_not_of(";/");
            addComment(text == std::string::npos ? std::string() : trimmed.substr(text), value);
            return true;
        }
        m_openSize = nullptr;
        if (trimmed.empty())
            return true;
        errors.addError(ErrorCatalogue::ERROR_INVALID_COMMAND, lineDetail(lineNumber, key, value));
        return false;
    }
    m_openSize = nullptr;

    const ScriptCommand* definition = &keywords[index];
    if (!valueAccepted(*definition, value)) {
        errors.addError(definition->errorCode, lineDetail(lineNumber, key, value));
        return false;
    }

    ScriptCommand command;
    command.kind = definition->kind;
    command.scope = definition->scope;
    command.value = definition->form == FORM_RAW_TEXT ? rawValue : value;
    command.rawValue = rawValue;
    command.form = definition->form;
    command.valueSet = definition->valueSet;
    command.errorCode = definition->errorCode;
    command.lineNumber = lineNumber;
    // Definitions are installed in row order, so the row holds the keyword's constant text.
    command.keyword = scriptGrammarRows()[index].keyword;
    command.rawKey = rawKey;

    if (definition->scope == SCOPE_GLOBAL) {
        if (definition->kind == CommandType::ACTION)
            action = value;
        else if (definition->kind == CommandType::METHOD)
            method = value;
        globalCommands.push_back(command);
        return true;
    }

    if (sections.empty() || definition->kind == CommandType::CONTROLLER)
        sections.emplace_back();
    commands.push_back(command);
    sections.back().push_back(&commands.back());
    if (command.kind == CommandType::SIZE)
        m_openSize = &commands.back();
    return true;
}

void ScriptCommandTable::addComment(const std::string& key, const std::string& value)
{
    ScriptCommand* size = m_openSize;
    m_openSize = nullptr;
    const std::string blocks = StringUtils::trim(value);
    if (size != nullptr && upperCaseAscii(StringUtils::trim(key)) == "SIZEBLOCKS" && StringUtils::isNumber(blocks))
        size->capturedBlocks = blocks;
}

unsigned ScriptCommandTable::getSectionCount() const
{
    return static_cast<unsigned>(sections.size());
}

ScriptSection* ScriptCommandTable::getSection(unsigned index)
{
    if (index >= sections.size())
        return nullptr;
    return &sections[index];
}

std::string ScriptCommandTable::getControllerText(unsigned index) const
{
    if (index >= sections.size())
        return std::string();
    for (const ScriptCommand* command : sections[index]) {
        if (command->kind == CommandType::CONTROLLER)
            return command->value;
    }
    return std::string();
}

void ScriptCommandTable::dump(std::FILE* out) const
{
    std::fprintf(out, "--- Command:: ----\n");
    std::fprintf(out, "Action = %s\n", action.c_str());
    std::fprintf(out, "Method = %s\n", method.c_str());
    std::fprintf(out, "Controllers defined in input file=%d\n", static_cast<int>(sections.size()));
    std::fprintf(out, "%s\n", SECTION_SEPARATOR);
    for (const ScriptSection& section : sections) {
        for (const ScriptCommand* command : section)
            command->printLine(out);
        std::fprintf(out, "%s\n", SECTION_SEPARATOR);
    }
}
