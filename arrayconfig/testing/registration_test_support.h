// Support for the checks of the operation families' registrations: stand-in
// operations that report a given name, the storage device classes by their
// class lists, and a way to run a check in a process of its own.
#ifndef ARRAYCONFIG_TESTING_REGISTRATION_TEST_SUPPORT_H
#define ARRAYCONFIG_TESTING_REGISTRATION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/pointers.h"
#include "common/string.h"
#include "core/device_operation.h"
#include "core/operation_declarations.h"
#include "core/operation_registry.h"
#include "core/schema_classes.h"


namespace RegistrationTest {

// Stands for an operation class of a later layer: only its name matters here.
class NamedOperation : public Core::DeviceOperation {
public:
    explicit NamedOperation(const std::string& name) : Core::DeviceOperation(7), m_name(name.c_str()) {}
    Common::string getName() const override { return m_name; }
    int getKind() const override { return 1; }

private:
    Common::string m_name;
};

class NamedCreator : public DeviceOperationCreatorBase {
public:
    explicit NamedCreator(const std::string& name) : m_name(name) {}
    Common::shared_ptr<Core::DeviceOperation> create() override
    {
        return Common::shared_ptr<Core::DeviceOperation>(new NamedOperation(m_name));
    }

private:
    std::string m_name;
};

// What one device class must offer: its type text, its class list and the
// names of its operations in registration order.
struct ExpectedClass {
    const char* deviceType;
    Core::OperationRegistry::OperationList& (*classOperations)();
    std::vector<std::string> operationNames;
};

inline std::vector<std::string> namesIn(const Core::OperationRegistry::OperationList& list)
{
    std::vector<std::string> names;
    for (const Common::shared_ptr<Core::DeviceOperation>& operation : list)
        names.push_back(operation->getName().c_str());
    return names;
}

// Enabling every expected name for its type appends operations of exactly
// those names, in that order, to the class list of that type.
inline void expectRegistryOffers(const std::vector<ExpectedClass>& expected)
{
    for (const ExpectedClass& row : expected) {
        SCOPED_TRACE(row.deviceType);
        Core::OperationRegistry::OperationList& list = row.classOperations();
        const std::size_t before = list.size();
        for (const std::string& name : row.operationNames)
            Core::OperationRegistry::enableOperation(row.deviceType, name.c_str());
        std::vector<std::string> appended = namesIn(list);
        appended.erase(appended.begin(), appended.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(appended, row.operationNames);
    }
}

inline std::size_t distinctNames(const std::vector<ExpectedClass>& expected)
{
    std::vector<std::string> names;
    for (const ExpectedClass& row : expected)
        for (const std::string& name : row.operationNames)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    return names.size();
}

// A class's share of a table: its type name and how many operations it
// offers.
struct ClassCount {
    const char* deviceType;
    std::size_t operations;
};

// The table holds the given classes in this order with these counts, and in
// all the given number of pairs and of distinct names.
inline void expectOperationCounts(const std::vector<ExpectedClass>& expected, const std::vector<ClassCount>& counts,
                                  std::size_t pairsInAll, std::size_t namesInAll)
{
    ASSERT_EQ(counts.size(), expected.size());
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_STREQ(expected[i].deviceType, counts[i].deviceType);
        EXPECT_EQ(expected[i].operationNames.size(), counts[i].operations) << counts[i].deviceType;
        pairs += expected[i].operationNames.size();
    }
    EXPECT_EQ(pairs, pairsInAll);
    EXPECT_EQ(distinctNames(expected), namesInAll);
}

// The registry's tables are process-wide and never emptied, and the test
// schema of the other device-model tests binds the same type texts to classes
// of its own. A check that registers the program's families therefore runs in
// a freshly started copy of this test program (the thread-safe death-test
// style re-executes it), so it neither sees nor leaves other tests' entries.
template <class Check>
void runInFreshProcess(Check check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            check();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// In a fresh process, the layer's start-up call records the expected classes,
// every expected pair and one creator per expected name, and the registry
// then offers each class its operations in the expected order.
inline void expectDeclaresEveryPair(void (*declare)(), const std::vector<ExpectedClass>& expected)
{
    runInFreshProcess([declare, &expected] {
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();

        declare();

        std::size_t expectedPairs = 0;
        for (const ExpectedClass& row : expected)
            expectedPairs += row.operationNames.size();
        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount() - types, expected.size());
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, expectedPairs);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, distinctNames(expected));
        expectRegistryOffers(expected);
    });
}

// In a fresh process, a second start-up call records nothing new.
inline void expectSecondDeclarationChangesNothing(void (*declare)())
{
    runInFreshProcess([declare] {
        declare();
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();

        declare();

        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount(), types);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), pairs);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), creators);
    });
}

}  // namespace RegistrationTest

#endif
