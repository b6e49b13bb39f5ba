// vxwzrqscripting: captures the configuration of the array controllers into a
// script file, or applies such a script to them.
#include <cstdio>
#include <ctime>

#include <memory>
#include <string>
#include <vector>

#include "actioneers/auto_configure.h"
#include "actioneers/configure.h"
#include "actioneers/reconfigure.h"
#include "commands/library_rom_variables.h"
#include "common/error_catalogue.h"
#include "core/device_factory.h"
#include "frontend/app_lock.h"
#include "frontend/command_line.h"
#include "frontend/system_helpers.h"
#include "schema/mod_root.h"
#include "script/capture_model.h"
#include "script/configure_ignored_lines.h"
#include "script/error_collector.h"
#include "script/script_commands.h"
#include "script/script_model_readers.h"
#include "script/script_reader.h"
#include "texts/attribute_value_format.h"

namespace {

using namespace ErrorCatalogue;

// Devices name each other in their association lists, so the discovered tree
// holds itself in cycles that releasing the root alone never frees. Once a run
// is done with the controllers the lists are taken apart, top to bottom.
void releaseAssociations(Core::Device& device)
{
    device.unpublishAllAssociations();
    for (auto child = device.childrenBegin(); child != device.childrenEnd(); ++child)
        releaseAssociations(**child);
}

struct DiscoveredTreeRelease {
    ~DiscoveredTreeRelease()
    {
        if (Common::shared_ptr<Core::Device> root = Core::DeviceFactory().getRoot())
            releaseAssociations(*root);
    }
};

void runCapture(const CommandLineSettings& settings, CError& errors)
{
    if (settings.reset) {
        errors.addError(ERROR_INVALID_ACTION, ", -reset cannot be combined with a Capture");
        return;
    }
    if (settings.captureFileName.empty()) {
        errors.addError(ERROR_CAPTURE_FILE_OPEN, "");
        return;
    }
    ConfigCapture capture(settings.captureFileName, true, settings.internalOnly, settings.externalOnly, errors,
                          OFFLINE);
    const DiscoveredTreeRelease release;
    if (!capture.hasError())
        capture.write();
}

// Hands the script to the actioneer of the chosen kind, which matches its controllers
// to the discovered ones and applies it. NONE applies nothing: chooseActioneer has
// already reported why.
void applyScript(ActioneerChoice choice, ConfigCapture& capture, InputFileReader& reader, bool reset, CError& errors)
{
    std::unique_ptr<CActioneer> actioneer;
    switch (choice) {
    case ActioneerChoice::CONFIGURE:
        actioneer = std::make_unique<CConfigActioneer>(&errors);
        break;
    case ActioneerChoice::AUTO_CONFIGURE:
        actioneer = std::make_unique<CAutoconfigActioneer>(&errors);
        break;
    case ActioneerChoice::RECONFIGURE:
        actioneer = std::make_unique<CReconfigActioneer>(&errors);
        break;
    case ActioneerChoice::NONE:
        return;
    }
    actioneer->init(&capture, &reader, reset);
    if (!errors.hasErrors())
        actioneer->run();
}

void runInput(const CommandLineSettings& settings, CError& errors)
{
    InputFileReader reader(settings.inputFileName, errors);
    if (!reader.m_readOk)
        return;
    ConfigCapture capture("", false, settings.internalOnly, settings.externalOnly, errors, OFFLINE);
    const DiscoveredTreeRelease release;
    if (capture.hasError())
        return;
    // A script without Action= or Method= is taken as Reconfigure or Auto; a refusal
    // says so, or the user reads of an Action= Reconfigure that is nowhere in the file.
    const ScriptCommandTable& table = reader.getCommandTable();
    // A file with no setting at all (empty, or nothing but comments) asks for
    // nothing; it is no Reconfigure, whatever a missing Action= stands for.
    if (table.action.empty() && table.method.empty() && table.getSectionCount() == 0) {
        errors.addError(ErrorCatalogue::ERROR_INVALID_METHOD, ", the script holds no settings");
        return;
    }
    // Without a Method= line a Configure script is an auto-configuration,
    // which does not look at the arrays and logical drives a script names:
    // after the clear the controller would configure its drives by itself,
    // and a restore whose Method= line was lost would end as one volume
    // with nothing said. So the clear waits for the script to say which.
    if (settings.reset && reader.isActionConfigure() && table.method.empty()) {
        const std::vector<const ScriptCommand*> ignored = linesAutoConfigureIgnores(reader.getCommandTable());
        if (!ignored.empty()) {
            errors.addError(ErrorCatalogue::ERROR_INVALID_METHOD,
                            ", the script names arrays or logical drives (" +
                                ignoredLinesText({ignored.front()}) +
                                ") but has no Method= Custom line: without a Method= line the controller "
                                "would configure its drives by itself after the clear, and they would not be "
                                "made");
            return;
        }
    }
    const ActioneerChoice choice =
        chooseActioneer(reader.isActionConfigure(), reader.isMethodCustom(), settings.reset, errors,
                        missingSettingsNote(!table.action.empty(), !table.method.empty()));
    if (choice != ActioneerChoice::NONE && !errors.hasErrors())
        applyScript(choice, capture, reader, settings.reset, errors);
}

// The capture shows values such as priorities and locations in the words of the
// string mapper; the device type is not needed for the attributes it shows.
std::string displayText(const std::string& attributeName, const std::string& valueText)
{
    const Common::string text = ::formatAttributeValueText(Common::string(attributeName.c_str()),
                                                           Common::string(valueText.c_str()), Common::string());
    return std::string(text.c_str(), text.length());
}

// Waits until the user has entered a line of any length, or the input has ended.
void waitForLine()
{
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}

// The last error code of the run; the collectors write their files as they end.
int runProgram(int argc, char** argv)
{
    CError startupErrors(DEFAULT_ERROR_FILE_NAME);
    CommandLineSettings settings;
    if (!parseCommandLine(argc, argv, settings, startupErrors))
        return startupErrors.lastErrorCode();

    CError errors(settings.errorFileName);
    if (!isRoot()) {
        errors.addError(ERROR_NOT_ROOT, "");
        return errors.lastErrorCode();
    }
    // Handlers first: a signal between taking the lock and installing them would
    // end the process with the name still on the system. Before the lock is taken
    // the handler has no name to release.
    installSignalHandlers();
    if (!appLock().create(true)) {
        errors.addError(ERROR_ALREADY_RUNNING, "");
        return errors.lastErrorCode();
    }
    const std::time_t started = DOTIMER ? std::time(nullptr) : 0;

    if (settings.capture)
        runCapture(settings, errors);
    else
        runInput(settings, errors);

    if (DOTIMER) {
        std::printf("Configuration completed in %d seconds\n", static_cast<int>(std::time(nullptr) - started));
        if (errors.hasErrors())
            std::puts("Completed with errors");
        if (errors.hasWarnings())
            std::puts("Completed with warnings");
        // The user must see the summary before being asked for the line.
        std::fflush(stdout);
        waitForLine();
    }
    appLock().destroy(false);
    return errors.lastErrorCode();
}

}  // namespace

int main(int argc, char** argv)
{
    // The device tree's root is the storage device classes' root device.
    Schema::installRootMaker();
    // The boot order and the split read cache live in the system ROM, reached
    // through the driver library once discovery has opened it.
    installLibraryRomVariables();
    ScriptModel::setDisplayTextFormatter(displayText);
    return exitStatusForErrorCode(runProgram(argc, argv));
}
