// The check that a script gives each of its settings once. Every consumer keeps
// one value of each kind, the later line replacing the earlier or the first
// taken and the rest passed over, so a second line would silently win or
// vanish: an array of two drives where four were listed, or a Method= Auto
// after Method= Custom that turns a restore into an auto-configuration.
#pragma once

class CError;
class ScriptCommandTable;

// Adds error 3029 naming both lines for every setting given a second time for
// the same script (Action=, Method=), controller, array, logical drive or host;
// true when there is none. The lines that open a new one (Controller=, Array=,
// LogicalDrive=, HBA_WW_ID= and the caching forms) repeat.
bool checkRepeatedSettings(ScriptCommandTable& table, CError& errors);
