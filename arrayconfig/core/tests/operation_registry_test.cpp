// The registry's tables live as long as the process and never shrink, and
// other tests of this executable fill them; so every scenario that reads or
// fills them runs in a process of its own, started afresh (the threadsafe
// death-test style re-executes the test binary rather than forking it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/device_operation.h"
#include "core/operation_registry.h"

namespace operation_registry_test {

namespace {

using Common::shared_ptr;
using Core::OperationRegistry;

// Inside the fresh process gtest assertions are not reported: a failed check
// says what failed on stderr and ends the process with status 1.
#define FRESH_CHECK(condition)                                                                 \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::exit(1);                                                                      \
        }                                                                                      \
    } while (0)

// Device classes of these tests, known to the registry only by their lists.
struct ClassA {};
struct ClassB {};
struct ClassC {};

const char* const TYPE_A = "ATTR_VALUE_TYPE_REGISTRY_TEST_A";
const char* const TYPE_B = "ATTR_VALUE_TYPE_REGISTRY_TEST_B";
const char* const TYPE_C = "ATTR_VALUE_TYPE_REGISTRY_TEST_C";

// An operation whose name is chosen per object, and which remembers which
// creator made it.
class NamedOperation : public Core::DeviceOperation {
public:
    NamedOperation(const char* name, const char* maker) : DeviceOperation(7), m_name(name), m_maker(maker) {}
    Common::string getName() const override { return m_name; }
    int getKind() const override { return 1; }
    const char* maker() const { return m_maker; }

private:
    const char* m_name;
    const char* m_maker;
};

int g_creatorsDestroyed = 0;

class NamedCreator : public DeviceOperationCreatorBase {
public:
    NamedCreator(const char* name, const char* maker) : m_name(name), m_maker(maker) {}
    ~NamedCreator() override { ++g_creatorsDestroyed; }
    shared_ptr<Core::DeviceOperation> create() override
    {
        return shared_ptr<Core::DeviceOperation>(new NamedOperation(m_name, m_maker));
    }

private:
    const char* m_name;
    const char* m_maker;
};

const char* const OP_FIRST = "OPERATION_REGISTRY_TEST_FIRST";
const char* const OP_SECOND = "OPERATION_REGISTRY_TEST_SECOND";

template <class X>
OperationRegistry::OperationList& listOf()
{
    return DeviceOperationRegistry<X>::classOperations();
}

template <class X>
void registerStep(const char* type, const char* operation, const char* maker = "first")
{
    DeviceOperationRegistry<X> registration(type);
    OperationRegistry::registerCreator(type, new NamedCreator(operation, maker));
}

// The names, and makers, of the objects in a class list, in list order.
template <class X>
std::vector<std::string> contents()
{
    std::vector<std::string> names;
    DeviceOperationRegistry<X> registry;
    for (OperationRegistry::iterator it = registry.begin(); it != registry.end(); ++it)
        names.push_back(std::string((*it)->getName().c_str()) + "/" + dynamic_cast<NamedOperation&>(**it).maker());
    return names;
}

void enablingOrderIsRunOrder()
{
    registerStep<ClassA>(TYPE_A, OP_FIRST);
    registerStep<ClassA>(TYPE_A, OP_SECOND);
    FRESH_CHECK(contents<ClassA>().empty());
    OperationRegistry::enableOperation(TYPE_A, OP_SECOND);
    OperationRegistry::enableOperation(TYPE_A, OP_FIRST);
    FRESH_CHECK(contents<ClassA>() ==
                (std::vector<std::string>{std::string(OP_SECOND) + "/first", std::string(OP_FIRST) + "/first"}));
}

void enablingTwiceAppendsTwoObjects()
{
    registerStep<ClassA>(TYPE_A, OP_FIRST);
    OperationRegistry::enableOperation(TYPE_A, OP_FIRST);
    OperationRegistry::enableOperation(TYPE_A, OP_FIRST);
    OperationRegistry::OperationList& list = listOf<ClassA>();
    FRESH_CHECK(list.size() == 2);
    FRESH_CHECK(list.front().get() != list.back().get());
}

void theFirstListOfATypeStays()
{
    OperationRegistry::registerDeviceType(TYPE_A, &listOf<ClassA>());
    OperationRegistry::registerDeviceType(TYPE_A, &listOf<ClassB>());
    FRESH_CHECK(OperationRegistry::deviceTypeCount() == 1);
    registerStep<ClassB>(TYPE_A, OP_FIRST);
    OperationRegistry::enableOperation(TYPE_A, OP_FIRST);
    FRESH_CHECK(listOf<ClassA>().size() == 1);
    FRESH_CHECK(listOf<ClassB>().empty());
}

void aKnownPairKeepsNoCreator()
{
    registerStep<ClassA>(TYPE_A, OP_FIRST);
    const unsigned int pairs = OperationRegistry::operationPairCount();
    const unsigned int creators = OperationRegistry::creatorCount();
    g_creatorsDestroyed = 0;
    registerStep<ClassA>(TYPE_A, OP_FIRST, "second");
    FRESH_CHECK(OperationRegistry::operationPairCount() == pairs);
    FRESH_CHECK(OperationRegistry::creatorCount() == creators);
    // Handed over and not kept: the registry let it go.
    FRESH_CHECK(g_creatorsDestroyed == 1);
    OperationRegistry::enableOperation(TYPE_A, OP_FIRST);
    FRESH_CHECK(contents<ClassA>() == std::vector<std::string>{std::string(OP_FIRST) + "/first"});
}

void oneCreatorServesEveryTypeOfAName()
{
    registerStep<ClassA>(TYPE_A, OP_FIRST, "first");
    registerStep<ClassB>(TYPE_B, OP_FIRST, "second");
    FRESH_CHECK(OperationRegistry::operationPairCount() == 2);
    FRESH_CHECK(OperationRegistry::creatorCount() == 1);
    OperationRegistry::enableOperation(TYPE_B, OP_FIRST);
    FRESH_CHECK(contents<ClassB>() == std::vector<std::string>{std::string(OP_FIRST) + "/first"});
    // Every enable builds a new object: one per class list.
    OperationRegistry::enableOperation(TYPE_A, OP_FIRST);
    FRESH_CHECK(listOf<ClassA>().size() == 1);
    FRESH_CHECK(listOf<ClassA>().front().get() != listOf<ClassB>().front().get());
}

void onlyARegisteredPairCanBeEnabled()
{
    registerStep<ClassA>(TYPE_A, OP_FIRST);
    OperationRegistry::registerDeviceType(TYPE_B, &listOf<ClassB>());
    OperationRegistry::enableOperation(TYPE_B, OP_FIRST);
    OperationRegistry::enableOperation(TYPE_A, OP_SECOND);
    OperationRegistry::enableOperation(TYPE_C, OP_FIRST);
    FRESH_CHECK(listOf<ClassA>().empty());
    FRESH_CHECK(listOf<ClassB>().empty());
    FRESH_CHECK(listOf<ClassC>().empty());
}

void aPairWithoutTypeOrCreatorEnablesNothing()
{
    // A pair recorded directly has neither a class list nor a creator.
    FRESH_CHECK(OperationRegistry::registerPair(TYPE_C, OP_FIRST));
    FRESH_CHECK(!OperationRegistry::registerPair(TYPE_C, OP_FIRST));
    OperationRegistry::enableOperation(TYPE_C, OP_FIRST);
    OperationRegistry::registerDeviceType(TYPE_C, &listOf<ClassC>());
    OperationRegistry::enableOperation(TYPE_C, OP_FIRST);
    FRESH_CHECK(listOf<ClassC>().empty());
}

// The tables are fixed arrays: what does not fit is refused, never written
// past their end, and a text is never cut to fit.
void fullTablesAndLongTextsAreRefused()
{
    const std::string longest(OperationRegistry::NAME_CAPACITY - 1, 'T');
    const std::string tooLong(OperationRegistry::NAME_CAPACITY, 'T');
    OperationRegistry::registerDeviceType(tooLong.c_str(), &listOf<ClassA>());
    FRESH_CHECK(OperationRegistry::deviceTypeCount() == 0);
    OperationRegistry::registerDeviceType(longest.c_str(), &listOf<ClassA>());
    FRESH_CHECK(OperationRegistry::deviceTypeCount() == 1);
    FRESH_CHECK(!OperationRegistry::registerPair(TYPE_A, tooLong.c_str()));

    for (std::size_t i = 1; i < OperationRegistry::MAX_DEVICE_TYPES + 5; ++i)
        OperationRegistry::registerDeviceType(("TYPE_" + std::to_string(i)).c_str(), &listOf<ClassB>());
    FRESH_CHECK(OperationRegistry::deviceTypeCount() == OperationRegistry::MAX_DEVICE_TYPES);

    for (std::size_t i = 0; i < OperationRegistry::MAX_OPERATION_PAIRS; ++i)
        FRESH_CHECK(OperationRegistry::registerPair(TYPE_A, ("OPERATION_" + std::to_string(i)).c_str()));
    FRESH_CHECK(!OperationRegistry::registerPair(TYPE_A, "OPERATION_ONE_TOO_MANY"));
    FRESH_CHECK(OperationRegistry::operationPairCount() == OperationRegistry::MAX_OPERATION_PAIRS);

    // A creator whose pair cannot be recorded is not kept.
    g_creatorsDestroyed = 0;
    OperationRegistry::registerCreator(TYPE_A, new NamedCreator("OPERATION_ONE_TOO_MANY", "first"));
    FRESH_CHECK(OperationRegistry::creatorCount() == 0);
    FRESH_CHECK(g_creatorsDestroyed == 1);
}

struct Scenario {
    const char* name;
    void (*run)();
};

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class RegistryInAFreshProcess : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(RegistryInAFreshProcess, Scenario)
{
    EXPECT_EXIT(
        {
            FRESH_CHECK(OperationRegistry::deviceTypeCount() == 0);
            FRESH_CHECK(OperationRegistry::operationPairCount() == 0);
            FRESH_CHECK(OperationRegistry::creatorCount() == 0);
            GetParam().run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryInAFreshProcess,
    ::testing::Values(Scenario{"EnablingOrderIsRunOrder", enablingOrderIsRunOrder},
                      Scenario{"EnablingTwiceAppendsTwoObjects", enablingTwiceAppendsTwoObjects},
                      Scenario{"TheFirstListOfATypeStays", theFirstListOfATypeStays},
                      Scenario{"AKnownPairKeepsNoCreator", aKnownPairKeepsNoCreator},
                      Scenario{"OneCreatorServesEveryTypeOfAName", oneCreatorServesEveryTypeOfAName},
                      Scenario{"OnlyARegisteredPairCanBeEnabled", onlyARegisteredPairCanBeEnabled},
                      Scenario{"APairWithoutTypeOrCreatorEnablesNothing", aPairWithoutTypeOrCreatorEnablesNothing},
                      Scenario{"FullTablesAndLongTextsAreRefused", fullTablesAndLongTextsAreRefused}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The class list itself needs no table: a class's registry face reads and
// appends to the one list every device of the class shares.
struct ListOnlyClass {};

TEST(DeviceOperationRegistry, EveryInstanceSharesTheClassList)
{
    DeviceOperationRegistry<ListOnlyClass> first;
    DeviceOperationRegistry<ListOnlyClass> second;
    EXPECT_EQ(first.begin(), first.end());
    shared_ptr<Core::DeviceOperation> operation(new NamedOperation(OP_FIRST, "direct"));
    first.addOperation(operation);
    ASSERT_NE(second.begin(), second.end());
    EXPECT_EQ(second.begin()->get(), operation.get());
    EXPECT_EQ(std::next(second.begin()), second.end());
    // Cross-cast as the device tree does: through the interface.
    OperationRegistry& asInterface = second;
    EXPECT_EQ(asInterface.begin()->get(), operation.get());
}

class NamedOperationWithDefaultName : public NamedOperation {
public:
    NamedOperationWithDefaultName() : NamedOperation(OP_SECOND, "creator") {}
};

TEST(DeviceOperationCreator, EveryCreateMakesANewObject)
{
    DeviceOperationCreator<NamedOperationWithDefaultName> creator;
    shared_ptr<Core::DeviceOperation> one = creator.create();
    shared_ptr<Core::DeviceOperation> two = creator.create();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(one->getName(), OP_SECOND);
    EXPECT_EQ(one.useCount(), 1);
}

}  // namespace

}  // namespace operation_registry_test
