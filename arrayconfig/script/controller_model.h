// Controller: the script front end's picture of one discovered RAID controller, a local
// array controller or an external storage system seen through its array controllers.
// A flat record of texts read once from the device tree, it serves the capture writers,
// the matching of a script's "Controller=" values, and the order of the capture list.
#pragma once

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"
#include "script/array_model.h"
#include "script/initiator_model.h"

// Whether a script's controller identifier names the controller with these identity
// texts: equal ignoring ASCII case after trimming the identifier, or equal to the
// identifier with every space removed from both. An identifier that is empty after
// trimming names no controller.
bool controllerIdentifierMatches(const std::string& identifier, const std::string& id, const std::string& wwnPort,
                                 const std::string& boxName, const std::string& serialNumber);

class Controller {
public:
    // The slot number of a controller whose slot is unknown: after every known slot.
    static constexpr int UNKNOWN_SLOT_NUMBER = (1 << 24) - 1;

    explicit Controller(Common::shared_ptr<Core::Device> device);
    ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    bool matchesIdentifier(std::string identifier) const;
    bool needsUpdatedStorageModVersion() const;
    // Local controllers first, in IO location and slot order; then external ones in
    // serial-number order. A strict weak order.
    static bool SortPredicate(Controller const* a, Controller const* b);

    void writeIni(std::FILE* file) const;
    void writeXml(std::FILE* file) const;

    bool isLocal() const;

    Common::shared_ptr<Core::Device> m_device;
    std::string m_id;
    std::string m_slotText;
    int m_slotNumber = UNKNOWN_SLOT_NUMBER;
    std::string m_ioCabinet;
    std::string m_ioBay;
    std::string m_ioChassis;
    bool m_hasIoLocation = false;
    std::string m_boxName;
    std::string m_wwnPort;
    std::string m_activeControllerWwn;
    std::string m_serialNumber;
    std::string m_name;
    std::string m_chassisName;
    std::string m_location;
    std::string m_firmwareFamily;
    std::string m_firmwareVersion;
    std::string m_firmwareBuild;
    std::string m_optionRomVersion;
    std::string m_optionRomBuild;
    std::string m_status;
    std::string m_controllerState;
    std::string m_readCache;
    std::string m_writeCache;
    std::string m_hasSplitCache;
    std::string m_rebuildPriority;
    std::string m_expandPriority;
    std::string m_surfaceScanDelay;
    std::string m_surfaceScanMode;
    std::string m_driveWriteCache;
    std::string m_noBatteryWriteCacheSupported;
    std::string m_noBatteryWriteCache;
    std::string m_bootVolumePrimary;
    std::string m_bootVolumeSecondary;
    std::string m_aceSupported;
    std::string m_aceEnabled;
    std::string m_mnpDelay;
    std::string m_irpEnable;
    std::string m_dpoEnable;
    std::string m_elevatorSort;
    std::string m_queueDepth;
    std::string m_predictiveSpareRebuild;
    std::string m_roamingSpareSupport;
    std::string m_sspState;
    std::string m_preferredPathMode;
    std::vector<std::string> m_unassignedDrives;
    // Of those, the drives the last read could not identify.
    size_t m_unidentifiedUnassignedDrives = 0;
    std::vector<Array> m_arrays;
    std::vector<Initiator> m_initiators;

private:
    void readLocalIdentity();
    void readStorageSystemIdentity(const Common::shared_ptr<Core::Device>& storageSystem);
    void readStorageSystem();
    void readCommonSettings();
    void writeSettingsIni(std::FILE* file) const;
    void writeSettingsXml(std::FILE* file) const;
    void writeHeading(std::FILE* file, bool xml) const;
};
