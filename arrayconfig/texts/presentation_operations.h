// The presentation operations: read operations that turn identifying
// attributes already published on a device into the names and labels people
// read, and publish those on the same device. They send no command.
#pragma once
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "schema/device_class.h"

namespace Operations {

// One fixed text for the storage-system family: the default name of a storage
// system and of a remote controller whose model is not known.
extern const char STORAGE_SYSTEM_FAMILY_NAME[];

// The model name of an array controller or failed controller.
Common::string controllerMarketingName(const Common::shared_ptr<Core::Device>& device);
// The name of a host bus adapter or non-RAID controller.
Common::string hostBusAdapterMarketingName(const Common::shared_ptr<Core::Device>& device);

// Seam to the SEP product-id lookup of the discovery layer, which lies above
// this one: maps a known enclosure product id to its family product id. Unset,
// the enclosure rule skips that second lookup.
typedef Common::string (*FamilyProductIdLookup)(const Common::shared_ptr<Core::Device>& device);
void setFamilyProductIdLookup(FamilyProductIdLookup lookup);

// Shape shared by every member: read kind, phase mask 7, no arguments,
// available on every device of its class.
class PresentationOperation : public Core::DeviceOperation {
public:
    PresentationOperation();
    ~PresentationOperation() override;
    int getKind() const override;

protected:
    // Publishes text under name on the device unless the text is empty; the
    // result is always success and carries nothing else.
    static Core::OperationReturn publishName(Core::Device& device, const char* name, const Common::string& text);
};

class ReadArrayControllerPresentation : public Schema::VisitorArrayController, public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
};

class ReadFailedArrayControllerPresentation : public Schema::VisitorFailedArrayController,
                                              public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::FailedArrayController& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    static Common::string marketingName(const Common::shared_ptr<Core::Device>& device);
};

class ReadArrayPresentation : public Schema::VisitorArray, public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::Array& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    // The letter label of the array number: 0 A, 25 Z, 26 AA ... 702 AAA;
    // empty without an array number.
    static Common::string arrayLabel(const Common::shared_ptr<Core::Device>& device);
};

class ReadHostBusAdapterPresentation : public Schema::VisitorHostBusAdapter,
                                       public Schema::VisitorNonBrivaneController,
                                       public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::HostBusAdapter& device) override;
    Core::OperationReturn visit(Schema::NonBrivaneController& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
};

class ReadSEPPresentation : public Schema::VisitorSEP, public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::SEP& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    static Common::string marketingName(const Common::shared_ptr<Core::Device>& device);
};

class ReadStorageEnclosurePresentation : public Schema::VisitorStorageEnclosure, public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::StorageEnclosure& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    static Common::string marketingName(const Common::shared_ptr<Core::Device>& device);
};

class ReadStorageSystemPresentation : public Schema::VisitorStorageSystem, public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    static Common::string marketingName(const Common::shared_ptr<Core::Device>& device);
};

class ReadPhysicalDrivePresentation : public Schema::VisitorPhysicalDrive,
                                      public Schema::VisitorNonBrivanePhysicalDrive,
                                      public PresentationOperation {
public:
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Core::OperationReturn visit(Schema::NonBrivanePhysicalDrive& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    // The block count under which the drive's size is sold, in 1024-based
    // units; empty without a total block count.
    static Common::string marketingBlocks(const Common::shared_ptr<Core::Device>& drive);
    // Where the drive's bay lies relative to the controller memory, on the one
    // model whose bays are known; the NONE value otherwise.
    static Common::string locationHint(const Common::shared_ptr<Core::Device>& drive);
};

// Declares every presentation operation for its device classes.
void registerPresentationOperations();

}  // namespace Operations
