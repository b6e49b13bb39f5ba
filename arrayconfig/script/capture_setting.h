// Setting lines of a capture, checked against the script grammar. A capture is
// read back as a script; a value the grammar rejects (a level or size the reads
// could not fill in, a path the script cannot name) would make the whole capture
// fail when applied. Such a value is kept for the reader as a comment instead.
#pragma once

#include <cstdio>
#include <string>

namespace CaptureSetting {

// True when a script accepts "key= value".
bool accepted(const std::string& key, const std::string& value);

// "key= value" on a line of its own, or "; key= value" when a script would reject
// it. The value is made safe for an INI line.
void writeIni(std::FILE* file, const char* key, const std::string& value);

// indent + "<element>value</element>", or indent + "<!-- element value -->" when a
// script would reject the value; the element name is the script keyword. The value
// is made safe for XML.
void writeXml(std::FILE* file, const char* indent, const char* element, const std::string& value);

}  // namespace CaptureSetting
