// The string mapper: display texts by key, and texts with numbered
// placeholders ("<0name>") filled from up to ten arguments.
#pragma once
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"

namespace VXWRKTCOMMON {

class StringMapper {
public:
    typedef Common::map<Common::string, Common::string> Table;
    virtual ~StringMapper() = default;
    virtual Common::string getString(const Common::string& key) = 0;
    virtual Common::string formatString(const Common::string& key, const Common::string& a0 = Common::string(),
                                        const Common::string& a1 = Common::string(),
                                        const Common::string& a2 = Common::string(),
                                        const Common::string& a3 = Common::string(),
                                        const Common::string& a4 = Common::string(),
                                        const Common::string& a5 = Common::string(),
                                        const Common::string& a6 = Common::string(),
                                        const Common::string& a7 = Common::string(),
                                        const Common::string& a8 = Common::string(),
                                        const Common::string& a9 = Common::string()) = 0;
    virtual Table::const_iterator begin() const = 0;
    virtual Table::const_iterator end() const = 0;
};

}  // namespace VXWRKTCOMMON

// Every instance works on the one class-wide table, filled by the first
// instance and only read afterwards.
class CLIStringMapper : public VXWRKTCOMMON::StringMapper {
public:
    CLIStringMapper();
    ~CLIStringMapper() override = default;
    // The key's text (also when empty); the key itself when the table has no row.
    Common::string getString(const Common::string& key) override;
    Common::string formatString(const Common::string& key, const Common::string& a0 = Common::string(),
                                const Common::string& a1 = Common::string(),
                                const Common::string& a2 = Common::string(),
                                const Common::string& a3 = Common::string(),
                                const Common::string& a4 = Common::string(),
                                const Common::string& a5 = Common::string(),
                                const Common::string& a6 = Common::string(),
                                const Common::string& a7 = Common::string(),
                                const Common::string& a8 = Common::string(),
                                const Common::string& a9 = Common::string()) override;
    Table::const_iterator begin() const override;
    Table::const_iterator end() const override;

    static Table sm_stringTable;
};

// The decimal reader used for the digit after "<": isspace blanks, an
// optional sign, digits up to the first non-digit; 0 without digits.
int stringToInt(const Common::string& text);

// The one mapper of the process, made before main runs.
extern Common::shared_ptr<VXWRKTCOMMON::StringMapper> defaultStringMapper;

// getString of the default mapper.
Common::string getDisplayText(const Common::string& key);
