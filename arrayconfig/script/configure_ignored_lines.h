// The check that a Configure script holds no line its actioneer passes over.
// A creation run makes arrays and logical drives and joins, renumbers and
// serves no existing one: a Join= or Renumber= there, or a CachedLogicalDrive=
// under a plain LogicalDrive=, would be dropped without a word and the user
// left believing it was done.
#pragma once

#include <string>
#include <vector>

class CError;
class ScriptCommand;
class ScriptCommandTable;

// For a script of Action= Configure and Method= Custom, adds error 3029 for
// every such line; true when there is none, and for every other script.
bool checkLinesConfigureIgnores(ScriptCommandTable& table, CError& errors);

// The lines an auto-configuration does not look at: the Array=,
// CachingArray=, LogicalDrive= and CachingLogicalDrive= lines that open the
// script's arrays and logical drives, in script order.
std::vector<const ScriptCommand*> linesAutoConfigureIgnores(ScriptCommandTable& table);
// Those lines as a message names them: each one's line number and text.
std::string ignoredLinesText(const std::vector<const ScriptCommand*>& lines);
