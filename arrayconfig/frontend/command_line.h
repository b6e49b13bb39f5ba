// The program's command line: the settings of one run and the two process-wide
// switches.
#pragma once

#include <string>

#include "script/run_switches.h"

class CError;

inline constexpr const char* DEFAULT_ERROR_FILE_NAME = "error.ini";
inline constexpr const char* DEFAULT_INPUT_FILE_NAME = "zrqinput.ini";
inline constexpr const char* DEFAULT_CAPTURE_FILE_NAME = "zrqoutput.ini";

struct CommandLineSettings {
    std::string inputFileName;
    std::string captureFileName;
    std::string errorFileName = DEFAULT_ERROR_FILE_NAME;
    bool capture = false;  // capture run ("-c"); an input run ("-i") otherwise
    bool reset = false;
    bool internalOnly = false;
    bool externalOnly = false;
};

enum class CommandLineCheck {
    VALID,
    SHOW_USAGE,          // incomplete, contradictory or unknown options
    INPUT_FILE_MISSING,  // error 2867 has been added
    ERROR_FILE_REFUSED,  // error 2868 has been added: the error file is the script or the capture
};

// Reads and checks the arguments after the program name into settings, without
// printing anything; may set DOTIMER and OFFLINE. An input file that does not open
// for reading is reported into startupErrors, and so is an error file that is the
// input script or the capture file under any name (the error file would replace
// it); then the start-up collector too keeps out of a file that is one of them.
CommandLineCheck checkCommandLine(int argc, const char* const* argv, CommandLineSettings& settings,
                                  CError& startupErrors);

// checkCommandLine, printing the usage (and waiting for one character) when the
// command line is refused for its form. True when the run may go on.
bool parseCommandLine(int argc, const char* const* argv, CommandLineSettings& settings, CError& startupErrors);

// The seven usage lines on standard output, then one character read from standard
// input.
void printUsage();

// The actioneer an input script asks for.
enum class ActioneerChoice { CONFIGURE, AUTO_CONFIGURE, RECONFIGURE, NONE };

// From the script's Action ("CONFIGURE" or not) and Method ("CUSTOM" or not) and
// "-reset": NONE, with error 2817 or 2818 added, for a combination that is refused.
// missingSettings (from missingSettingsNote) follows the refusal's fixed detail.
ActioneerChoice chooseActioneer(bool actionConfigure, bool methodCustom, bool reset, CError& errors,
                                const std::string& missingSettings = "");

// What the refusals of chooseActioneer add when the script left out Action= or
// Method= (a Reconfigure or an Auto the user never wrote); empty when it gives
// both. A script with no setting at all is refused before the choice.
std::string missingSettingsNote(bool actionGiven, bool methodGiven);
