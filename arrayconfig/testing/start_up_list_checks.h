// Checks of the start-up lists: the rules a list's order must keep, read from
// the real lists (the ones the set-ups enable from) and the operations the
// modules declared; and what a set-up leaves in the class lists, against the
// run order written out by hand. Call them after the set-up whose pairs they
// check.
#ifndef ARRAYCONFIG_TESTING_START_UP_LIST_CHECKS_H
#define ARRAYCONFIG_TESTING_START_UP_LIST_CHECKS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/device_operation.h"
#include "core/operation_declarations.h"
#include "interface/cache_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "script/operation_setup.h"
#include "testing/expected_run_order.h"
#include "testing/registration_test_support.h"
#include "texts/presentation_operations.h"

namespace StartUpListTest {

using EnabledPair = StartUpList::EnabledPair;
using PairList = std::vector<EnabledPair>;
using Pairs = std::span<const EnabledPair>;

namespace Classes = Core::RegisteredClasses;

inline const Core::RegistrationClass* const EVERY_CLASS[] = {
    &Classes::ModRoot,      &Classes::StorageSystem,    &Classes::ArrayController, &Classes::NonBrivaneController,
    &Classes::HostBusAdapter, &Classes::StorageEnclosure, &Classes::DriveCage,     &Classes::Expander,
    &Classes::SEP,          &Classes::Array,            &Classes::LogicalDrive,    &Classes::MirrorGroup,
    &Classes::ParityGroup,  &Classes::PhysicalDrive,    &Classes::NonBrivanePhysicalDrive,
    &Classes::Initiator,    &Classes::TapeDrive,
};

inline const Core::RegistrationClass* classOfType(const char* deviceType)
{
    for (const Core::RegistrationClass* deviceClass : EVERY_CLASS)
        if (std::strcmp(deviceType, deviceClass->deviceType) == 0)
            return deviceClass;
    return nullptr;
}

// A check run in a fresh process reports through its exit status only; the
// fault is also written to standard error, which the parent shows.
inline void reportFault(const std::string& fault)
{
    ADD_FAILURE() << fault;
    std::fprintf(stderr, "%s\n", fault.c_str());
}

inline std::string joinedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

inline std::string pairText(const EnabledPair& pair)
{
    return std::string(pair.deviceType) + " " + pair.operationName;
}

// The lists one after the other, as the set-ups that enable them run.
inline PairList joined(std::initializer_list<Pairs> lists)
{
    PairList all;
    for (Pairs list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

inline std::vector<std::string> namesOfClass(Pairs pairs, const char* deviceType)
{
    std::vector<std::string> names;
    for (const EnabledPair& pair : pairs)
        if (std::strcmp(pair.deviceType, deviceType) == 0)
            names.push_back(pair.operationName);
    return names;
}

// A pair enabled twice puts two objects of one operation in its class list,
// so every pass would run it twice on each device of the class.
inline void expectNoPairTwice(Pairs pairs)
{
    for (std::size_t i = 0; i < pairs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (std::strcmp(pairs[i].deviceType, pairs[j].deviceType) == 0 &&
                std::strcmp(pairs[i].operationName, pairs[j].operationName) == 0)
                reportFault(pairText(pairs[i]) + " stands twice in the list, at " + std::to_string(j) + " and " +
                            std::to_string(i));
}

// An enable of a pair no module declared adds nothing, so the operation
// would silently never run.
inline void expectEveryPairDeclared(Pairs pairs)
{
    for (const EnabledPair& pair : pairs) {
        const Core::RegistrationClass* deviceClass = classOfType(pair.deviceType);
        if (deviceClass == nullptr) {
            reportFault(pairText(pair) + " names no device class");
            continue;
        }
        const std::vector<std::string> names = RegistrationTest::namesIn(deviceClass->classOperations());
        if (std::find(names.begin(), names.end(), pair.operationName) == names.end())
            reportFault(pairText(pair) + " is enabled but no module its set-up starts declares it");
    }
}

// The class lists hold the run orders written out by hand, one after the
// other as their set-ups ran, then the pairs of `after` that a test build adds,
// and nothing else: the registry's order is the run order.
inline void expectClassListsAre(std::initializer_list<const ExpectedRunOrder::RunOrder*> orders, Pairs after = {})
{
    for (const Core::RegistrationClass* deviceClass : EVERY_CLASS) {
        const std::vector<std::string> held = RegistrationTest::namesIn(deviceClass->classOperations());
        std::vector<std::string> expected;
        for (const ExpectedRunOrder::RunOrder* order : orders) {
            const std::vector<std::string> names = ExpectedRunOrder::operationsOf(*order, deviceClass->deviceType);
            expected.insert(expected.end(), names.begin(), names.end());
        }
        const std::vector<std::string> added = namesOfClass(after, deviceClass->deviceType);
        expected.insert(expected.end(), added.begin(), added.end());
        if (held != expected)
            reportFault(std::string("the class list of ") + deviceClass->deviceType + " holds [" + joinedNames(held) +
                        "], expected [" + joinedNames(expected) + "]");
    }
}

// The operation object the registry built for a declared pair; null for one
// never declared, which expectEveryPairDeclared reports.
inline const Core::DeviceOperation* operationOf(const EnabledPair& pair)
{
    const Core::RegistrationClass* deviceClass = classOfType(pair.deviceType);
    if (deviceClass == nullptr)
        return nullptr;
    for (const Common::shared_ptr<Core::DeviceOperation>& operation : deviceClass->classOperations())
        if (operation->getName() == pair.operationName)
            return operation.get();
    return nullptr;
}

inline bool isPresentation(const Core::DeviceOperation& operation)
{
    return dynamic_cast<const Operations::PresentationOperation*>(&operation) != nullptr;
}

// Writes the capture performs on the devices before the walk (the controller
// mask, the command cache's switch), not from the class lists: their place
// among the discoveries does not matter.
inline bool performedBeforeTheWalk(const char* operationName)
{
    return std::strcmp(operationName, Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY) ==
               0 ||
           std::strcmp(operationName, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS) == 0;
}

// Within a class, every discovery and read comes before the class's writes,
// so that a device's writes are offered once what they are checked against
// has been found and read.
inline void expectDiscoveriesAndReadsBeforeWrites(Pairs pairs)
{
    for (const Core::RegistrationClass* deviceClass : EVERY_CLASS) {
        const char* firstWrite = nullptr;
        for (const EnabledPair& pair : pairs) {
            const Core::DeviceOperation* operation = operationOf(pair);
            if (operation == nullptr || std::strcmp(pair.deviceType, deviceClass->deviceType) != 0)
                continue;
            const int kind = operation->getKind();
            if (kind == Core::DeviceOperation::KIND_WRITE && !performedBeforeTheWalk(pair.operationName)) {
                if (firstWrite == nullptr)
                    firstWrite = pair.operationName;
                continue;
            }
            const bool foundOrRead = kind == Core::DeviceOperation::KIND_DISCOVER ||
                                     (kind == Core::DeviceOperation::KIND_READ && !isPresentation(*operation));
            if (foundOrRead && firstWrite != nullptr)
                reportFault(pairText(pair) + " comes after the write " + firstWrite);
        }
    }
}

// A class's display names are made from the information its reads
// published, so its presentation runs last, and after at least one read of
// its own.
inline void expectPresentationLast(Pairs pairs)
{
    for (const Core::RegistrationClass* deviceClass : EVERY_CLASS) {
        const char* presentation = nullptr;
        bool readBefore = false;
        for (const EnabledPair& pair : pairs) {
            const Core::DeviceOperation* operation = operationOf(pair);
            if (operation == nullptr || std::strcmp(pair.deviceType, deviceClass->deviceType) != 0)
                continue;
            if (presentation != nullptr) {
                reportFault(pairText(pair) + " comes after the presentation " + presentation);
            } else if (isPresentation(*operation)) {
                presentation = pair.operationName;
                if (!readBefore)
                    reportFault(pairText(pair) + " comes before any read of its class");
            } else if (operation->getKind() == Core::DeviceOperation::KIND_READ) {
                readBefore = true;
            }
        }
    }
}

// The rules every program list keeps, once its set-up has run alone.
inline void expectProgramListKeepsItsRules(Pairs pairs)
{
    expectNoPairTwice(pairs);
    expectEveryPairDeclared(pairs);
    expectDiscoveriesAndReadsBeforeWrites(pairs);
    expectPresentationLast(pairs);
}

}  // namespace StartUpListTest

#endif
