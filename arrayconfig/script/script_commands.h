// ScriptCommandTable: one input script in memory. It holds the grammar, the script's
// two global settings (Action and Method) and one section per controller, each the
// commands written for that controller in script order. Lines come in one at a time
// from the script reader; rejected lines become numbered errors of the run's collector.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "script/script_grammar.h"

class CError;

// One record serves as a keyword definition (one per grammar row) and as a parsed
// command (one per accepted line of scope 2 to 5).
class ScriptCommand {
public:
    CommandType kind;
    int scope = 0;
    // Definition: the keyword. Command: the value as stored (the word or attribute value
    // for form listed, the raw value for raw text, the value as passed otherwise).
    std::string value;
    // Command only: the line's value trimmed, in the case in which it was written.
    std::string rawValue;
    ScriptValueForm form = FORM_TEXT;
    // Owned by the table; shared by the definition and every command made from it.
    const ScriptValueSet* valueSet = nullptr;
    int errorCode = 0;
    int lineNumber = 0;
    // Command only: the defining keyword as the grammar spells it.
    const char* keyword = "";
    // Command only: the key trimmed, in the case in which it was written.
    std::string rawKey;
    // SIZE command only: the digits of the capture's own SizeBlocks comment
    // written right after it (before any other setting); empty without one.
    // The megabytes of a capture are rounded down, the comment holds the
    // drive's exact block count.
    std::string capturedBlocks;

    // The kind's display name, " = ", the value as written.
    std::string toString() const;
    // The line in the user's words: the key and the value as written, joined as a
    // capture writes them ("LogicalDrive= 1"). Messages show this rather than
    // the grammar's names or the attribute value the word stands for.
    std::string writtenText() const;
    // The kind's display name padded to 30 characters, then the stored value quoted.
    void printLine(std::FILE* out = stdout) const;
};

// The commands of one controller section, in script order. The table owns them.
using ScriptSection = std::vector<ScriptCommand*>;

class ScriptCommandTable {
public:
    ScriptCommandTable();
    ScriptCommandTable(const ScriptCommandTable&) = delete;
    ScriptCommandTable& operator=(const ScriptCommandTable&) = delete;

    // key and value trimmed and upper-cased by the reader, rawValue and rawKey trimmed in
    // the case they were written (rawKey empty: the grammar's spelling). value may be
    // rewritten in place (form listed). True when the line was accepted or is a comment;
    // false when it was rejected and an error was added.
    bool addLine(const std::string& key, std::string& value, const std::string& rawValue, int lineNumber,
                 CError& errors, const std::string& rawKey = std::string());
    // A comment of the form "SizeBlocks= N" (key and value as the comment
    // holds them, the comment marks dropped): N is kept with the SIZE command
    // added last when no other line came between. Any other comment is
    // ignored. The INI form passes its comment lines through addLine, which
    // calls this; the XML reader calls it for the comment after a Size element.
    void addComment(const std::string& key, const std::string& value);

    // True when addLine would accept key= value as a setting; adds nothing and
    // reports nothing. The capture asks before it writes a setting line.
    bool acceptsValue(const std::string& key, const std::string& value) const;

    unsigned getSectionCount() const;
    // Null when index is not below the count.
    ScriptSection* getSection(unsigned index);
    // The value of the section's first CONTROLLER command; empty when it has none. The
    // index must be below the count.
    std::string getControllerText(unsigned index) const;

    // Writes the whole table (a diagnostic listing).
    void dump(std::FILE* out = stdout) const;

    const std::deque<ScriptCommand>& getKeywords() const { return keywords; }
    // The script's accepted Action= and Method= lines, in script order.
    const std::vector<ScriptCommand>& getGlobalCommands() const { return globalCommands; }

    // Empty until a valid ACTION or METHOD line is added; the last valid line
    // holds it here, and the check of repeated settings refuses a second one.
    std::string action;
    std::string method;
    // Whether the script was read from XML: an entry that tells the user
    // which lines to write again names them as elements there.
    bool xml = false;

private:
    static constexpr size_t NO_KEYWORD = static_cast<size_t>(-1);
    // The index of the definition whose keyword equals the upper-cased key.
    size_t findKeyword(const std::string& key) const;
    // The value check of addLine; value (upper-cased) may be rewritten (form listed).
    static bool valueAccepted(const ScriptCommand& definition, std::string& value);

    // Deques, because handed-out pointers must survive later additions.
    std::deque<ScriptValueSet> valueSets;
    std::deque<ScriptCommand> keywords;
    std::deque<ScriptCommand> commands;
    std::deque<ScriptSection> sections;
    std::vector<ScriptCommand> globalCommands;
    // The SIZE command just added, until the next line: the one a
    // SizeBlocks comment belongs to.
    ScriptCommand* m_openSize = nullptr;
};
