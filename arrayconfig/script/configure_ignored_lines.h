// The check that a Configure script holds no line its actioneer passes over.
// A creation run makes arrays and logical drives and joins, renumbers and
// serves no existing one: a Join= or Renumber= there, or a CachedLogicalDrive=
// under a plain LogicalDrive=, would be dropped without a word and the user
// left believing it was done.
#pragma once

class CError;
class ScriptCommandTable;

// For a script of Action= Configure and Method= Custom, adds error 3029 for
// every such line; true when there is none, and for every other script.
bool checkLinesConfigureIgnores(ScriptCommandTable& table, CError& errors);
