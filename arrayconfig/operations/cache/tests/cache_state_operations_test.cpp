// The command cache's save, transaction and serialization operations on a
// controller of the stand-in: when their filters offer them, what they
// send (the stand-in's command log is the oracle) and what they report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_cache.h"
#include "commands/vexmar_requests.h"
#include "core/attributes.h"
#include "operations/cache/cache_state_operations.h"
#include "schema/array_controller.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace cache_state_operations_test {

namespace {

using StandInTest::ChildChecks;

constexpr std::uint8_t CSO_OFF = 1;
constexpr std::uint8_t CSO_ON = 2;

// How far the child sets the cache up before the operations run.
enum class CsoSetup {
    CACHE_OFF,
    NOT_ENUMERATED,     // cache on, the controller found around the layer
    VIRTUAL_STATE_OFF,  // found through the layer
    NOTHING_QUEUED,     // virtual state on
    WRITE_QUEUED,       // and one controller-parameters write made virtually
};

std::string csoReason(Core::DeviceOperation& operation, const Common::shared_ptr<Core::Device>& device)
{
    const Core::FilterReturn result = operation.pFilterImpl()->apply(device);
    return result.isAvailable() ? "available" : result.getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str();
}

void* csoController(CsoSetup setup)
{
    if (VexmarLibrary::load() != 0)
        return nullptr;
    CacheMod::CacheModuleSettings module{setup == CsoSetup::CACHE_OFF ? CSO_OFF : CSO_ON,
                                         setup >= CsoSetup::NOTHING_QUEUED ? CSO_ON : CSO_OFF, CSO_ON, CSO_ON};
    CacheMod::moduleSettings(&module);
    if (setup == CsoSetup::CACHE_OFF || setup == CsoSetup::NOT_ENUMERATED)
        return StandInHandles::controller();
    void* root = nullptr;
    void* controller = nullptr;
    CacheMod::openObject(nullptr, StandInHandles::ROOT_ARRAY_CONTROLLERS, &root, 0, 0);
    CacheMod::enumObject(root, StandInHandles::HOST_DEVICE, 0, &controller, 0, 0);
    if (setup == CsoSetup::WRITE_QUEUED) {
        std::vector<std::uint8_t> parameters(512, 0);
        std::uint8_t sense[32] = {};
        VexmarBmicRequest request{};
        request.opcode = 0x63;
        request.dataBuffer = parameters.data();
        request.dataLength = 512;
        request.senseBuffer = sense;
        request.senseLength = sizeof sense;
        std::uint32_t length = sizeof request;
        CacheMod::controlObject(controller, VexmarControl::BMIC, VexmarControl::MODE_WRITE, 0, &request, &length, 0, 0);
    }
    return controller;
}

// Cache hits need the stand-in to keep the caller's sense length on good
// replies; the variable must not reach the tests that run after these.
class CacheStateOperations : public StandInRun {
protected:
    void SetUp() override
    {
        StandInRun::SetUp();
        ::setenv("KRNVXM_KEEP_SENSE_LENGTH", "1", 1);
    }
    void TearDown() override { ::unsetenv("KRNVXM_KEEP_SENSE_LENGTH"); }
};

TEST_F(CacheStateOperations, FiltersOfferTheOperationsOnlyWhenTheCacheCanServeThem)
{
    struct Row {
        const char* name;
        CsoSetup setup;
        std::string save;
        std::string transaction;
        std::string serialization;
    };
    const Row rows[] = {
        {"cache off", CsoSetup::CACHE_OFF, "ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED",
         "ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED", "ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED"},
        {"controller never enumerated through the cache", CsoSetup::NOT_ENUMERATED,
         "ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED", "ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED",
         "ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED"},
        {"virtual state off", CsoSetup::VIRTUAL_STATE_OFF, "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_DISABLED",
         "available", "available"},
        {"nothing queued", CsoSetup::NOTHING_QUEUED, "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY",
         "available", "available"},
        {"a write queued", CsoSetup::WRITE_QUEUED, "available", "available", "available"},
    };
    for (const Row& row : rows) {
        environment("bmic_pages.json");
        EXPECT_CHILD_PASSES(([&row] {
            ChildChecks checks;
            void* handle = csoController(row.setup);
            checks.expect(handle != nullptr, "the controller");
            Common::shared_ptr<Core::Device> device(new Schema::ArrayController(handle, false, 32, 128, "slot5"));
            Operations::WriteSaveVirtualState save;
            Operations::WriteTransactionOptions transaction;
            Operations::WriteCacheSerialization serialization;
            for (auto [operation, expected] : {std::pair<Core::DeviceOperation*, const std::string*>{&save, &row.save},
                                               {&transaction, &row.transaction},
                                               {&serialization, &row.serialization}}) {
                const std::string reason = csoReason(*operation, device);
                checks.expect(reason == *expected, std::string(operation->getName().c_str()) + ": " + reason);
            }
            checks.finish();
        }())) << row.name;
    }
}

std::string csoStatus(Core::DeviceOperation& operation, Core::Device& device, const char* name, const char* value)
{
    if (name != nullptr)
        operation.setArgument({Core::DeviceOperation::eActionApply, {name, Core::AttributeValue(value)}});
    const Core::OperationReturn result = operation.visit(device);
    std::string status = result.getValueString("ATTR_NAME_STATUS").c_str();
    if (result.hasAttribute("ATTR_NAME_ARGUMENT_NAME"))
        status += " " + std::string(result.getValueString("ATTR_NAME_ARGUMENT_NAME").c_str());
    return status;
}

bool csoOffersRollBack(Operations::WriteTransactionOptions& operation, const Common::shared_ptr<Core::Device>& device)
{
    const auto root = operation.buildCapabilities(device);
    for (auto cls = root->childrenBegin(); cls != root->childrenEnd(); ++cls)
        for (auto value = (*cls)->childrenBegin(); value != (*cls)->childrenEnd(); ++value)
            if ((*value)->getValueString("ATTR_NAME_TRANSACTION_OPTION") ==
                "ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION")
                return true;
    return false;
}

TEST_F(CacheStateOperations, SaveSendsTheQueueTransactionsNestAndSerializationWritesNothing)
{
    environment("bmic_pages.json");
    const std::string dump = file("cache.dump");
    EXPECT_CHILD_PASSES(([&dump] {
        ChildChecks checks;
        void* handle = csoController(CsoSetup::WRITE_QUEUED);
        Common::shared_ptr<Core::Device> device(new Schema::ArrayController(handle, false, 32, 128, "slot5"));
        Core::Device& controller = *device;
        const char* OPTION = "ATTR_NAME_TRANSACTION_OPTION";
        {
            Operations::WriteTransactionOptions missing;
            checks.expect(csoStatus(missing, controller, nullptr, nullptr) ==
                              "ATTR_VALUE_STATUS_ARGUMENT_MISSING ATTR_NAME_TRANSACTION_OPTION",
                          "no option");
        }
        {
            Operations::WriteTransactionOptions commit;
            checks.expect(csoStatus(commit, controller, OPTION, "COMMIT") == "ATTR_VALUE_STATUS_SUCCESS",
                          "another text does nothing");
        }
        Operations::WriteTransactionOptions offer;
        checks.expect(!csoOffersRollBack(offer, device), "no roll-back before a begin");
        {
            Operations::WriteTransactionOptions rollback;
            checks.expect(csoStatus(rollback, controller, OPTION, "ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION") ==
                              "ATTR_VALUE_STATUS_FAILURE",
                          "no level to roll back to");
        }
        {
            Operations::WriteTransactionOptions begin;
            checks.expect(csoStatus(begin, controller, OPTION, "ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION") ==
                              "ATTR_VALUE_STATUS_SUCCESS",
                          "begin");
        }
        checks.expect(csoOffersRollBack(offer, device), "roll-back offered after a begin");
        Operations::WriteSaveVirtualState save;
        checks.expect(csoStatus(save, controller, nullptr, nullptr) == "ATTR_VALUE_STATUS_SUCCESS", "save");
        checks.expect(!csoOffersRollBack(offer, device), "the save closed the level");
        Operations::WriteCacheSerialization serialization;
        checks.expect(csoStatus(serialization, controller, nullptr, nullptr) ==
                          "ATTR_VALUE_STATUS_ARGUMENT_MISSING ATTR_NAME_FILE_NAME",
                      "no file name");
        checks.expect(csoStatus(serialization, controller, "ATTR_NAME_FILE_NAME", dump.c_str()) ==
                          "ATTR_VALUE_STATUS_FAILURE",
                      "serialization is not available");
        checks.finish();
    }()));
    struct stat info {};
    EXPECT_NE(::stat(dump.c_str(), &info), 0) << "no dump file";
    std::vector<std::string> writes;
    for (const auto& line : logged("control"))
        if (line.count("opcode") && line.at("dir") == "out")
            writes.push_back(line.at("opcode") + "/" + line.at("dlen"));
    EXPECT_EQ(writes, std::vector<std::string>{"0x63/512"});
}

}  // namespace

}  // namespace cache_state_operations_test
