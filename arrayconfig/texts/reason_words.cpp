#include "texts/reason_words.h"

#include <algorithm>
#include <cctype>

#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "texts/string_mapper.h"

namespace {

// Where the prefix of a reason value ends (ATTR_VALUE_UNAVAILABLE_REASON_,
// ATTR_VALUE_OPERATION_FAILURE_REASON_); the rest names the reason.
const std::string REASON_MARK = "_REASON_";

// Reasons whose display text is too terse to stand alone in a message.
struct ReasonWords {
    const char* value;
    const char* words;
};
const ReasonWords REASON_WORDS[] = {
    {Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS,
     "in use by the Operating System"},
    {Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NEEDS_FAULT_TOLERANT_LOGICAL_DRIVE,
     "the array needs a fault tolerant logical drive"},
    {Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE,
     "not applicable to this device"},
    {Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN, "unknown reason"},
};

bool isAbbreviation(const std::string& word)
{
    std::size_t letters = 0;
    for (char c : word) {
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
        if (std::isupper(static_cast<unsigned char>(c)))
            ++letters;
    }
    return letters > 1;
}

// Each word in lower case but the abbreviations, which keep their capitals.
std::string plainWords(const std::string& text)
{
    std::string words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string word = text.substr(start, end - start);
        if (!isAbbreviation(word))
            for (char& c : word)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words += (words.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return words;
}

}  // namespace

std::string unavailableReasonWords(const std::string& value)
{
    if (value.empty())
        return std::string();
    for (const ReasonWords& known : REASON_WORDS)
        if (value == known.value)
            return known.words;
    const Common::string display = getDisplayText(Common::string(value.c_str()));
    if (!display.empty() && display != Common::string(value.c_str()))
        return plainWords(std::string(display.c_str(), display.length()));
    // The words after the reason prefix (of an unavailable or a failure reason).
    const std::size_t prefixEnd = value.find(REASON_MARK);
    std::string name = prefixEnd == std::string::npos ? value : value.substr(prefixEnd + REASON_MARK.size());
    for (char& c : name)
        c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

const char* senseKeyWords(unsigned senseKey)
{
    // The sixteen keys of fixed-format sense data.
    static const char* const KEYS[] = {
        "no sense",        "recovered error", "not ready",       "medium error",
        "hardware error",  "illegal request", "unit attention",  "data protect",
        "blank check",     "vendor specific", "copy aborted",    "aborted command",
        "obsolete",        "volume overflow", "miscompare",      "completed",
    };
    return KEYS[senseKey & 0x0F];
}
