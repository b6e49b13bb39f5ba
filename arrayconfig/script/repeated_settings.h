// The check that a script gives each setting of an array or logical drive once.
// Those consumers keep one value of each kind, the later line replacing the
// earlier, so a second Drive=, RAID= or Size= line would silently win over the
// first: an array of two drives where four were listed. Controller settings are
// applied line by line in their fixed order, each line sent, so they may repeat.
#pragma once

class CError;
class ScriptCommandTable;

// Adds error 3029 naming both lines for every setting given a second time for
// the same array or logical drive; true when there is none. The lines that open
// a new one (Controller=, Array=, LogicalDrive= and their caching forms) repeat.
bool checkRepeatedSettings(ScriptCommandTable& table, CError& errors);
