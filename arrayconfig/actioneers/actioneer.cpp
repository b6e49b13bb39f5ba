#include "actioneers/actioneer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "actioneers/clear_changes.h"
#include "actioneers/drive_selection.h"
#include "actioneers/dry_scope.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "core/operation_buffers.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/stage_mark.h"
#include "schema/global_capability_mask.h"
#include "script/capture_model.h"
#include "script/error_collector.h"
#include "script/misplaced_drive_maps.h"
#include "script/run_switches.h"
#include "script/script_model_readers.h"
#include "script/script_reader.h"
#include "texts/reason_words.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlDevice = Interface::QORLMod::Device;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace {

using namespace ErrorCatalogue;

const char ALL_CONTROLLERS[] = "ALL";
const char FIRST_CONTROLLER[] = "FIRST";
const char CLEAR_CONFIGURATION_YES[] = "YES";
const char UNABLE_TO_CLEAR[] = ", Unable to clear the configuration.";
const char DRIVES_IN_USE[] = ", one or more logical drives are in use by the Operating System.";
// After a firmware file that cannot be read: the flash never started.
const char NO_IMAGE_SENT[] = ", no image was read, so nothing was sent to the controller";

CActioneer::OperationSetup g_operationSetup = &ConfigCapture::setupOperations;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// An array of the controller before a clear, with the 0-based numbers of its
// logical drives: the array is gone only once all of them are.
struct ClearedArray {
    std::string label;
    std::vector<std::string> logicalDrives;
};

std::vector<ClearedArray> arraysBeforeClear(const ActioneerDevice& controller)
{
    std::vector<ClearedArray> arrays;
    for (auto child = controller->childrenBegin(); child != controller->childrenEnd(); ++child) {
        if (!(*child)->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                             Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            continue;
        ClearedArray array{Core::attributeText(*child, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL), {}};
        for (auto drive = (*child)->childrenBegin(); drive != (*child)->childrenEnd(); ++drive)
            if ((*drive)->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                                Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
                array.logicalDrives.push_back(
                    Core::attributeText(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
        arrays.push_back(array);
    }
    return arrays;
}

// A clear deletes the logical drives one command each and puts none back: a
// refusal part way leaves some deleted, which the entry names along with the
// arrays that went with their last logical drive and those still there.
// Before the first deletion it has set the controller's settings to their
// defaults and switched presentation off: where that changed anything, the
// entry names it first, the drives then as deleted or not, and ends with the
// way back; "not changed" is said only where nothing was.
std::string clearFailureDetail(const Core::OperationReturn& result, const std::vector<ClearedArray>& arrays,
                               const ClearChanges& changes)
{
    const std::string wayBack = changes.wayBack.empty() ? "" : "; to go back, " + changes.wayBack;
    if (!result.hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN)) {
        if (changes.named.empty())
            return formatFailureReason(", Unable to clear the configuration: ", ".", UNABLE_TO_CLEAR, result);
        return ", Unable to clear the configuration" + formatFailureReason(": ", "", "", result) +
               ", changed: " + changes.named + wayBack;
    }
    const std::string deletedNumbers =
        result.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_WRITTEN).c_str();
    std::vector<std::string> deleted;
    std::istringstream numbers(deletedNumbers);
    for (std::string number; numbers >> number;)
        deleted.push_back(number);
    std::vector<std::string> gone;
    std::vector<std::string> kept;
    for (const ClearedArray& array : arrays) {
        const bool allDeleted =
            !array.logicalDrives.empty() &&
            std::all_of(array.logicalDrives.begin(), array.logicalDrives.end(), [&deleted](const std::string& number) {
                return std::find(deleted.begin(), deleted.end(), number) != deleted.end();
            });
        (allDeleted ? gone : kept).push_back("Array " + array.label);
    }
    const std::string opening = ", Unable to clear the configuration" + formatFailureReason(": ", "", "", result);
    if (changes.named.empty())
        return opening + partlyWrittenDetail(result, gone, kept);
    // The logical drives, then the arrays that went with them or stayed.
    auto list = [](const std::string& drives, std::vector<std::string> arrays) {
        if (!drives.empty())
            arrays.insert(arrays.begin(), drives);
        return StringUtils::join(arrays, ", ");
    };
    const std::string deletedList = list(logicalDriveNumberList(deletedNumbers), gone);
    const std::string keptList = list(
        logicalDriveNumberList(
            result.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN)
                .c_str()),
        kept);
    return opening + ", changed: " + changes.named + (deletedList.empty() ? "" : "; deleted: " + deletedList) +
           (keptList.empty() ? "" : "; not deleted: " + keptList) + wayBack;
}

// The clear is not offered only because logical drives of the controller are
// in use by the system.
bool drivesInUseKeepTheClear(const ActioneerDevice& controller)
{
    return !controller->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION) &&
           getUnavailableReason(controller, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION) ==
               ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE;
}

std::size_t logicalDriveCount(const ActioneerDevice& controller)
{
    Core::DeviceFinder finder(controller);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    Common::list<ActioneerDevice> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    return drives.size();
}

// A controller that holds logical drives and yet does not count itself
// configured: the clear is not offered, and the entry says why.
std::string notConfiguredDetail(const ActioneerDevice& controller, std::size_t logicalDrives)
{
    Core::DeviceFinder finder(controller);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)));
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)));
    const bool workingDrive = static_cast<bool>(finder.findFirst(Core::DeviceFinder::SEARCH_DOWN));
    return std::string(UNABLE_TO_CLEAR) + " The controller holds " + std::to_string(logicalDrives) +
           (logicalDrives == 1 ? " logical drive" : " logical drives") + " but does not offer the clear" +
           (workingDrive ? "; it counts itself not configured." : ": none of its physical drives is in working order.");
}

// What the controller answered to a flash it refused: its status in words,
// then the sense it gave (key, additional code and qualifier, which tell its
// checks apart), or the driver's status when the request never reached it.
std::string flashRefusalDetail(const std::string& fileName, const Core::OperationReturn& result)
{
    std::string detail = formatRefusal(", Filename = " + quoted(fileName) + ", the controller refused it", result);
    const std::string answer = controllerAnswer(result);
    if (!answer.empty())
        detail += ", " + answer;
    return detail;
}

}  // namespace

ScriptControllerSection::ScriptControllerSection(Controller* owner, ScriptCommandList* tableCommands)
    : controller(owner), commands(tableCommands)
{
}

ScriptControllerSection::ScriptControllerSection(Controller* owner)
    : controller(owner), commands(nullptr), ownedCommands(std::make_unique<ScriptCommandList>())
{
    commands = ownedCommands.get();
}

void CActioneer::setOperationSetup(OperationSetup setup)
{
    g_operationSetup = setup != nullptr ? setup : &ConfigCapture::setupOperations;
}

CActioneer::CActioneer(CError* error) : m_error(error) {}

CActioneer::~CActioneer() = default;

void CActioneer::init(ConfigCapture* capture, InputFileReader* reader, bool reset)
{
    m_capture = capture;
    init(capture->controllers(), reader->getCommandTable(), reset);
}

void CActioneer::init(const ControllerList& controllers, ScriptCommandTable& table, bool reset)
{
    m_controllers = &controllers;
    m_commandTable = &table;
    m_reset = reset;
    matchControllers();
    if (!m_error->hasErrors()) {
        g_operationSetup();
        // The discovery of an input run, under the short set-up, could not
        // turn the offline switch on (the root offers it only from the full
        // set-up on, and keeps the operation list it had): no split or join
        // would be offered to an offline run.
        if (OFFLINE)
            Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableOfflineSupport = true;
    }
#ifdef DODEBUGOUT
    dumpMatchedControllers();
#endif
}

void CActioneer::matchControllers()
{
    std::vector<Controller*> controllers;
    for (const auto& controller : *m_controllers)
        controllers.push_back(controller.get());
    if (controllers.empty()) {
        m_error->addError(ERROR_NO_CONTROLLERS, "");
        return;
    }

    const unsigned sectionCount = m_commandTable->getSectionCount();
    bool all = false;
    for (unsigned i = 0; i < sectionCount; ++i)
        all = all || m_commandTable->getControllerText(i) == ALL_CONTROLLERS;

    if (all) {
        if (sectionCount > 1)
            m_error->addError(ERROR_INVALID_CONTROLLER,
                              std::string(" ") + quoted("Controller=ALL") + " cannot be mixed with specific controllers.");
        if (!m_error->hasErrors())
            for (Controller* controller : controllers)
                m_controllerSections.push_back(
                    std::make_unique<ScriptControllerSection>(controller, m_commandTable->getSection(0)));
    } else {
        for (unsigned j = 0; j < sectionCount; ++j) {
            const std::string identifier = m_commandTable->getControllerText(j);
            Controller* matched = nullptr;
            for (size_t position = 0; !identifier.empty() && position < controllers.size() && matched == nullptr;
                 ++position) {
                if ((position == 0 && identifier == FIRST_CONTROLLER) ||
                    controllers[position]->matchesIdentifier(identifier))
                    matched = controllers[position];
            }
            if (matched != nullptr)
                m_controllerSections.push_back(
                    std::make_unique<ScriptControllerSection>(matched, m_commandTable->getSection(j)));
            else
                m_error->addError(ERROR_INVALID_CONTROLLER, std::string(" ").append(quoted(identifier)));
        }
    }

    for (const auto& record : m_controllerSections)
        if (record->controller->needsUpdatedStorageModVersion())
            m_error->addError(ERROR_NEWER_CONFIGURATION, " Controller: " + quoted(record->controller->m_id));
}

ScriptCommand* CActioneer::findCommand(const ScriptCommandList& commands, int level, int kind)
{
    for (ScriptCommand* command : commands)
        if (command->scope == level && static_cast<int>(command->kind) == kind)
            return command;
    return nullptr;
}

bool CActioneer::applyControllerMaintenance(ScriptControllerSection* section)
{
    bool result = true;
    if (findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::CONTROLLER) == nullptr)
        return true;
    if (scriptClearsConfiguration(section))
        result = clearConfiguration(section);
    const ScriptCommand* flash = findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::FLASH_FIRMWARE);
    if (result && flash != nullptr)
        result = flashControllerFirmware(section->device(), flash->value);
    return result;
}

bool CActioneer::scriptClearsConfiguration(ScriptControllerSection* section)
{
    const ScriptCommand* clear = findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::CLEAR_CONFIG);
    return clear != nullptr && clear->value == CLEAR_CONFIGURATION_YES;
}

bool CActioneer::resetClears(const ScriptControllerSection* record) const
{
    // The first section that names the controller: it is cleared once.
    return m_reset && firstSectionFor(record, [](ScriptControllerSection*) { return true; }) == record;
}

const ScriptControllerSection* CActioneer::firstSectionFor(const ScriptControllerSection* record,
                                                           const ClearPredicate& matching) const
{
    for (const auto& section : m_controllerSections)
        if (section->device().get() == record->device().get() && matching(section.get()))
            return section.get();
    return nullptr;
}

bool CActioneer::clearsConfiguration(ScriptControllerSection* record) const
{
    return resetClears(record) || scriptClearsConfiguration(record);
}

bool CActioneer::readController(ScriptControllerSection* section)
{
    // Dry, the controller is the stage: a reading of it would meet the
    // hardware in the middle of the check and throw the stage away, so it
    // is refused unread, and the check fails for it. The runs read a
    // section's controller before any check or after it, never in one.
    if (dry()) {
        m_dryRun->refuseRead(DryScope::RefusedRead::PAST_THE_STAGE);
        return false;
    }
    Core::Device::ReenumeratePredicate everything;
    const std::vector<MisplacedDriveMap> misplaced = misplacedDriveMaps(section->device()->reenumerate(everything));
    for (const MisplacedDriveMap& map : misplaced)
        m_error->addError(ERROR_COMMAND_FAILED, misplacedDriveMapDetail(map));
    return misplaced.empty();
}

bool CActioneer::clearConfiguration(ScriptControllerSection* section)
{
    ActioneerDevice device = section->device();
    // Dry, the controller is the stage, cleared where it stands: also where
    // the stage offers no clear, as one that holds nothing offers none.
    const StageEffect clearStage = [this] {
        m_dryRun->clearStage();
        return Core::OperationReturn();
    };
    if (dry() && !device->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION)) {
        clearStage.apply();
        return true;
    }
    if (device->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION)) {
        Common::shared_ptr<Core::DeviceOperation> operation =
            device->getOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION);
        setOperationArgument(operation, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION, "");
        const std::vector<ClearedArray> arrays = arraysBeforeClear(device);
        // Dry nothing is changed, and the stage is read no further.
        const PresentationReading before = dry() ? PresentationReading() : readPresentation(device);
        const Core::OperationReturn result = send(device, operation, clearStage);
        readAgain(device);
        // A clear that ran and failed left some of the configuration in
        // place: the arrays the script goes on to create would meet the old
        // ones. The controller refused a command the script had right, which
        // is no invalid command of the script.
        if (!result.isSuccess()) {
            const bool xml = m_commandTable != nullptr && m_commandTable->xml;
            const ClearChanges changes =
                dry() ? ClearChanges() : clearChanges(before, readPresentation(device), xml);
            m_error->addError(ERROR_COMMAND_FAILED, clearFailureDetail(result, arrays, changes));
            return false;
        }
        return true;
    }
    return clearNotOffered(device, *m_error);
}

bool CActioneer::clearPossible(ActioneerDevice device, CError& errors)
{
    // Logical drives in use by the system can be freed: the script is judged
    // as it would run then, and the clear's refusal comes once it is
    // (judgeClearsBeforeRun).
    if (device->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION) ||
        drivesInUseKeepTheClear(device))
        return true;
    return clearNotOffered(device, errors);
}

bool CActioneer::clearNotOffered(ActioneerDevice device, CError& errors)
{
    if (device->hasUnavailableOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION)) {
        const std::string reason =
            getUnavailableReason(device, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION);
        if (reason == StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED) {
            // A controller that holds logical drives is not cleared already,
            // whatever it says of itself: its drives would stay, and the run
            // would report success.
            const std::size_t held = logicalDriveCount(device);
            if (held == 0) {
                errors.addWarning(WARNING_ALREADY_CLEARED, "");
                return true;
            }
            errors.addError(ERROR_INVALID_COMMAND, notConfiguredDetail(device, held));
            return false;
        }
        if (reason == ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE) {
            errors.addError(ERROR_CANNOT_DELETE, DRIVES_IN_USE);
            return false;
        }
    }
    errors.addError(ERROR_INVALID_COMMAND, UNABLE_TO_CLEAR);
    return false;
}

bool CActioneer::flashControllerFirmware(ActioneerDevice device, const std::string& fileName)
{
    std::string name = StringUtils::trim(fileName);
    if (name.size() > 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);

    if (!ScriptModel::fileExists(name)) {
        m_error->addError(ERROR_FIRMWARE_FILE, " Filename = " + quoted(name) + " ");
        m_error->addError(ERROR_FIRMWARE_UPDATE, NO_IMAGE_SENT);
        return false;
    }
    if (device->hasOperation(Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE)) {
        // Only a regular file holds an image: a directory or a device opens
        // but has no length of its own to read.
        struct stat kind {};
        std::ifstream file(name, std::ios::binary | std::ios::ate);
        const std::streamoff length = file ? static_cast<std::streamoff>(file.tellg()) : -1;
        if (!file || length < 0 || ::stat(name.c_str(), &kind) != 0 || !S_ISREG(kind.st_mode)) {
            m_error->addError(ERROR_FIRMWARE_FILE, ". Error opening file " + quoted(name));
            m_error->addError(ERROR_FIRMWARE_UPDATE, NO_IMAGE_SENT);
            return false;
        }
        if (static_cast<std::uintmax_t>(length) > Core::OperationBuffers::MAX_IMAGE_BYTES) {
            m_error->addError(ERROR_FIRMWARE_FILE, " Filename = " + quoted(name) + " is larger than any firmware image");
            m_error->addError(ERROR_FIRMWARE_UPDATE, NO_IMAGE_SENT);
            return false;
        }
        // One zero byte past the image, as the flash operation expects.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
        file.seekg(0);
        file.read(buffer.data(), length);
        const std::streamsize read = file.gcount();
        if (read <= 0) {
            m_error->addError(ERROR_FIRMWARE_UPDATE,
                              ", Filename = " + quoted(name) + " holds no image; nothing was sent to the controller");
            return false;
        }
        Common::shared_ptr<Core::DeviceOperation> operation =
            device->getOperation(Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE);
        char address[32];
        std::snprintf(address, sizeof address, "%lu", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(buffer.data())));
        setOperationArgument(operation, Interface::StorageMod::ArrayController::ATTR_NAME_BUFFER_ADDRESS, address);
        setOperationArgument(operation, Interface::StorageMod::ArrayController::ATTR_NAME_BUFFER_SIZE,
                             std::to_string(static_cast<unsigned>(read)));
        // The operation reads only a block registered for the call.
        const Core::OperationBuffers::Registration image(buffer.data(), static_cast<std::uint64_t>(read));
        // Dry, the image and the operation are known good, and the stage
        // keeps no firmware: the flash changes nothing a later step reads.
        const Core::OperationReturn result = send(device, operation, [] { return Core::OperationReturn(); });
        if (result.isSuccess()) {
            m_error->addWarning(WARNING_REBOOT_FOR_FLASH, "");
            return true;
        }
        m_error->addError(ERROR_FIRMWARE_UPDATE, flashRefusalDetail(name, result));
        return false;
    }
    if (device->hasUnavailableOperation(
            Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE)) {
        m_error->addError(
            ERROR_FIRMWARE_UPDATE,
            " Firmware Flash not available because: " +
                unavailableReasonWords(getUnavailableReason(
                    device, Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE)));
        return false;
    }
    m_error->addError(ERROR_FIRMWARE_UPDATE, "");
    return false;
}

void CActioneer::getSspAndPathModeFlags(ScriptControllerSection* section, bool& sspEnabled, bool& automaticPath)
{
    const ScriptCommand* ssp = findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::SSP_STATE);
    sspEnabled = ssp != nullptr && ssp->value == Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED;
    const ScriptCommand* mode = findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::PREF_PATHMODE);
    automaticPath =
        !(mode != nullptr &&
          mode->value == Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT);
}

bool CActioneer::applySspStateAndPathMode(ScriptControllerSection* section)
{
    bool result = true;
    const ScriptCommand* ssp = findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::SSP_STATE);
    if (ssp != nullptr && !setSSPState(section->device(), ssp->value))
        return false;
    const ScriptCommand* mode = findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::PREF_PATHMODE);
    if (mode != nullptr && !applyPathMode(section->device(), *mode))
        return false;
    return result;
}

bool CActioneer::applyPathMode(ActioneerDevice controller, const ScriptCommand& mode)
{
    std::string text;
    // Dry, the operation's description judges the value, with its own text,
    // and the stage keeps the mode it had.
    std::string judged;
    const auto judge = [&] {
        return checkOperationByName(
                   controller, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                   Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, mode.value, &mode,
                   judged)
                   ? Core::OperationReturn()
                   : Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    };
    // A refused path mode ends the section's settings; it must say so, or
    // the run would stop without a word.
    const bool done = performOperationByName(
        controller, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
        Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, mode.value, &mode, text,
        *this, judge);
    if (!judged.empty())
        text = judged;
    if (!done)
        m_error->addError(ERROR_NO_REDUNDANCY_SETTINGS, text);
    return done;
}

bool CActioneer::runOperationByName(ActioneerDevice device, const std::string& operationName,
                                    const std::string& attributeName, const std::string& value,
                                    const ScriptCommand* command, std::string& errorText)
{
    // Dry, the operation judges its argument only as it sends it: offered on
    // the stage, it is left to the run; not offered there, the run meets the
    // same refusal.
    return performOperationByName(device, operationName, attributeName, value, command, errorText, *this,
                                  [] { return Core::OperationReturn(); });
}

namespace {

// The shared walk of both splitters: commands of the given levels, a new
// record at each starting kind, 3029 for a command before the first.
ScriptSectionList splitSection(ScriptControllerSection* section, int lowestLevel, int firstKind, int secondKind,
                               CError& errors, bool& ok)
{
    ScriptSectionList records;
    for (ScriptCommand* command : *section->commands) {
        if (command->scope < lowestLevel || command->scope > SCOPE_LOGICAL_DRIVE)
            continue;
        if (static_cast<int>(command->kind) == firstKind || static_cast<int>(command->kind) == secondKind)
            records.push_back(std::make_unique<ScriptControllerSection>(section->controller));
        if (records.empty()) {
            errors.addError(ERROR_OUT_OF_ORDER, " Line Number " + std::to_string(command->lineNumber) + ", " +
                                                            quoted(command->writtenText()));
            ok = false;
            continue;
        }
        records.back()->commands->push_back(command);
    }
    return records;
}

}  // namespace

ScriptSectionList CActioneer::splitArraySections(ScriptControllerSection* section, bool& ok)
{
    return splitSection(section, SCOPE_ARRAY, CommandType::ARRAY, CommandType::CACHING_ARRAY, *m_error, ok);
}

ScriptSectionList CActioneer::splitLogicalDriveSections(ScriptControllerSection* arraySection, bool& ok)
{
    return splitSection(arraySection, SCOPE_LOGICAL_DRIVE, CommandType::LOGICAL_DRIVE,
                        CommandType::CACHING_LOGICAL_DRIVE, *m_error, ok);
}

void CActioneer::dumpMatchedControllers() const
{
    std::printf("\n\n----------------------------------------------------------------\n");
    std::printf("Actioneer: Found and matched %d controllers\n", static_cast<int>(m_controllerSections.size()));
    std::printf("Reset is %s\n\n", m_reset ? "TRUE" : "FALSE");
    for (const auto& record : m_controllerSections)
        std::printf("\tcontroller \"%s\"\n", record->controller->m_id.c_str());
}

std::vector<ScriptControllerSection*> CActioneer::sectionsFrom(size_t index) const
{
    std::vector<ScriptControllerSection*> sections;
    for (size_t i = index; i < m_controllerSections.size(); ++i)
        if (m_controllerSections[i]->device().get() == m_controllerSections[index]->device().get())
            sections.push_back(m_controllerSections[i].get());
    return sections;
}

bool CActioneer::clearReachable(ScriptControllerSection* record)
{
    // Judged on the controller as it is, before a stage stands for it. The
    // collector is emptied either way: one that kept the warning would
    // write it out as it ends, to a file of no name.
    CError clearErrors("");
    clearErrors.shareControllerContext(*m_error);
    const bool clearable = clearPossible(record->device(), clearErrors);
    m_error->takeErrorsFrom(clearErrors);
    return clearable;
}

bool CActioneer::judgeClearsBeforeRun(const ClearPredicate& clears, EntryContext context,
                                      const std::function<bool(ScriptControllerSection*)>& applySection,
                                      const StageJudgeMaker& makeStageJudge)
{
    // The first controller whose clear its logical drives in use keep from
    // being made. Its refusal waits for every controller's script to be
    // judged: a mistake in a later one, named only once the drives were
    // freed, would send the user back a second time.
    const ScriptControllerSection* inUse = nullptr;
    for (size_t i = 0; i < m_controllerSections.size(); ++i) {
        ScriptControllerSection* record = m_controllerSections[i].get();
        // A controller is judged once, from the first section that clears it,
        // with every later one that names it: those apply on top of what the
        // earlier ones made.
        if (firstSectionFor(record, clears) != record)
            continue;
        if (context == EntryContext::CONTROLLER)
            m_error->setControllerContext(record->controller->m_id, record->controller->m_name);
        // The drives' attributes are read with the controller, and the clear
        // is offered only on a controller read with its configuration: a
        // device not read yet lists no operation at all.
        if (!readController(record) || !clearReachable(record))
            return false;
        // Read before the stage takes the configuration out of the tree.
        const bool drivesInUse = drivesInUseKeepTheClear(record->device());
        const std::vector<ScriptControllerSection*> sections = sectionsFrom(i);
        if (!judgeOnStage(sections, applySection, makeStageJudge ? makeStageJudge(sections) : nullptr))
            return false;
        // The clear the drives in use keep from being made ends the run where
        // it comes, which for a later controller is after the earlier ones
        // were cleared and made again: every controller's clear is judged
        // before the first is made.
        if (drivesInUse && inUse == nullptr)
            inUse = record;
    }
    if (inUse == nullptr)
        return true;
    if (context == EntryContext::CONTROLLER)
        m_error->setControllerContext(inUse->controller->m_id, inUse->controller->m_name);
    m_error->addError(ERROR_CANNOT_DELETE, DRIVES_IN_USE);
    return false;
}

void CActioneer::readAgain(ActioneerDevice device, Reading reading) const
{
    // Dry, the stage's listing of its tree, its one way to be read again
    // (Schema::StageMark), the operations' re-reads on it included.
    // A device off the stage would be read from the hardware in the middle
    // of the check, the controller as it is and not as the clear leaves it.
    if (dry()) {
        if (!Schema::StageMark::relist(device))
            m_dryRun->refuseRead(DryScope::RefusedRead::OFF_THE_STAGE);
        return;
    }
    if (reading == Reading::ALONE) {
        device->Refresh();
        return;
    }
    Core::Device::ReenumeratePredicate everything;
    device->reenumerate(everything);
}

Core::OperationReturn CActioneer::send(const ActioneerDevice& device,
                                      const Common::shared_ptr<Core::DeviceOperation>& operation,
                                      const StageEffect& effectOnStage)
{
    if (!dry() || effectOnStage.runsInTreeAlone())
        return device->performOperation(operation);
    // Performing clears the arguments after every run; one not sent must
    // too, or they would reach the operation's next run.
    operation->clearArguments();
    if (effectOnStage.given())
        return effectOnStage.apply();
    m_dryRun->refuseSend();
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
}

bool CActioneer::createdThisRun(const ActioneerDevice& array) const
{
    std::string id;
    ScriptModel::getAttributeText(array, QorlDevice::ATTR_NAME_UNIQUE_ID, id);
    for (const std::string& created : m_createdArrays)
        if (created == id)
            return true;
    return false;
}
