// CReconfigActioneer: applies a script whose Action is Reconfigure. Such a script
// names existing arrays by label and existing logical drives by number and says
// what to change: arrays are split, joined, given other data or spare drives;
// logical drives are renumbered, deleted, resized, migrated and re-cached. Nothing
// is created. Each controller section is applied from its last array to its first
// and, within an array, from its last logical drive to its first, so that
// deletions run from the highest-numbered drive down.
//
// The run and the single logical-drive changes live in reconfigure.cpp, the
// modify step in modify_logical_drive.cpp, the array section in
// reconfigure_array.cpp, the transformations in array_transform.cpp and split
// and join in split_join.cpp.
#pragma once

#include <string>
#include <vector>

#include "actioneers/actioneer.h"
#include "common/string.h"
#include "core/operation_return.h"

class CReconfigActioneer : public CActioneer {
public:
    explicit CReconfigActioneer(CError* error);
    ~CReconfigActioneer() override;

    void run() override;
    // The run's steps for one section: the maintenance, the presentation
    // state and path mode, each array sub-section from the last, then the
    // controller settings. Dry, ahead of a clear, on the stage.
    bool applySection(ScriptControllerSection* record);

    // The value of the first ARRAY or CACHING_ARRAY command; empty when none.
    std::string getArrayLabelText(ScriptControllerSection* arraySection);
    // The device's zero-based number for the first LOGICAL_DRIVE or
    // CACHING_LOGICAL_DRIVE command's one-based number; empty when there is none,
    // or when the script number is no whole number from 1 to the largest the device
    // can hold.
    std::string getLogicalDriveNumberText(ScriptControllerSection* driveSection);

    // --- Logical-drive changes (reconfigure.cpp). ---
    bool deleteLogicalDrive(ActioneerDevice logicalDrive);
    void fillMigrationDefaults(ActioneerDevice logicalDrive, std::string& raid, std::string& stripeSize,
                               std::string& parityGroups);
    bool migrateLogicalDrive(ActioneerDevice logicalDrive, ActioneerDevice array, std::string raid,
                             std::string stripeSize, std::string parityGroups);
    // sizeCommand, the script line the size comes from, names the request in a failure.
    bool extendLogicalDrive(ActioneerDevice logicalDrive, ActioneerDevice array, const std::string& size,
                            const std::string& sizeBlocks, bool allowShrink, const ScriptCommand* sizeCommand = nullptr);
    bool setCachingWritePolicy(ActioneerDevice logicalDrive, const std::string& writePolicy);

    // --- One logical-drive sub-section (modify_logical_drive.cpp). ---
    bool modifyLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice logicalDrive, ActioneerDevice array);

    // --- One array sub-section (reconfigure_array.cpp). ---
    bool reconfigureArray(ScriptControllerSection* arraySection);
    bool changeArrayDrives(ActioneerDevice array, const std::string& driveList, const std::string& spareList,
                           const std::string& spareMode, bool isCachingArray);
    bool isSameDriveSet(ActioneerDevice array, const std::string& driveList);
    bool isShrinkRequest(ActioneerDevice array, const std::string& driveList);
    bool isExpandRequest(ActioneerDevice array, const std::string& driveList);
    bool isMoveRequest(ActioneerDevice array, const std::string& driveList);

    // --- Array transformations (array_transform.cpp). ---
    bool moveArray(ActioneerDevice array, const std::string& driveList);
    bool shrinkArray(ActioneerDevice array, const std::string& driveList);
    bool expandArray(ActioneerDevice array, const std::string& driveList);
    // The logical drives ("Logical Drive <n>") that lie on fewer drives than
    // their array: an expansion stopped part way.
    std::vector<std::string> logicalDrivesBehindArrayDrives(ActioneerDevice array);
    // An expansion that stopped part way: finished when the list is the array's
    // drives, else refused with the drives the list must name.
    bool finishExpansion(ActioneerDevice array, const std::string& driveList,
                         const std::vector<std::string>& behindDrives);

private:
    // SIZE=0: deletes the drive, and its array when it was the array's only one;
    // every further change the section asks of the drive is reported, not run.
    bool deleteWholeLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice logicalDrive,
                                 ActioneerDevice array, const std::string& number);
    // One array sub-section and its logical-drive sub-sections; false ends the run.
    bool applyArraySection(ScriptControllerSection* arraySection, const ActioneerDevice& controller);
    // Resolves a drive list below the array's controller for a transformation: true
    // when at least one drive came back and nothing was reported.
    bool resolveTransformDrives(const ActioneerDevice& array, const std::string& driveList,
                                Common::list<ActioneerDevice>& drives, std::vector<std::string>& problems);
    void reportUnresolvedDrives(const std::vector<std::string>& problems);
    // The drive arguments (and the type argument when named), the run, and the
    // re-enumeration of the array after a success.
    Core::OperationReturn runTransform(const ActioneerDevice& array,
                                       const Common::shared_ptr<Core::DeviceOperation>& operation,
                                       const Common::list<ActioneerDevice>& drives, const char* typeAttribute,
                                       const char* typeValue);
};

// Renumbers the logical drive to the script's one-based target; false after its
// error entry (2834 for a target outside 1 to the controller's maximum, 3044, 3045).
// run: the actioneer whose step it is, which sends it its one way
// (CActioneer::send); as for performOperationByName, it has no default.
bool renumberLogicalDrive(ActioneerDevice controller, ActioneerDevice logicalDrive, const std::string& target,
                          CError& error, CActioneer& run);

// The Common::string twin of getAttributeText: an empty device leaves out as it was.
bool getAttributeString(const ActioneerDevice& device, const Common::string& name, Common::string& out);
// The failure reason a result carries, as its raw text; empty when none.
std::string getFailureReasonText(const Core::OperationReturn& result);

// Split and join (split_join.cpp); each adds its own entries.
// run: as for renumberLogicalDrive.
bool splitArray(ActioneerDevice array, const std::string& splitValue, CError& error, CActioneer& run);
bool joinArrays(ActioneerDevice array, ActioneerDevice target, CError& error, CActioneer& run);
