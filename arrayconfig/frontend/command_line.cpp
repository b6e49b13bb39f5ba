#include "frontend/command_line.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/error_catalogue.h"
#include "script/error_collector.h"

namespace {

using namespace ErrorCatalogue;

const char* const USAGE_LINES[] = {
    "usage: ( [-c filename] | [ -i filename] ) [-e filename ] [-internal | -external] [ -reset ]",
    "\t-c \tCaptures configuration to filename. Default output file is zrqoutput.ini",
    "\t-i \tCreates configuration from filename. Default input file is zrqinput.ini",
    "\t-e \tSets the error filename. Default error file is error.ini",
    "\t-internal \tRestricts operations to internal controllers",
    "\t-external \tRestricts operations to external controllers",
    "\t-reset \tResets the controller configuration before applying a new one. Used with -i option",
};

bool isOption(const char* argument, const char* option)
{
    return ::strcasecmp(argument, option) == 0;
}

// The file name that follows the option at index, or fallback when there is none;
// index is moved past a name that was taken.
std::string takeFileName(int argc, const char* const* argv, int& index, const char* fallback)
{
    const int next = index + 1;
    if (next < argc && argv[next][0] != '\0' && argv[next][0] != '-') {
        index = next;
        return argv[next];
    }
    return fallback;
}

bool inputFileOpens(const std::string& name)
{
    // A folder opens for reading too, but holds no script to read.
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return false;
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// The folder part of a name ("." for a bare name) and its last part.
std::pair<std::string, std::string> folderAndLeaf(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return {".", name};
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

// Whether a file written under the name written would take the place of the
// file kept: both lead to one regular file (links, "./s.ini" and hard links
// included: the same device and inode), or neither exists yet and both are the
// same last part in the same folder. A device, FIFO or descriptor is written
// into, not replaced, so two names for one terminal lose nothing.
bool replacesFile(const std::string& written, const std::string& kept)
{
    struct stat writtenStatus {};
    struct stat keptStatus {};
    const bool writtenExists = ::stat(written.c_str(), &writtenStatus) == 0;
    const bool keptExists = ::stat(kept.c_str(), &keptStatus) == 0;
    if (writtenExists || keptExists)
        return writtenExists && keptExists && S_ISREG(keptStatus.st_mode) &&
               writtenStatus.st_dev == keptStatus.st_dev && writtenStatus.st_ino == keptStatus.st_ino;
    const auto [writtenFolder, writtenLeaf] = folderAndLeaf(written);
    const auto [keptFolder, keptLeaf] = folderAndLeaf(kept);
    return writtenLeaf == keptLeaf && ::stat(writtenFolder.c_str(), &writtenStatus) == 0 &&
           ::stat(keptFolder.c_str(), &keptStatus) == 0 && writtenStatus.st_dev == keptStatus.st_dev &&
           writtenStatus.st_ino == keptStatus.st_ino;
}

// The error file is written over whatever file it names when the run ends: named
// as the script, it would take the script's place, and as the capture file, the
// capture's. Refused before anything runs, with the entry that a file which
// cannot take the errors has, on standard error: the user asked for the errors
// in the file refused and looks there, not in error.ini, so a run that wrote
// only error.ini would end with a status and no word where it was watched.
// error.ini has it too, as it has the other refusals of the command line,
// unless it is that file as well.
bool errorFileIsApart(const CommandLineSettings& settings, CError& startupErrors)
{
    const std::string& kept = settings.capture ? settings.captureFileName : settings.inputFileName;
    if (!replacesFile(settings.errorFileName, kept))
        return true;
    const bool keptOut = replacesFile(DEFAULT_ERROR_FILE_NAME, kept);
    if (keptOut)
        startupErrors.keepOutOfFile();
    startupErrors.addError(ERROR_ERROR_FILE_OPEN, ", File: " + settings.errorFileName + ": the same file as the " +
                                                      (settings.capture ? "capture file " : "input script ") + kept);
    // Kept out of the file, the collector writes its entries there itself.
    if (!keptOut)
        std::fputs(CError::formatEntry(startupErrors.entries().back()).c_str(), stderr);
    return false;
}

}  // namespace

CommandLineCheck checkCommandLine(int argc, const char* const* argv, CommandLineSettings& settings,
                                  CError& startupErrors)
{
    settings.capture = false;
    settings.reset = false;
    settings.internalOnly = false;
    settings.externalOnly = false;
    settings.errorFileName = DEFAULT_ERROR_FILE_NAME;
    bool inputSeen = false;
    bool captureSeen = false;

    if (argc < 2)
        return CommandLineCheck::SHOW_USAGE;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (isOption(argument, "-i")) {
            settings.capture = false;
            inputSeen = true;
            settings.inputFileName = takeFileName(argc, argv, index, DEFAULT_INPUT_FILE_NAME);
        } else if (isOption(argument, "-c")) {
            settings.capture = true;
            captureSeen = true;
            settings.captureFileName = takeFileName(argc, argv, index, DEFAULT_CAPTURE_FILE_NAME);
        } else if (isOption(argument, "-e")) {
            settings.errorFileName = takeFileName(argc, argv, index, DEFAULT_ERROR_FILE_NAME);
        } else if (isOption(argument, "-reset") || isOption(argument, "-i-with-reset")) {
            settings.reset = true;
        } else if (isOption(argument, "-internal")) {
            settings.internalOnly = true;
        } else if (isOption(argument, "-external")) {
            settings.externalOnly = true;
        } else if (isOption(argument, "-timer")) {
            DOTIMER = true;
        } else if (isOption(argument, "-offline")) {
            OFFLINE = true;
        } else {
            return CommandLineCheck::SHOW_USAGE;
        }
    }

    if (inputSeen == captureSeen || (settings.internalOnly && settings.externalOnly) ||
        settings.inputFileName.empty() == settings.captureFileName.empty())
        return CommandLineCheck::SHOW_USAGE;
    if (!settings.capture && !inputFileOpens(settings.inputFileName)) {
        startupErrors.addError(ERROR_INPUT_FILE_OPEN, ", File: " + settings.inputFileName);
        return CommandLineCheck::INPUT_FILE_MISSING;
    }
    if (!errorFileIsApart(settings, startupErrors))
        return CommandLineCheck::ERROR_FILE_REFUSED;
    return CommandLineCheck::VALID;
}

bool parseCommandLine(int argc, const char* const* argv, CommandLineSettings& settings, CError& startupErrors)
{
    const CommandLineCheck check = checkCommandLine(argc, argv, settings, startupErrors);
    if (check == CommandLineCheck::SHOW_USAGE)
        printUsage();
    return check == CommandLineCheck::VALID;
}

void printUsage()
{
    for (const char* line : USAGE_LINES)
        std::puts(line);
    std::fflush(stdout);
    // One byte straight from the descriptor: the C library's buffered read would
    // take more of the input than the one character the user is asked for.
    char answer = 0;
    while (::read(STDIN_FILENO, &answer, 1) < 0 && errno == EINTR) {
    }
}

std::string missingSettingsNote(bool actionGiven, bool methodGiven)
{
    if (!actionGiven && !methodGiven)
        return ": the script has no Action= and no Method= line";
    if (!actionGiven)
        return ": the script has no Action= line";
    if (!methodGiven)
        return ": the script has no Method= line";
    return "";
}

ActioneerChoice chooseActioneer(bool actionConfigure, bool methodCustom, bool reset, CError& errors,
                                const std::string& missingSettings)
{
    if (actionConfigure)
        return methodCustom ? ActioneerChoice::CONFIGURE : ActioneerChoice::AUTO_CONFIGURE;
    if (!methodCustom) {
        errors.addError(ERROR_INVALID_METHOD, ", Not valid for Action= Reconfigure" + missingSettings);
        return ActioneerChoice::NONE;
    }
    if (reset) {
        errors.addError(ERROR_INVALID_ACTION, ", -reset cannot be combined with Action= Reconfigure" + missingSettings);
        return ActioneerChoice::NONE;
    }
    return ActioneerChoice::RECONFIGURE;
}
