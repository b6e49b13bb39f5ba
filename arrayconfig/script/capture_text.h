// Capture values made safe for the line or element they are written into. The
// values come from the controllers and storage systems, and some of them (labels,
// box and connection names) can be set by any host that shares the storage: written
// as they are, a line feed in one would start a new script line, which applying the
// capture would then run, and a "<" or "&" would leave the XML form unreadable.
#pragma once

#include <string>

namespace CaptureText {

// Every control character replaced by REPLACEMENT, so the value stays on its line.
std::string iniValue(const std::string& value);
// As iniValue, then the five XML special characters written as entities; fit for
// element text and quoted attribute values.
std::string xmlText(const std::string& value);
// As iniValue, and no "--" left: a comment may not hold one, and "-->" would end it.
std::string xmlComment(const std::string& value);
// The entities xmlText writes turned back into their characters; any other "&"
// sequence stays as it is.
std::string decodeXmlEntities(const std::string& text);

// What a control character in a captured value becomes.
constexpr char REPLACEMENT = '?';

}  // namespace CaptureText
