#include "texts/string_mapper.h"

#include <cctype>
#include <cstdio>

#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "texts/display_text_rows.h"

// Defined before defaultStringMapper in this unit, so the table exists before
// the first mapper fills it and outlives the mapper at exit.
CLIStringMapper::Table CLIStringMapper::sm_stringTable;

namespace {

// The cache-algorithm read publishes the one-line value without its inner
// underscore, while the table key has it. Looking the published spelling up
// under the table's key lets the capture show the text instead of the raw
// constant; the table keeps exactly one row for it.
const struct {
    const char* published;
    const char* tableKey;
} KEY_ALIASES[] = {
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_ONELINE,
     Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_ALGORITHM_ONE_LINE},
};

void storeRows(const Texts::DisplayTextRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        CLIStringMapper::sm_stringTable[Common::string(rows[i].key)] = Common::string(rows[i].text);
    }
}

}  // namespace

CLIStringMapper::CLIStringMapper()
{
    if (!sm_stringTable.empty()) {
        return;
    }
    storeRows(Texts::messageTextRows, Texts::messageTextRowsCount);
    storeRows(Texts::attributeNameTextRows, Texts::attributeNameTextRowsCount);
    storeRows(Texts::statusValueTextRows, Texts::statusValueTextRowsCount);
    storeRows(Texts::settingValueTextRows, Texts::settingValueTextRowsCount);
}

Common::string CLIStringMapper::getString(const Common::string& key)
{
    Table::const_iterator row = sm_stringTable.find(key);
    if (row != sm_stringTable.end()) {
        return row->second;
    }
    for (const auto& alias : KEY_ALIASES) {
        if (key == alias.published) {
            row = sm_stringTable.find(Common::string(alias.tableKey));
            if (row != sm_stringTable.end()) {
                return row->second;
            }
        }
    }
    return key;
}

// One pass from left to right: an inserted argument is never scanned again,
// so an argument that itself holds "<digit...>" (a controller or box name
// taken from the device) is copied as it is and cannot make the fill loop.
Common::string CLIStringMapper::formatString(const Common::string& key, const Common::string& a0,
                                             const Common::string& a1, const Common::string& a2,
                                             const Common::string& a3, const Common::string& a4,
                                             const Common::string& a5, const Common::string& a6,
                                             const Common::string& a7, const Common::string& a8,
                                             const Common::string& a9)
{
    const Common::string* arguments[] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    const Common::string text = getString(key);
    Common::string result;
    size_t copied = 0;
    size_t pos = text.find('<');
    while (pos != Common::string::npos) {
        const Common::string next = pos + 1 < text.length() ? Common::string(text[pos + 1]) : Common::string();
        const int n = stringToInt(next);
        char printed[16];
        std::snprintf(printed, sizeof(printed), "%d", n);
        const size_t close = text.find('>', pos);
        if (next == printed && close != Common::string::npos) {
            result += Common::string(text, copied, pos - copied);
            result += *arguments[n];
            copied = close + 1;
            pos = text.find('<', copied);
        } else {
            pos = text.find('<', pos + 1);
        }
    }
    result += Common::string(text, copied, Common::string::npos);
    return result;
}

CLIStringMapper::Table::const_iterator CLIStringMapper::begin() const
{
    return sm_stringTable.begin();
}

CLIStringMapper::Table::const_iterator CLIStringMapper::end() const
{
    return sm_stringTable.end();
}

int stringToInt(const Common::string& text)
{
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Unsigned arithmetic wraps instead of overflowing: the reader has no
    // overflow check, and its one caller reads a single character.
    unsigned value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<unsigned>(*p - '0');
        ++p;
    }
    return static_cast<int>(negative ? 0u - value : value);
}

Common::shared_ptr<VXWRKTCOMMON::StringMapper> defaultStringMapper(new CLIStringMapper());

Common::string getDisplayText(const Common::string& key)
{
    return defaultStringMapper->getString(key);
}
