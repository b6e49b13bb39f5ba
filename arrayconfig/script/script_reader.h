// InputFileReader: reads the script named with "-i" into a ScriptCommandTable, one line
// at a time. It owns the lexical side: INI or XML form (chosen by the ".XML" ending),
// splitting a line into key and value, trimming, upper-casing, line numbers, mapping XML
// elements to lines, and reporting a script that cannot be read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/pointers.h"
#include "common/xml.h"
#include "script/script_commands.h"

class CError;

class InputFileReader {
public:
    // Reads the whole file; every problem goes to errors and to m_readOk.
    InputFileReader(const std::string& path, CError& errors);
    virtual ~InputFileReader() = default;
    InputFileReader(const InputFileReader&) = delete;
    InputFileReader& operator=(const InputFileReader&) = delete;

    // The table itself; the actioneer that takes it must not outlive the reader.
    ScriptCommandTable& getCommandTable() { return m_commandTable; }

    bool isActionConfigure() const;
    bool isMethodCustom() const;

    // True when the name ends in ".XML" in any letter case and has at least five
    // characters.
    static bool isXmlFileName(const std::string& path);

    bool readIniFile(const std::string& path);
    bool readXmlFile(const std::string& path);
    // Adds a line for every descendant of element, depth first, each with the line its
    // start tag is on; lineStarts holds where each line after the first began in the
    // text the tree was parsed from. failed is set when a line is rejected. text is
    // the text the tree was parsed from: the comment a capture writes after a
    // Size element is read from it.
    void addXmlElements(Common::shared_ptr<Common::XmlElement> element, const std::vector<size_t>& lineStarts,
                        bool& failed, const std::string& text = std::string());

private:
    ScriptCommandTable m_commandTable;
    CError* m_errors;

public:
    // True when the script was read and every line was accepted.
    bool m_readOk;
};
