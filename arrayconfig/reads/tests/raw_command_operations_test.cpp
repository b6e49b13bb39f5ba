// The raw BMIC and SCSI command operations on a device whose access answers
// as told: argument checks, the filters, and how each outcome of the
// caller's command reaches the result. Expected values are the statuses the
// device was made to report, written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/device.h"
#include "reads/raw_command_operations.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace raw_command_operations_test {

namespace {

using namespace Operations;
typedef Common::shared_ptr<Core::Device> Ptr;
typedef Common::shared_ptr<Core::DeviceOperation> Operation;

const char* const ABSENT = "<absent>";

// What the device reports for every request it is handed.
struct Outcome {
    std::uint32_t lowLevelStatus = 0;  // not 0: not delivered
    std::uint16_t commandStatus = 0;
    std::uint8_t scsiStatus = 0;
    std::uint8_t senseKey = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
};

template <class Request>
bool answer(const Outcome& outcome, Request& request)
{
    if (outcome.lowLevelStatus != 0) {
        request.lowLevelStatus = outcome.lowLevelStatus;
        return false;
    }
    request.commandStatus = outcome.commandStatus;
    request.scsiStatus = outcome.scsiStatus;
    if (outcome.senseKey != 0 && request.senseBuffer != nullptr && request.senseLength >= 18) {
        std::memset(request.senseBuffer, 0, 18);
        request.senseBuffer[0] = 0x70;
        request.senseBuffer[2] = outcome.senseKey;
        request.senseBuffer[12] = outcome.asc;
        request.senseBuffer[13] = outcome.ascq;
        request.senseLength = 18;
    } else {
        request.senseLength = 0;
    }
    return outcome.scsiStatus == 0;
}

class AccessDevice : public Core::DeviceComposite, public BMICDevice, public SCSIDevice {
public:
    Common::string buildUniqueId() const override { return "access"; }
    Common::shared_ptr<Core::Device> clone() const override { return Ptr(new AccessDevice(*this)); }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }

    bool bigEndianDriveIndex() const override { return false; }
    std::uint16_t maxLogicalDrives() const override { return 32; }
    std::uint16_t maxPhysicalDrives() const override { return 128; }
    bool send(BmicRequest& request) override
    {
        ++bmicSends;
        return answer(outcome, request);
    }
    std::uint32_t transferSize(const std::uint8_t&) override { return 0; }
    void setTransferSize(const std::uint8_t&, const std::uint32_t&) override {}

    bool send(ScsiRequest& request) override
    {
        ++scsiSends;
        return answer(outcome, request);
    }
    std::uint32_t queryFlag() const override { return 0; }
    bool rescan() override { return false; }

    Outcome outcome;
    int bmicSends = 0;
    int scsiSends = 0;
};

// A caller's own BMIC command: one fixed request, 512 bytes in, no probing
// or conversion of its own.
class CallersBmicCommand : public BmicCommand {
protected:
    bool send(BMICDevice& device, BmicRequest& request) override
    {
        request.opcode = 0x11;
        request.direction = BmicDirection::DATA_IN;
        request.dataBuffer = data;
        request.dataLength = sizeof data;
        return device.send(request);
    }

private:
    std::uint8_t data[512] = {};
};

// A device with neither access.
class PlainDevice : public Core::Device {
public:
    Common::string buildUniqueId() const override { return "plain"; }
    Common::shared_ptr<Core::Device> clone() const override { return Ptr(new PlainDevice()); }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }
};

std::string text(const Core::AttributeSource& source, const char* name)
{
    return source.hasAttribute(name) ? source.getValueString(name).c_str() : ABSENT;
}

template <class T>
void setArgument(const Operation& operation, const char* name, const T& value)
{
    operation->setArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply,
                                                           Core::AttributePair(name, Core::AttributeValue(value))));
}

struct MemberRow {
    const char* name;
    Operation operation;
    const char* operationName;
    int kind;
    int phaseMask;
};

TEST(RawCommandOperations, NamesKindsAndPasses)
{
    const MemberRow rows[] = {
        {"readBmic", Operation(new ReadBMICCommand()), "OPERATION_READ_BMIC_COMMAND", 0, 0},
        {"writeBmic", Operation(new WriteBMICCommand()), "OPERATION_WRITE_BMIC_COMMAND", 1, 7},
        {"readScsi", Operation(new ReadSCSICommand()), "OPERATION_READ_SCSI_COMMAND", 0, 0},
        {"writeScsi", Operation(new WriteSCSICommand()), "OPERATION_WRITE_SCSI_COMMAND", 1, 7},
    };
    for (const MemberRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(row.operation->getName().c_str()), row.operationName);
        EXPECT_EQ(row.operation->getKind(), row.kind);
        EXPECT_EQ(row.operation->getPhaseMask(), row.phaseMask);
    }
}

struct FilterRow {
    const char* name;
    Operation operation;
    Ptr device;
    const char* reason;  // null: available
};

TEST(RawCommandOperations, FiltersAskForTheFamilysAccess)
{
    const Ptr access(new AccessDevice());
    const Ptr plain(new PlainDevice());
    const char* const notBmic =
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_BMIC_DEVICE;
    const char* const notScsi =
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE;
    const FilterRow rows[] = {
        {"readBmicOnAccess", Operation(new ReadBMICCommand()), access, nullptr},
        {"writeBmicOnAccess", Operation(new WriteBMICCommand()), access, nullptr},
        {"readScsiOnAccess", Operation(new ReadSCSICommand()), access, nullptr},
        {"writeScsiOnAccess", Operation(new WriteSCSICommand()), access, nullptr},
        {"readBmicOnPlain", Operation(new ReadBMICCommand()), plain, notBmic},
        {"writeBmicOnPlain", Operation(new WriteBMICCommand()), plain, notBmic},
        {"readScsiOnPlain", Operation(new ReadSCSICommand()), plain, notScsi},
        {"writeScsiOnPlain", Operation(new WriteSCSICommand()), plain, notScsi},
        {"nullDevice", Operation(new ReadBMICCommand()), Ptr(), notBmic},
    };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Core::FilterReturn answer = row.operation->getFilter()->apply(row.device);
        EXPECT_EQ(answer.isAvailable(), row.reason == nullptr);
        EXPECT_EQ(text(answer, Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON),
                  row.reason == nullptr ? ABSENT : row.reason);
    }
}

class RawCommandVisit : public ::testing::Test {
protected:
    void SetUp() override { BmicCommand::setRetryPause([](unsigned) {}); }
    void TearDown() override { BmicCommand::setRetryPause(nullptr); }

    AccessDevice* access = new AccessDevice();
    Ptr device{access};
};

TEST_F(RawCommandVisit, ArgumentMissingOrInvalidSendsNothing)
{
    SenseControllerCommand<IdentifyControllerTrait> identify;
    BmicCommand* bmicNull = nullptr;
    TestUnitReady ready;
    struct Row {
        const char* name;
        Operation operation;
        std::function<void(const Operation&)> setUp;
        const char* status;
        const char* argument;
    };
    const Row rows[] = {
        {"bmicMissing", Operation(new ReadBMICCommand()), [](const Operation&) {},
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
         Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND},
        {"scsiMissing", Operation(new WriteSCSICommand()), [](const Operation&) {},
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
         Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND},
        {"commandNameInsteadOfPointer", Operation(new ReadBMICCommand()),
         [](const Operation& op) {
             setArgument(op, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, "IDENTIFY_CONTROLLER");
         },
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND},
        {"number", Operation(new WriteBMICCommand()),
         [](const Operation& op) { setArgument(op, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, 17u); },
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND},
        {"derivedPointerUnderItsOwnType", Operation(new ReadBMICCommand()),
         [&](const Operation& op) {
             setArgument(op, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, &identify);
         },
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND},
        {"nullPointer", Operation(new ReadBMICCommand()),
         [&](const Operation& op) { setArgument(op, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, bmicNull); },
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND},
        {"scsiCommandForTheBmicFamily", Operation(new ReadBMICCommand()),
         [&](const Operation& op) {
             setArgument(op, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, static_cast<ScsiCommand*>(&ready));
         },
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND},
        {"bmicCommandUnderTheScsiName", Operation(new ReadSCSICommand()),
         [&](const Operation& op) {
             setArgument(op, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND,
                         static_cast<BmicCommand*>(&identify));
         },
         QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp(row.operation);
        const Core::OperationReturn result = device->performOperation(row.operation);
        EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_STATUS), row.status);
        EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_ARGUMENT_NAME), row.argument);
        EXPECT_EQ(access->bmicSends + access->scsiSends, 0);
        // Performing clears the argument: the shared operation keeps nothing.
        EXPECT_FALSE(row.operation->hasArgument(row.argument));
    }
}

TEST_F(RawCommandVisit, DeviceWithoutTheAccessSucceedsWithoutSending)
{
    const Ptr plain(new PlainDevice());
    TestUnitReady ready;
    const Operation operation(new ReadSCSICommand());
    setArgument(operation, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND, static_cast<ScsiCommand*>(&ready));
    const Core::OperationReturn result = plain->performOperation(operation);
    EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_STATUS), QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_ARGUMENT_NAME), ABSENT);
}

struct OutcomeRow {
    const char* name;
    bool bmic;
    Outcome outcome;
    std::map<std::string, std::string> published;
};

const char* const OUTCOME_NAMES[] = {
    QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS,
    QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS,
    QorlReturn::ATTR_NAME_SCSI_STATUS,
    QorlReturn::ATTR_NAME_SCSI_SENSE_KEY,
    QorlReturn::ATTR_NAME_SCSI_ASC,
    QorlReturn::ATTR_NAME_SCSI_ASCQ,
    QorlReturn::ATTR_NAME_ARGUMENT_NAME,
};

TEST_F(RawCommandVisit, TheCommandsOutcomeReachesTheResult)
{
    const OutcomeRow rows[] = {
        {"bmicSuccess",
         true,
         {},
         {{QorlReturn::ATTR_NAME_STATUS,
           QorlReturn::ATTR_VALUE_STATUS_SUCCESS}}},
        {"scsiSuccess",
         false,
         {},
         {{QorlReturn::ATTR_NAME_STATUS,
           QorlReturn::ATTR_VALUE_STATUS_SUCCESS}}},
        // A data underrun completes the transfer.
        {"scsiUnderrunIsSuccess",
         false,
         {0, 2, 0, 0, 0, 0},
         {{QorlReturn::ATTR_NAME_STATUS,
           QorlReturn::ATTR_VALUE_STATUS_SUCCESS}}},
        {"bmicNotDelivered",
         true,
         {0x80000006, 0, 0, 0, 0, 0},
         {{QorlReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_COMMUNICATION_ERROR"},
          {QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS, "-2147483642"}}},
        {"scsiIllegalRequest",
         false,
         {0, 1, 2, 5, 0x24, 0},
         {{QorlReturn::ATTR_NAME_STATUS,
           QorlReturn::ATTR_VALUE_STATUS_FAILURE},
          {QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS, "1"},
          {QorlReturn::ATTR_NAME_SCSI_STATUS, "2"},
          {QorlReturn::ATTR_NAME_SCSI_SENSE_KEY, "5"},
          {QorlReturn::ATTR_NAME_SCSI_ASC, "36"},
          {QorlReturn::ATTR_NAME_SCSI_ASCQ, "0"}}},
        {"bmicInvalidCommand",
         true,
         {0, 4, 0, 0, 0, 0},
         {{QorlReturn::ATTR_NAME_STATUS,
           QorlReturn::ATTR_VALUE_STATUS_FAILURE},
          {QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS, "4"},
          {QorlReturn::ATTR_NAME_SCSI_STATUS, "0"},
          {QorlReturn::ATTR_NAME_SCSI_SENSE_KEY, "0"},
          {QorlReturn::ATTR_NAME_SCSI_ASC, "0"},
          {QorlReturn::ATTR_NAME_SCSI_ASCQ, "0"}}},
    };
    for (const OutcomeRow& row : rows) {
        SCOPED_TRACE(row.name);
        access->outcome = row.outcome;
        access->bmicSends = access->scsiSends = 0;
        CallersBmicCommand identify;
        TestUnitReady ready;
        const Operation operation(row.bmic ? Operation(new WriteBMICCommand()) : Operation(new WriteSCSICommand()));
        if (row.bmic)
            setArgument(operation, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND,
                        static_cast<BmicCommand*>(&identify));
        else
            setArgument(operation, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND,
                        static_cast<ScsiCommand*>(&ready));
        const Core::OperationReturn result = device->performOperation(operation);
        EXPECT_EQ(access->bmicSends, row.bmic ? 1 : 0);
        EXPECT_EQ(access->scsiSends, row.bmic ? 0 : 1);
        EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_STATUS), row.published.at(QorlReturn::ATTR_NAME_STATUS));
        for (const char* name : OUTCOME_NAMES) {
            const auto expected = row.published.find(name);
            EXPECT_EQ(text(result, name), expected == row.published.end() ? ABSENT : expected->second) << name;
        }
        // The outcome stays on the caller's command.
        const SCSIStatus& status = row.bmic ? static_cast<const SCSIStatus&>(identify) : ready;
        EXPECT_EQ(status.lowLevelStatus(), row.outcome.lowLevelStatus);
        EXPECT_EQ(status.additionalSenseCode(), row.outcome.asc);
    }
}

TEST_F(RawCommandVisit, ALowLevelMappingNamesTheStatus)
{
    SCSIStatus::addLowLevelStatusMapping(0x80000006, "ATTR_VALUE_STATUS_INVALID_ARGUMENT_TO_DRIVER");
    access->outcome.lowLevelStatus = 0x80000006;
    CallersBmicCommand identify;
    const Operation operation(new ReadBMICCommand());
    setArgument(operation, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, static_cast<BmicCommand*>(&identify));
    const Core::OperationReturn result = device->performOperation(operation);
    SCSIStatus::removeLowLevelStatusMapping(0x80000006);
    EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_STATUS),
              "ATTR_VALUE_STATUS_INVALID_ARGUMENT_TO_DRIVER");
    EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS), "-2147483642");
    EXPECT_EQ(text(result, QorlReturn::ATTR_NAME_SCSI_STATUS), ABSENT);
}

}  // namespace

}  // namespace raw_command_operations_test
