// CActioneer: applies a parsed script to the discovered controllers. The base
// binds the capture model and the script, matches the script's controller
// sections to controllers, and holds the steps every run shares: the
// per-section maintenance (clear configuration, firmware flash), SSP state and
// path mode, the splitting of a section into array and logical-drive
// sub-sections, drive selection, array creation and spares, and the
// logical-drive presentation settings. Each concrete actioneer's run applies
// the sections in its own way.
//
// Every step returns a truth value and never throws; the step that meets a
// failure adds the numbered entry to the error collector itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/containers.h"
#include "actioneers/dry_scope.h"
#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/operation_return.h"
#include "script/controller_model.h"
#include "script/script_commands.h"

class CError;
class ConfigCapture;
class InputFileReader;

typedef Common::shared_ptr<Core::Device> ActioneerDevice;
typedef std::vector<ScriptCommand*> ScriptCommandList;

// A controller with the script commands that apply to it, in script order: a
// whole matched section, or an array, logical-drive or initiator sub-section.
struct ScriptControllerSection {
    // A matched section: the command table's own list, which the table owns.
    ScriptControllerSection(Controller* owner, ScriptCommandList* tableCommands);
    // A sub-section: a list of its own, owned by the record.
    explicit ScriptControllerSection(Controller* owner);

    // The capture model's; never null.
    Controller* controller;
    // Never null: the table's list, or ownedCommands.
    ScriptCommandList* commands;
    std::unique_ptr<ScriptCommandList> ownedCommands;

    const ActioneerDevice& device() const { return controller->m_device; }
};

typedef std::vector<std::unique_ptr<ScriptControllerSection>> ScriptSectionList;

class DryScope;
typedef std::vector<std::unique_ptr<Controller>> ControllerList;

class CActioneer {
public:
    // The operation set-up that init runs once the script's controllers are
    // matched: the program's full set-up (ConfigCapture::setupOperations)
    // unless another was installed. Tests install their own.
    typedef void (*OperationSetup)();
    static void setOperationSetup(OperationSetup setup);

    explicit CActioneer(CError* error);
    virtual ~CActioneer();
    CActioneer(const CActioneer&) = delete;
    CActioneer& operator=(const CActioneer&) = delete;

    // Binds the capture model and the reader's script, matches the controller
    // sections and, when no error was recorded, runs the operation set-up;
    // reset is the command line's request to clear each matched controller
    // first.
    void init(ConfigCapture* capture, InputFileReader* reader, bool reset);
    // The same on a controller list and a command table of the caller's; both
    // must outlive the actioneer.
    void init(const ControllerList& controllers, ScriptCommandTable& table, bool reset);
    virtual void run() = 0;

    const ScriptSectionList& controllerSections() const { return m_controllerSections; }

    // --- Framework. ---
    static ScriptCommand* findCommand(const ScriptCommandList& commands, int level, int kind);
    bool applyControllerMaintenance(ScriptControllerSection* section);
    // Whether the section's own ClearConfigurationWithDataLoss asks for a clear.
    static bool scriptClearsConfiguration(ScriptControllerSection* section);
    // Whether the run clears the section's controller first: the reset flag
    // for the first section that names it, or ClearConfigurationWithDataLoss=
    // YES.
    bool clearsConfiguration(ScriptControllerSection* record) const;
    // Whether the reset flag clears the controller before this section: the
    // first that names it.
    bool resetClears(const ScriptControllerSection* record) const;
    // True when the configuration was cleared or was already clear.
    bool clearConfiguration(ScriptControllerSection* section);
    // A controller that does not offer the clear: true, with a warning in
    // errors, when it holds nothing to clear, else false with the entry that
    // says why.
    bool clearNotOffered(ActioneerDevice device, CError& errors);
    // Before a clear, sending nothing: false, with the clear's own entry in
    // errors, for a controller that cannot be cleared whatever the script
    // says.
    bool clearPossible(ActioneerDevice device, CError& errors);
    // Re-reads the section's controller before its commands; false, with an
    // error for each, when a logical drive's drives cannot be read, as its
    // drives would look free. Dry, it is refused unread, as readAgain
    // refuses a device off the stage: the check fails for it.
    bool readController(ScriptControllerSection* section);
    // Dry, it reads the image and checks that the controller offers the
    // flash, with the same entries, and sends nothing.
    bool flashControllerFirmware(ActioneerDevice device, const std::string& fileName);
    static void getSspAndPathModeFlags(ScriptControllerSection* section, bool& sspEnabled, bool& automaticPath);
    bool applySspStateAndPathMode(ScriptControllerSection* section);
    // The PreferredPathMode= step; dry, it checks that the controller offers
    // the operation and its argument takes the value, with the same entry,
    // and sends nothing.
    bool applyPathMode(ActioneerDevice controller, const ScriptCommand& mode);
    ScriptSectionList splitArraySections(ScriptControllerSection* section, bool& ok);
    ScriptSectionList splitLogicalDriveSections(ScriptControllerSection* arraySection, bool& ok);
    void dumpMatchedControllers() const;

    // --- Drive selection. ---
    // The drive's role as the selection and the spares see it: its drive
    // type.
    std::string driveRole(const ActioneerDevice& drive) const;
    // The IDs of the controller's drives whose role is unassigned, in search
    // order.
    std::vector<std::string> unassignedDriveIds(ActioneerDevice controller) const;
    ActioneerDevice findDriveById(ActioneerDevice start, const std::vector<std::string>& parts, bool unassignedOnly,
                                  std::string& errorText);
    Common::list<ActioneerDevice> selectDrives(ActioneerDevice start, const std::string& driveList,
                                               const std::string& interfaceType, bool unassignedOnly,
                                               std::vector<std::string>& errors);
    // Nothing in the program calls it; it stays with the rest of the class's interface.
    std::string getDriveInterfaceById(ActioneerDevice controller, const std::string& driveId);

    // --- Arrays and logical drives. ---
    static ActioneerDevice findArrayByLabel(ActioneerDevice controller, const std::string& label);
    // Nothing in the program calls it; it stays with the rest of the class's interface.
    static ActioneerDevice findArrayByNumber(ActioneerDevice controller, const std::string& number);
    static ActioneerDevice findLogicalDriveByNumber(ActioneerDevice array, const std::string& number);
    bool deleteArray(ActioneerDevice array);
    // Only an array that this run created is ever removed (see createdArrays).
    void deleteArrayIfEmpty(ActioneerDevice array);
    ActioneerDevice createArray(ActioneerDevice controller, bool caching, const std::string& driveList,
                                const std::string& interfaceType, const std::string& spareList,
                                const std::string& rebuildMode);
    bool setArraySpares(ActioneerDevice array, const std::string& driveList,
                        const std::string& spareList, const std::string& rebuildMode);
    // The data drives a new array of the controller takes for the drive
    // list, the drive type and the spare list; false, with the entry made,
    // when there are none to take.
    bool chooseArrayDrives(ActioneerDevice controller, const std::string& driveList, const std::string& interfaceType,
                           const std::string& spareList, Common::list<ActioneerDevice>& drives);
    // The spares the array (label, the interface of its drives, its current
    // spares) gets for the spare list: none for NO; false, with the entry
    // made, when they cannot be found.
    // arrayDrives: the drive IDs the array takes as data drives, which a
    // refused spare's entry tells apart from another array's.
    bool chooseSpares(ActioneerDevice controller, const std::string& label, const std::string& driveInterface,
                      const std::vector<std::string>& current, const std::string& spareList,
                      Common::list<ActioneerDevice>& spares, const std::vector<std::string>& arrayDrives = {});
    std::string getArrayDriveInterface(ActioneerDevice array);

    // --- Logical-drive presentation and paths. ---
    bool applyLogicalDriveSettings(ScriptControllerSection* section, ActioneerDevice logicalDrive,
                                   const std::string& text);
    bool setSSPState(ActioneerDevice controller, const std::string& value);
    bool setSSPAccess(ActioneerDevice logicalDrive, const std::string& adapterList);
    bool setPreferredPath(ActioneerDevice logicalDrive, const std::string& slotText);
    static ActioneerDevice findStorageSystem(ActioneerDevice device);
    static bool isSSPEnabled(ActioneerDevice device);
    // Whether the controller cannot be brought to the presentation state asked
    // for (wanted: on) whatever it holds: the state differs and the
    // controller carries none of its own to change.
    static bool lacksPresentationState(ActioneerDevice controller, bool wanted);
    static ActioneerDevice findController(ActioneerDevice device);

    // --- Controller settings, boot volumes, host modes, chassis name and
    // array-transformation helpers. Defined by the settings and reconfigure
    // modules of this folder (their own files), not here. ---
    // notApplied, where given, gets the section's setting lines that a
    // failure left unapplied, in script order: from the refused one on,
    // with those applied after the walk that it kept from running.
    // hostLinesLeft, where given, gets its host lines left so.
    bool applyControllerSettings(ScriptControllerSection* section,
                                 std::vector<const ScriptCommand*>* notApplied = nullptr,
                                 std::vector<const ScriptCommand*>* hostLinesLeft = nullptr);
    bool hasControllerSettings(ScriptControllerSection* section);
    // The section's controller setting lines, in script order: those the run
    // applies after every array and logical drive.
    static std::vector<const ScriptCommand*> controllerSettingLines(const ScriptCommandList& commands);
    // The section's host lines (HBA_WW_ID= and the lines of its host), in
    // script order: those the run applies after the controller settings.
    static std::vector<const ScriptCommand*> hostLines(const ScriptCommandList& commands);
    bool setBootVolume(ActioneerDevice controller, ScriptCommand* command, std::string& failureText);
    // hostLinesLeft, where given, gets the host lines a failure left
    // unapplied, in script order: every line of the refused host and of
    // the hosts after it.
    bool applyInitiatorCommands(ScriptControllerSection* section,
                                std::vector<const ScriptCommand*>* hostLinesLeft = nullptr);
    std::vector<ScriptCommandList> groupInitiatorCommands(ScriptControllerSection* section, bool& ok);
    // What the host lines' steps refuse before they send anything, whatever
    // the configuration: a line before its host's HBA_WW_ID, a connection
    // name with a character no name takes, a host the controller does not
    // see. False with the entry made; value: the line's (a connection name).
    bool hostLineAccepted(ActioneerDevice controller, const std::string& adapterId, CommandType kind,
                          const std::string& value);
    bool setHostMode(ActioneerDevice controller, const std::string& adapterId, const std::string& hostMode);
    bool setConnectionName(ActioneerDevice controller, const std::string& adapterId,
                           const std::string& connectionName);
    bool setChassisName(ActioneerDevice device, const std::string& chassisName);
    bool setArrayAccelerator(ActioneerDevice controller, ActioneerDevice logicalDrive, const std::string& value);
    unsigned getDriveCountIncrement(ActioneerDevice array, const std::string& operationName,
                                    const std::string& typeAttributeName, const std::string& typeValue);

    CError* error() const { return m_error; }

    // Whether the steps run dry ahead of a clear or of a run's first write
    // (a DryRun lives): each judges its line as it would send it, on the
    // controller staged as the clear, or as it is, and the earlier steps
    // leave it, and sends nothing.
    bool dry() const { return m_dryRun != nullptr; }
    // How much of the device a reading takes in: the device and every device
    // below it, or the device alone, its children neither found again nor
    // read.
    enum class Reading { WITH_CHILDREN, ALONE };
    // The device read again after a step changed it; dry, the stage's tree
    // listed again, as the stage alone knows what the tree must say, and a
    // device the stage does not hold is not read but refused, as the send
    // fuse refuses a send: the check fails for it. The one way a step reads
    // the controller again (the layer checker refuses any other): a reading
    // of its own would throw the stage away.
    void readAgain(ActioneerDevice device, Reading reading = Reading::WITH_CHILDREN) const;

    // The one way a step's operation reaches its device: performed, with
    // its result. In a dry run it is not sent: its arguments go, as a run's
    // would, effectOnStage makes its change on the stage and gives the
    // result the step goes on with; one that works in the tree alone runs
    // as it is. A send with no effect is refused unsent, with a failed
    // result, and fails the check. A function outside the class that a
    // step calls takes the actioneer whose step it is and sends through it.
    Core::OperationReturn send(const ActioneerDevice& device,
                               const Common::shared_ptr<Core::DeviceOperation>& operation,
                               const StageEffect& effectOnStage);

    // The step's operation by name, or in a dry run its dry form: whether the
    // device, as the stage holds it, offers it, with the same answer and text
    // (the operation judges its argument only as it sends it).
    bool runOperationByName(ActioneerDevice device, const std::string& operationName,
                            const std::string& attributeName, const std::string& value, const ScriptCommand* command,
                            std::string& errorText);

protected:
    void matchControllers();
    // The section and every later one that names its controller, in order.
    std::vector<ScriptControllerSection*> sectionsFrom(size_t index) const;
    // Before a clear, sending nothing: false, with the clear's own entry
    // made, for a controller that cannot be cleared whatever the script
    // says; a warning of the clear is the run's to give when it clears.
    bool clearReachable(ScriptControllerSection* record);
    // The controller's sections from the one that clears it, each applied by
    // the run's own function for a section (applySection), in order and
    // dry, on the controller staged as the clear leaves it; whileStaged, when
    // given, then judges the stage with the steps' outcome and collector.
    // False, with the run's own entries made, at the first refusal or where
    // a step tried to send. AS_IT_IS: the same on the controller as it
    // stands, for a run that clears nothing, before its first write.
    bool judgeOnStage(const std::vector<ScriptControllerSection*>& sections,
                          const std::function<bool(ScriptControllerSection*)>& applySection,
                          const std::function<bool(bool, CError&)>& whileStaged = nullptr,
                          StageStart start = StageStart::CLEARED);
    // Which sections of a run clear their controller first.
    typedef std::function<bool(ScriptControllerSection*)> ClearPredicate;
    // Made for one controller once the clear's reach is judged and before its
    // stage stands (what the run must read of the controller as it is), it
    // gives the judge of the stage that judgeOnStage calls as whileStaged.
    typedef std::function<std::function<bool(bool, CError&)>(const std::vector<ScriptControllerSection*>&)>
        StageJudgeMaker;
    // Whether the run's entries name the section's controller: the
    // auto-configure run's name none.
    enum class EntryContext { CONTROLLER, NONE };
    // The run's check before any of its clears: each controller is judged
    // once, from the first of its sections that clears it (clears), with every
    // later section for it: read, its clear's reach judged, then every one of
    // them applied dry (judgeOnStage with applySection and the judge that
    // makeStageJudge, when given, makes for it). False, with the entries
    // made, at the first controller whose script is refused; no controller is
    // judged after it. A clear that logical drives in use keep from being
    // made refuses the run too, but only once every controller's script has
    // passed: the first such controller's entry comes last.
    bool judgeClearsBeforeRun(const ClearPredicate& clears, EntryContext context,
                              const std::function<bool(ScriptControllerSection*)>& applySection,
                              const StageJudgeMaker& makeStageJudge = nullptr);
    // The first section, in match order, for the record's controller that
    // matching takes; null when none does.
    const ScriptControllerSection* firstSectionFor(const ScriptControllerSection* record,
                                                   const ClearPredicate& matching) const;
    // Whether the array is one this run's createArray made.
    bool createdThisRun(const ActioneerDevice& array) const;

    bool m_reset = false;
    ScriptSectionList m_controllerSections;
    CError* m_error;
    ConfigCapture* m_capture = nullptr;
    ScriptCommandTable* m_commandTable = nullptr;
    const ControllerList* m_controllers = nullptr;
    // Unique ids of the arrays createArray made in this run.
    std::vector<std::string> m_createdArrays;
    // Whether the last access list refused named an id of an adapter's form
    // that no listed host has: a box lists its hosts only once it holds a
    // drive, so that refusal can come after the drive was made.
    bool m_accessNamedNoHost = false;
    // The drives a new array's drive list named where the selection refused
    // it, each trimmed, and where its last entry stands in the collector:
    // what tells a refusal of an array the clear keeps drives of, by data.
    struct RefusedArrayDrives {
        std::vector<std::string> drives;
        std::size_t entry = 0;
    };
    std::optional<RefusedArrayDrives> m_refusedArrayDrives;
    // The check that runs the steps dry ahead of a clear or of the first
    // write (a DryRun), while it lives; null in the run. It sets and clears it.
    DryScope* m_dryRun = nullptr;

private:
    friend class DryRun;
};
