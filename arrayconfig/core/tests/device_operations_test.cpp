#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/streams.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/tests/scripted_world.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "testing/test_schema.h"

namespace device_operations_test {

namespace {

using namespace ScriptedWorld;
using Common::shared_ptr;
using Core::Device;
using Core::DeviceOperation;
using Core::OperationReturn;

DeviceOperation::Argument argument(const char* name, const char* value)
{
    return DeviceOperation::Argument(DeviceOperation::eActionApply, Core::AttributePair(name, value));
}

std::vector<std::string> operationNames(Device& device)
{
    std::vector<std::string> names;
    for (Core::OperationList::iterator it = device.operationsBegin(); it != device.operationsEnd(); ++it)
        names.push_back((*it)->getName().c_str());
    return names;
}

std::size_t countLines(const std::vector<std::string>& log, const std::string& line)
{
    std::size_t count = 0;
    for (const std::string& entry : log)
        if (entry == line)
            ++count;
    return count;
}

// The small world, discovered once with deferred write lists.
class DeviceOperationsTest : public ::testing::Test {
protected:
    void discover()
    {
        buildSmallWorld(tree.world);
        DeferringPredicate deferring;
        tree.root->reenumerate(deferring);
        tree.world.log.clear();
        drive0 = tree.find("AC:C1,PD:0");
        drive2 = tree.find("AC:C1,PD:2");
        array1 = tree.find("AC:C1,A:1");
        ASSERT_TRUE(drive0 && drive2 && array1);
    }

    WorldTree tree;
    shared_ptr<Device> drive0;
    shared_ptr<Device> drive2;
    shared_ptr<Device> array1;
};

TEST_F(DeviceOperationsTest, DeferredWriteListsAreBuiltOnceOnFirstUse)
{
    discover();
    EXPECT_TRUE(TestSchema::inspect(*drive0).operationListsPending());
    EXPECT_TRUE(drive0->hasOperation(WRITE_BLINK));
    EXPECT_FALSE(TestSchema::inspect(*drive0).operationListsPending());
    EXPECT_TRUE(drive0->hasOperation(WRITE_BLINK));
    EXPECT_TRUE(drive0->getOperation(WRITE_BLINK));
    EXPECT_EQ(tree.world.log, std::vector<std::string>{"filter OPERATION_WRITE_TEST_BLINK AC:C1,PD:0"});
    // Other devices build theirs only when asked.
    EXPECT_TRUE(TestSchema::inspect(*drive2).operationListsPending());
}

// Reads stand twice (discovery pass and late pass), association operations
// never, writes after them; each in the class list's order.
TEST_F(DeviceOperationsTest, ListsFollowThePassesAndTheClassOrder)
{
    discover();
    EXPECT_EQ(operationNames(*drive0), (std::vector<std::string>{READ_DRIVE, READ_DRIVE, WRITE_BLINK}));
    EXPECT_EQ(operationNames(*array1), (std::vector<std::string>{READ_ARRAY, READ_ARRAY_ON_REQUEST, READ_ARRAY,
                                                                 READ_ARRAY_ON_REQUEST, WRITE_BLINK}));
    EXPECT_EQ(operationNames(*tree.find("AC:C1")),
              (std::vector<std::string>{READ_CONTROLLER, DISCOVER_ARRAYS, DISCOVER_DRIVES, READ_CONTROLLER,
                                        WRITE_CREATE_ARRAY}));
}

TEST_F(DeviceOperationsTest, ARefusedWriteLeavesARecordWithItsReason)
{
    tree.world.refuse(WRITE_BLINK, "AC:C1,PD:0");
    discover();
    EXPECT_FALSE(drive0->hasOperation(WRITE_BLINK));
    EXPECT_FALSE(drive0->getOperation(WRITE_BLINK));
    EXPECT_TRUE(drive0->hasUnavailableOperation(WRITE_BLINK));
    shared_ptr<Core::AttributeSource> record = drive0->getUnavailableOperation(WRITE_BLINK);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME), WRITE_BLINK);
    EXPECT_EQ(record->getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON),
              REASON_SCRIPTED);
    // Absent names are in neither list.
    EXPECT_FALSE(drive0->hasOperation("OPERATION_NOBODY_OFFERS"));
    EXPECT_FALSE(drive0->getUnavailableOperation("OPERATION_NOBODY_OFFERS"));
}

TEST_F(DeviceOperationsTest, AWriteThePredicateLeavesOutIsInNeitherList)
{
    class WithoutBlink : public Device::ReenumeratePredicate {
    public:
        bool includeWriteOperation(shared_ptr<Device>, const Common::string& name) override
        {
            return name != WRITE_BLINK;
        }
    };
    buildSmallWorld(tree.world);
    WithoutBlink predicate;
    tree.root->reenumerate(predicate);
    drive0 = tree.find("AC:C1,PD:0");
    ASSERT_TRUE(drive0);
    EXPECT_FALSE(drive0->hasOperation(WRITE_BLINK));
    EXPECT_FALSE(drive0->hasUnavailableOperation(WRITE_BLINK));
    EXPECT_TRUE(tree.find("AC:C1")->hasOperation(WRITE_CREATE_ARRAY));
    // Left out, its filter was never asked.
    EXPECT_EQ(countLines(tree.world.log, "filter OPERATION_WRITE_TEST_BLINK AC:C1,PD:0"), 0u);
}

TEST_F(DeviceOperationsTest, TheSharedObjectCarriesNoArgumentsFromOneDeviceToTheNext)
{
    discover();
    shared_ptr<DeviceOperation> blink = drive0->getOperation(WRITE_BLINK);
    ASSERT_EQ(blink.get(), drive2->getOperation(WRITE_BLINK).get()) << "one object per class";

    blink->setArgument(argument(ATTR_DURATION, "30"));
    EXPECT_TRUE(drive0->performOperation(blink).isSuccess());
    EXPECT_FALSE(blink->hasArgument(ATTR_DURATION));
    EXPECT_TRUE(drive2->performOperation(blink).isSuccess());

    tree.world.fail(WRITE_BLINK, "AC:C1,PD:2");
    blink->setArgument(argument(ATTR_DURATION, "40"));
    EXPECT_FALSE(drive2->performOperation(blink).isSuccess());
    EXPECT_FALSE(blink->hasArgument(ATTR_DURATION)) << "cleared after a failure too";

    tree.world.throwIn(WRITE_BLINK, "AC:C1,PD:0");
    blink->setArgument(argument(ATTR_DURATION, "50"));
    EXPECT_THROW(drive0->performOperation(blink), std::runtime_error);
    EXPECT_FALSE(blink->hasArgument(ATTR_DURATION)) << "cleared when the operation throws";

    std::vector<std::string> performed;
    for (const std::string& line : tree.world.log)
        if (line.compare(0, 5, "filte") != 0)
            performed.push_back(line);
    EXPECT_EQ(performed, (std::vector<std::string>{
                             "OPERATION_WRITE_TEST_BLINK AC:C1,PD:0 no run context args TEST_NAME_DURATION=30",
                             "OPERATION_WRITE_TEST_BLINK AC:C1,PD:2 no run context",
                             "OPERATION_WRITE_TEST_BLINK AC:C1,PD:2 no run context args TEST_NAME_DURATION=40",
                             "OPERATION_WRITE_TEST_BLINK AC:C1,PD:0 no run context args TEST_NAME_DURATION=50",
                         }));
}

TEST_F(DeviceOperationsTest, ADroppedDeviceRunsNothingAndReportsItselfDeleted)
{
    discover();
    shared_ptr<Device> drive1 = tree.find("AC:C1,PD:1");
    ASSERT_TRUE(drive1);
    shared_ptr<DeviceOperation> blink = drive1->getOperation(WRITE_BLINK);
    ASSERT_TRUE(blink);
    removeDrive1(tree.world);
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    tree.world.log.clear();

    blink->setArgument(argument(ATTR_DURATION, "30"));
    const OperationReturn result = drive1->performOperation(blink);
    EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
              Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_DELETED);
    EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME), WRITE_BLINK);
    // Detached, it reports the identifier it had while attached.
    EXPECT_EQ(result.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID), "AC:C1,PD:1");
    EXPECT_TRUE(tree.world.log.empty());
    EXPECT_FALSE(blink->hasArgument(ATTR_DURATION));
    // It keeps its lists.
    EXPECT_TRUE(drive1->hasOperation(WRITE_BLINK));
}

TEST_F(DeviceOperationsTest, AnOperationWithoutAVisitForTheClassIsNotReachable)
{
    discover();
    const OperationReturn wrongClass = array1->performOperation(drive0->getOperation(READ_DRIVE));
    EXPECT_EQ(wrongClass.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
              Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    EXPECT_EQ(wrongClass.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID), "AC:C1,A:1");
    EXPECT_EQ(wrongClass.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME), READ_DRIVE);

    // A look-up of a name nobody offers gives an empty pointer; performing it
    // reaches nothing rather than crashing.
    const OperationReturn nothing = array1->performOperation(array1->getOperation("OPERATION_NOBODY_OFFERS"));
    EXPECT_EQ(nothing.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
              Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    EXPECT_FALSE(nothing.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME));
}

// The trace lines of performing, without their time stamps.
class LogCapture {
public:
    LogCapture() : m_buffer(new Common::OutputStreamToBuffer())
    {
        Common::Log::clearStreams();
        Common::Log::addStream(Common::shared_ptr<Common::OutputStream>(m_buffer));
    }
    ~LogCapture() { Common::Log::clearStreams(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines()
    {
        std::vector<std::string> result;
        const std::string text(m_buffer->data(), m_buffer->size());
        std::size_t start = 0;
        for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            const std::string line = text.substr(start, end - start);
            const std::size_t stamp = line.find("] ");
            result.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
            start = end + 2;
        }
        return result;
    }

private:
    Common::OutputStreamToBuffer* m_buffer;
};

TEST_F(DeviceOperationsTest, ASuccessIsTracedInOneLineAFailureWithEveryAttribute)
{
    discover();
    shared_ptr<DeviceOperation> blink = drive0->getOperation(WRITE_BLINK);
    {
        LogCapture capture;
        const OperationReturn result = drive0->performOperation(blink);
        EXPECT_FALSE(result.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_PERFORM_TIME));
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"Performing Operation:  OPERATION_WRITE_TEST_BLINK"});
    }
    tree.world.fail(WRITE_BLINK, "AC:C1,PD:0");
    {
        LogCapture capture;
        drive0->performOperation(blink);
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                       "Performing Operation:  OPERATION_WRITE_TEST_BLINK",
                                       "ATTR_NAME_OPERATION_NAME = OPERATION_WRITE_TEST_BLINK",
                                       "ATTR_NAME_STATUS = ATTR_VALUE_STATUS_FAILURE",
                                       "ATTR_NAME_UNIQUE_ID = AC:C1,PD:0",
                                       "",
                                   }));
    }
}

}  // namespace

}  // namespace device_operations_test
