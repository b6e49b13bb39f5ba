// Changes the everyday settings of an array controller or storage system:
// the read/write split of its cache, the rebuild and expand priorities, the
// start-up prompt timeout and the background surface analysis.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_CONTROLLER_PARAMETERS_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_CONTROLLER_PARAMETERS_H

#include "commands/bmic_command.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteManageControllerParameters : public Schema::VisitorStorageSystem,
                                        public Schema::VisitorArrayController,
                                        public Core::DeviceOperation,
                                        public Core::CapabilityPublisher {
public:
    WriteManageControllerParameters();
    ~WriteManageControllerParameters() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    Core::OperationReturn execute(Core::Device& device, BMICDevice& access);

    // "ATTR_VALUE_CACHE_RATIO_<read>_<write>": both percentages; a text
    // without the second number gives the first for both, one shorter than
    // the prefix gives 0 for both.
    static void parseCacheRatio(const Common::string& ratio, double& readPercent, double& writePercent);
    // The share of the cache that battery or flash backs, in percent; 0 for
    // a controller that reports no cache size.
    static double getBatteryBackedCachePercent(const Core::Device& controller);
    static bool hasCachingLogicalDrive(const Common::shared_ptr<Core::Device>& controller);
    static void addScheduleCapabilities(Core::Capability& parent, const Core::Device& device, const char* startName,
                                        const char* durationName);
    // The write and read cache sizes for the percentages of the total (whole
    // units, the shift factor applied and taken off again); the read size is
    // what the write size leaves, 0 when no share is read.
    static void splitCache(std::uint16_t total, std::uint8_t shift, double readPercent, double writePercent,
                           std::uint16_t& writeSize, std::uint16_t& readSize);
};

}  // namespace Operations

#endif
