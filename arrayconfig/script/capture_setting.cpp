/*
 * Puts every captured setting to the script grammar and writes it live when a script would take
 * it, or as a comment when not, so the INI and XML forms of a capture share one verdict.
 */
#include "script/capture_setting.h"

#include "script/capture_text.h"
#include "script/script_commands.h"

namespace CaptureSetting {

bool accepted(const std::string& key, const std::string& value)
{
    // The grammar is constant; one table answers for the whole run.
    static const ScriptCommandTable grammar;
    return grammar.acceptsValue(key, value);
}

void writeIni(std::FILE* file, const char* key, const std::string& value)
{
    // The raw value is judged and the cleaned one printed; both formats take the same two
    // arguments.
    std::fprintf(file, accepted(key, value) ? "%s= %s\n" : "; %s= %s\n", key, CaptureText::iniValue(value).c_str());
}

void writeXml(std::FILE* file, const char* indent, const char* element, const std::string& value)
{
    if (accepted(element, value))
        std::fprintf(file, "%s<%s>%s</%s>\n", indent, element, CaptureText::xmlText(value).c_str(), element);
    else
        std::fprintf(file, "%s<!-- %s %s -->\n", indent, element, CaptureText::xmlComment(value).c_str());
}

}  // namespace CaptureSetting
