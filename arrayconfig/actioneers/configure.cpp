#include "actioneers/configure.h"

#include <algorithm>
#include <cstdlib>

#include "actioneers/array_letters.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/dry_scope.h"
#include "actioneers/first_drive_settings.h"
#include "actioneers/refusal_texts.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/storage_system.h"
#include "script/error_collector.h"
#include "script/script_grammar.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace {

using namespace ErrorCatalogue;
using ActioneerSupport::errorCount;

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The first child of the type whose attribute text equals the text exactly.
DevicePtr findChild(const DevicePtr& parent, const char* type, const char* name, const std::string& text)
{
    if (!parent)
        return DevicePtr();
    for (auto child = parent->childrenBegin(); child != parent->childrenEnd(); ++child)
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) == type &&
            Core::attributeText(*child, name) == text)
            return *child;
    return DevicePtr();
}

// Whether a logical drive lies anywhere below the device.
bool holdsLogicalDrive(const DevicePtr& device)
{
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    return static_cast<bool>(finder.findFirst(Core::DeviceFinder::SEARCH_DOWN));
}

}  // namespace

CConfigActioneer::CConfigActioneer(CError* error) : CActioneer(error) {}

CConfigActioneer::~CConfigActioneer() = default;

void CConfigActioneer::run()
{
    // Every section whose controller the run clears is checked before the
    // first clear: a script refused halfway would leave controllers cleared
    // and not configured again.
    bool ok = checkBeforeClear() && checkBeforeFirstWrite();
    // Read before the first write: an entry that says how to go on from a
    // failure part way gives the clear only where it takes nothing the run
    // did not make.
    m_heldBeforeRun = false;
    for (const auto& record : m_controllerSections)
        m_heldBeforeRun = m_heldBeforeRun || holdsLogicalDrive(stageRoot(record->device()));
    m_appliedSections.clear();
    for (size_t i = 0; i < m_controllerSections.size() && ok; ++i) {
        ScriptControllerSection* record = m_controllerSections[i].get();
        m_error->setControllerContext(record->controller->m_id, record->controller->m_name);
        ok = readController(record);
        // Read before any clear: the settings the user knows are the ones the
        // controller held before the run.
        const FirstDriveSettings firstDrive(record->device(), clearsConfiguration(record));
        // A clear the reset flag asks for that fails leaves the old
        // configuration, which the script's arrays would then meet.
        if (ok && resetClears(record))
            ok = clearConfiguration(record);
        if (ok)
            ok = applySection(record, firstDrive);
        if (ok)
            m_appliedSections.push_back(
                {findCommand(*record->commands, SCOPE_CONTROLLER, CommandType::CONTROLLER), m_sectionState.madeDrives});
    }
    m_error->setControllerContext("", "");
}

bool CConfigActioneer::applySection(ScriptControllerSection* record, const FirstDriveSettings& firstDrive)
{
    bool ok = applyControllerMaintenance(record);
    // What the run keeps of a section lives while it applies that section.
    m_sectionState = SectionState();
    // Dry, the clear is the stage's: nothing is cleared yet.
    m_sectionState.cleared = ok && clearsConfiguration(record) && !dry();
    m_sectionState.namedDrives = namedLogicalDriveNumbers(*record->commands);
    for (const ScriptCommand* line : controllerSettingLines(*record->commands))
        m_sectionState.settingsNotApplied.push_back(line);
    m_sectionState.hostLinesNotApplied = hostLines(*record->commands);
    if (m_sectionState.cleared) {
        bool split = true;
        for (const auto& arraySection : splitArraySections(record, split))
            for (const auto& driveSection : splitLogicalDriveSections(arraySection.get(), split))
                if (const ScriptCommand* numbered =
                        findCommand(*driveSection->commands, SCOPE_LOGICAL_DRIVE, CommandType::LOGICAL_DRIVE))
                    m_sectionState.requestedLines.push_back(numbered);
    } else if (!dry()) {
        // Read from the lines alone: the split reports the section's
        // misplaced lines, which the run's own split reports below.
        for (const ScriptCommand* command : *record->commands)
            if (command->scope == SCOPE_LOGICAL_DRIVE && command->kind == CommandType::LOGICAL_DRIVE)
                m_sectionState.requestedLines.push_back(command);
    }
    bool sspEnabled = false;
    bool automaticPath = true;
    getSspAndPathModeFlags(record, sspEnabled, automaticPath);
    // Every refusal after the clear says so, and what the run made again;
    // without a clear, a refusal of what a made drive was to have.
    const std::size_t firstEntry = m_error->entries().size();
    if (ok) {
        const ScriptSectionList arrays = splitArraySections(record, ok);
        for (size_t a = 0; a < arrays.size() && ok; ++a) {
            ActioneerDevice array;
            // Only an array made for this sub-section may be removed again.
            m_createdArrays.clear();
            ok = configureArray(arrays[a].get(), array);
            if (!ok)
                break;
            const ScriptSectionList drives = splitLogicalDriveSections(arrays[a].get(), ok);
            for (size_t d = 0; d < drives.size() && ok; ++d)
                ok = configureLogicalDrive(drives[d].get(), array, sspEnabled, automaticPath);
        }
        // Also after a failure: a first drive made before it changed them all
        // the same. Dry there is nothing to compare yet: the comparison reads
        // the controller, for which the stage stands, and the warning is the
        // run's to give.
        // The script's own settings are left out only where the run goes on
        // to apply them: stopped before them, it leaves them as the first
        // drive set them.
        const std::string reset =
            dry() ? std::string() : firstDrive.changedSettings(ok ? *record->commands : ScriptCommandList(), *this,
                                                     m_sectionState.settingsResetNotMade);
        if (!reset.empty())
            m_error->addWarning(firstDrive.warningNumber(), ": " + reset);
    }
    if (ok)
        ok = applyControllerSettings(record, &m_sectionState.settingsNotApplied, &m_sectionState.hostLinesNotApplied);
    if (!ok && (m_sectionState.cleared || m_sectionState.refusedAfterCreation || !m_sectionState.madeDrives.empty() ||
                !m_appliedSections.empty()))
        m_error->appendToErrorsSince(firstEntry, madeDrivesDetail(*record));
    return ok;
}

bool CConfigActioneer::configureArray(ScriptControllerSection* arraySection, ActioneerDevice& array)
{
    const DevicePtr controller = arraySection->device();
    // A sub-section starts at its one Array or CachingArray command.
    const ArrayRequest request = readArrayRequest(*arraySection->commands);
    const std::string& identifier = request.identifier;
    const std::string& drives = request.drives;
    const std::string& spares = request.spares;
    const std::string& interfaceType = request.interfaceType;
    const std::string& rebuildMode = request.rebuildMode;
    const bool caching = request.caching;
    // An array the controller holds takes its new logical drives in its own
    // free space: that no new array could be made (every drive in use) is no
    // reason to refuse them. A capture names an array again so, for drives
    // numbered after those of later arrays.
    const DevicePtr existing = identifier.empty() ? DevicePtr() : findArrayByLabel(controller, identifier);
    if (!existing && !arrayCreationOffered(*arraySection, false, *m_error))
        return false;
    const ArrayIdentifierUse use =
        judgeArrayIdentifier(request, static_cast<bool>(existing), getNextArrayNumber(controller), *m_error);
    if (use == ArrayIdentifierUse::REFUSED)
        return false;
    if (use == ArrayIdentifierUse::EXISTING) {
        array = existing;
        return true;
    }
    // Refused before the array is made: the spare would not outlive the
    // creation of the script's drive.
    if (!checkNewArraySpares(*arraySection, Operations::findOwningController(controller), identifier, spares, *m_error))
        return false;
    // The spares of a new array are set in its creation; a failure there is
    // an error of this sub-section and ends the run like any other.
    const size_t before = errorCount(*m_error);
    // Dry, the array is made on the stage, where its logical drives are made
    // in the tree alone.
    array = createArray(controller, caching, drives, interfaceType, spares, rebuildMode);
    if (array) {
        SectionState::MadeArray made{Core::attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL),
                                     {}};
        for (const ScriptCommand* command : *arraySection->commands)
            if (command->scope == SCOPE_LOGICAL_DRIVE && command->kind == CommandType::LOGICAL_DRIVE)
                made.lines.push_back(command);
        m_sectionState.madeArrays.push_back(made);
    }
    return array && errorCount(*m_error) == before;
}

bool arrayCreationOffered(const ScriptControllerSection& arraySection, bool kindOnly, CError& errors)
{
    const DevicePtr controller = arraySection.device();
    for (const ScriptCommand* command : *arraySection.commands) {
        if (command->scope != SCOPE_ARRAY ||
            (command->kind != CommandType::ARRAY && command->kind != CommandType::CACHING_ARRAY))
            continue;
        const bool cachingArray = command->kind == CommandType::CACHING_ARRAY;
        const char* operation = cachingArray
                                    ? Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_CACHING_ARRAY
                                    : Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY;
        if (controller->hasOperation(operation))
            continue;
        const std::string reason = getUnavailableReason(controller, operation);
        if (kindOnly && controller->hasUnavailableOperation(operation) &&
            reason != Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED)
            continue;
        // The reason texts are sentences that begin with their own ". ".
        const std::string text = reason.empty() ? std::string() : deviceReasonText(controller, reason);
        errors.addError(cachingArray ? ERROR_CANNOT_CREATE_CACHING_ARRAY : ERROR_CANNOT_CREATE_ARRAY,
                        ": " + command->value +
                            (text.empty() || text == " "
                                 ? ", Command \"" + command->writtenText() + "\" is not available."
                                 : (text.front() == '.' ? text : "," + text)));
        return false;
    }
    return true;
}

ActioneerDevice CActioneer::findArrayByLabel(ActioneerDevice controller, const std::string& label)
{
    return findChild(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                     Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL, label);
}

ActioneerDevice CActioneer::findArrayByNumber(ActioneerDevice controller, const std::string& number)
{
    return findChild(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                     Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER, number);
}

ActioneerDevice CActioneer::findLogicalDriveByNumber(ActioneerDevice array, const std::string& number)
{
    return findChild(array, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                     Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, number);
}

int getNextArrayNumber(ActioneerDevice controller)
{
    long long highest = -1;
    for (auto child = controller->childrenBegin(); child != controller->childrenEnd(); ++child)
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
            Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
            highest = std::max(
                highest,
                std::strtoll(Core::attributeText(*child, Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER).c_str(),
                             nullptr, 10));
    return static_cast<int>(highest + 1);
}

int getParentLogicalDriveCount(ActioneerDevice device)
{
    const DevicePtr parent = device ? device->getParent() : DevicePtr();
    const std::string count =
        parent ? Core::attributeText(parent, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT)
               : std::string();
    return count.empty() ? 0 : static_cast<int>(std::strtol(count.c_str(), nullptr, 10));
}

bool CActioneer::deleteArray(ActioneerDevice array)
{
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY))
        return false;
    // Only an array this run made is deleted: one whose first logical drive
    // was never written goes from the tree alone, dry too.
    const Core::OperationReturn result = send(
        array, array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY), StageEffect::inTreeAlone());
    if (result.isSuccess()) {
        // The deleted array's controller is read again, so the array leaves
        // the tree rather than stay behind as a device without hardware; dry,
        // the stage is listed again, as a reading of the controller would
        // throw it away. An array that held no logical drive the deletion
        // took from the tree itself: it has left it, and there is nothing
        // to read (dry, the check would refuse a read of a device off the
        // stage).
        if (const DevicePtr controller = array->getParent())
            readAgain(controller);
        return true;
    }
    m_error->addError(
        ERROR_CANNOT_DELETE_ARRAY,
        ", Array: " + Core::attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL));
    return false;
}

void CActioneer::deleteArrayIfEmpty(ActioneerDevice array)
{
    // An existing array named by the script is never removed, even when it
    // holds no logical drive: only one this sub-section made for the drive.
    if (!array || !createdThisRun(array))
        return;
    Core::DeviceFinder finder(array);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    if (!finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
        deleteArray(array);
}

ArrayRequest readArrayRequest(const ScriptCommandList& commands)
{
    ArrayRequest request;
    for (const ScriptCommand* command : commands) {
        if (command->scope != SCOPE_ARRAY)
            continue;
        switch (command->kind) {
        case CommandType::ARRAY:
        case CommandType::CACHING_ARRAY:
            request.identifier = command->value;
            request.caching = request.caching || command->kind == CommandType::CACHING_ARRAY;
            break;
        case CommandType::DRIVE:
            request.drives = command->value;
            break;
        case CommandType::ONLINE_SPARE:
            request.spares = command->value;
            break;
        case CommandType::DRIVETYPE:
            request.interfaceType = command->value;
            break;
        case CommandType::ONLINE_SPARE_MODE:
            request.rebuildMode = command->value;
            break;
        default:
            break;
        }
    }
    return request;
}

bool checkNewArraySpares(const ScriptControllerSection& arraySection, ActioneerDevice owningController,
                         const std::string& identifier, const std::string& spareList, CError& errors)
{
    const std::string spares = StringUtils::trim(spareList);
    if (spares.empty() || spares == "NO")
        return true;
    if (owningController && Schema::LogicalDrive::sparesAllowed(*owningController, false))
        return true;
    std::string number;
    for (const ScriptCommand* command : *arraySection.commands) {
        if (command->scope != SCOPE_LOGICAL_DRIVE)
            continue;
        if (command->kind == CommandType::LOGICAL_DRIVE || command->kind == CommandType::CACHING_LOGICAL_DRIVE)
            number = command->value;
        else if (command->kind == CommandType::RAID && !command->value.empty() &&
                 !Schema::LogicalDrive::isFaultTolerantLevel(Common::string(command->value.c_str()))) {
            errors.addError(ERROR_CANNOT_CHANGE_SPARE,
                            ", Array: " + identifier + ", OnlineSpare= " + spareList + ": Logical Drive " + number +
                                " is RAID " + ScriptModel::stripRaidValuePrefix(command->value) +
                                ", which has no fault tolerance; an array with spares needs fault-tolerant logical drives");
            return false;
        }
    }
    return true;
}

ArrayIdentifierUse judgeArrayIdentifier(const ArrayRequest& request, bool exists, int nextNumber, CError& errors)
{
    const std::string& identifier = request.identifier;
    if (identifier.empty()) {
        errors.addError(ERROR_ARRAY_NOT_SPECIFIED, "");
        return ArrayIdentifierUse::REFUSED;
    }
    if (exists) {
        if (!request.drives.empty() || !request.spares.empty()) {
            errors.addError(ERROR_ARRAY_EXISTS, ", requested Array ID: " + identifier);
            return ArrayIdentifierUse::REFUSED;
        }
        return ArrayIdentifierUse::EXISTING;
    }
    // A letter that is not one or two capitals has no number and is never next.
    if (identifier != NEXT_WORD && arrayLetterToIndex(identifier) != nextNumber) {
        const std::string next = arrayIndexToLetter(nextNumber);
        errors.addError(ERROR_NOT_NEXT_ARRAY, ", requested Array ID: " + identifier + ", next available: " +
                                                  (next.empty() ? std::string(NEXT_WORD) : next));
        return ArrayIdentifierUse::REFUSED;
    }
    return ArrayIdentifierUse::NEW;
}
