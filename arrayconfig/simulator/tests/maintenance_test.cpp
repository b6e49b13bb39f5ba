// The stand-in's renumbering of every per-unit record by the reorder record,
// both forms, and its refusal of records that are no permutation.
#include "maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maintenance_test {

using namespace StandIn;

namespace {

// Units 0, 1 and 3 on one array: 1 is the primary of cache unit 3; unit 0's
// cache is off, unit 1 is owned by the second slot now and unit 3 preferred
// there; the written pages keep the same maps in their bytes.
Json domainOfFourUnits() {
    return Json::parse(R"({
      "physical_drives": [{"index": 0, "blocks": 100000}, {"index": 1, "blocks": 100000}],
      "arrays": [{"id": "A", "drives": [0, 1], "logical_drives": [
        {"number": 0, "raid": "1", "blocks": 1000, "label": "zero"},
        {"number": 1, "raid": "1", "blocks": 1000, "label": "one",
         "logical_drive_config": {"bLUCacheBits": 2, "wLUCacheOtherUnitNumber": 3}},
        {"number": 3, "raid": "1", "blocks": 1000, "label": "three",
         "logical_drive_config": {"bLUCacheBits": 1, "wLUCacheOtherUnitNumber": 1}}]}],
      "lu_caches": {"3": {"settings": {"wPrimaryLUN": 1}}},
      "cache_config_status": {"dwCacheDisabledMap": 1},
      "cache_config_status_bytes": "01000000",
      "redundant_parameters": {"dwCurrentLunOwnership": 2, "dwPreferedLunOwnership": 8}
    })");
}

std::string labelsByNumber(const Json& domain) {
    std::vector<std::string> byNumber(64);
    for (const auto& entry : domain["arrays"][0]["logical_drives"])
        byNumber.at(entry["number"].get<std::size_t>()) = entry["label"].get<std::string>();
    std::string text;
    for (std::size_t n = 0; n < byNumber.size(); ++n)
        if (!byNumber[n].empty()) text += std::to_string(n) + ":" + byNumber[n] + " ";
    return text;
}

std::vector<std::uint8_t> standard(std::initializer_list<std::uint8_t> units) {
    std::vector<std::uint8_t> payload(512, 0);
    std::size_t i = 0;
    for (const auto unit : units) payload[i++] = unit;
    return payload;
}

// The extended form: offset 44, `count` stated, the words of `units` (the
// identity past them).
std::vector<std::uint8_t> extended(std::uint16_t count, std::initializer_list<std::uint16_t> units,
                                   std::uint16_t offset = 44) {
    std::vector<std::uint8_t> payload(512, 0);
    payload[32] = static_cast<std::uint8_t>(offset);
    payload[33] = static_cast<std::uint8_t>(offset >> 8);
    payload[34] = static_cast<std::uint8_t>(count);
    payload[35] = static_cast<std::uint8_t>(count >> 8);
    std::vector<std::uint16_t> words;
    for (std::uint16_t i = 0; i < count; ++i) words.push_back(i);
    std::size_t i = 0;
    for (const auto unit : units) words[i++] = unit;
    for (std::size_t n = 0; n < words.size() && offset + 2 * n + 1 < payload.size(); ++n) {
        payload[offset + 2 * n] = static_cast<std::uint8_t>(words[n]);
        payload[offset + 2 * n + 1] = static_cast<std::uint8_t>(words[n] >> 8);
    }
    return payload;
}

TEST(Reorder, EveryPerUnitRecordTakesTheNewNumbers) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::uint64_t limit;
    };
    // Both exchange units 0 and 3.
    const Case cases[] = {
        {"one byte per unit, the bytes past the limit ignored", standard({3, 1, 2, 0, 9, 9}), 4},
        {"two bytes per unit from the stated offset", extended(64, {3, 1, 2, 0}), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json domain = domainOfFourUnits();
        const BmicResult result = Maintenance::reorderLogicalDrives(domain, c.payload, c.limit);
        EXPECT_EQ(result.completion.commandStatus, 0);
        EXPECT_TRUE(result.changed);
        EXPECT_EQ(labelsByNumber(domain), "0:three 1:one 3:zero ");
        const auto& drives = domain["arrays"][0]["logical_drives"];
        EXPECT_EQ(drives[1]["logical_drive_config"]["wLUCacheOtherUnitNumber"], 0);
        EXPECT_EQ(drives[2]["logical_drive_config"]["wLUCacheOtherUnitNumber"], 1);
        EXPECT_EQ(domain["lu_caches"], Json::parse(R"({"0": {"settings": {"wPrimaryLUN": 1}}})"));
        EXPECT_EQ(domain["cache_config_status"]["dwCacheDisabledMap"], 8);
        EXPECT_EQ(domain["cache_config_status_bytes"], "08000000");
        EXPECT_EQ(domain["redundant_parameters"]["dwCurrentLunOwnership"], 2);
        EXPECT_EQ(domain["redundant_parameters"]["dwPreferedLunOwnership"], 1);
    }
}

TEST(Reorder, ARecordThatIsNoPermutationChangesNothing) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {"two units given one number", standard({1, 1, 2, 3}), 4},
        {"a number past the limit", standard({4, 1, 2, 3}), 4},
        {"every unit of a small table given 0", standard({}), 4},
        {"another count than the controller's", extended(32, {3, 1, 2, 0}), 64},
        {"a table running past the record", extended(64, {3, 1, 2, 0}, 400), 64},
        {"a table over its own header", extended(64, {3, 1, 2, 0}, 2), 64},
        {"a number past the limit in the wide form", extended(64, {64, 1, 2, 3}), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json domain = domainOfFourUnits();
        const BmicResult result = Maintenance::reorderLogicalDrives(domain, c.payload, c.limit);
        EXPECT_EQ(result.completion.commandStatus, Completion::invalidCommand().commandStatus);
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(domain, domainOfFourUnits());
    }
}

}  // namespace

namespace {

std::vector<std::uint8_t> labelRecord(std::uint32_t identifier, const std::string& label) {
    std::vector<std::uint8_t> payload(512, 0);
    for (std::size_t i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(identifier >> (8 * i));
    std::copy(label.begin(), label.end(), payload.begin() + 4);
    return payload;
}

TEST(Label, OnlyTheDrivesOwnVolumeIdentifierChangesItsLabel) {
    struct Case {
        const char* name;
        std::uint16_t unit;
        std::uint32_t identifier;
        bool accepted;
        const char* labels;
    };
    // Unit 1 answers 0x5EED0001; unit 0 states no identifier and answers 0.
    const Case cases[] = {
        {"the identifier of the unit", 1, 0x5EED0001, true, "0:zero 1:new 3:three "},
        {"a unit that states none takes 0", 0, 0, true, "0:new 1:one 3:three "},
        {"another unit's identifier", 0, 0x5EED0001, false, "0:zero 1:one 3:three "},
        {"an identifier of no unit", 1, 0x5EED0002, false, "0:zero 1:one 3:three "},
        {"a unit without a logical drive", 2, 0, false, "0:zero 1:one 3:three "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json domain = domainOfFourUnits();
        domain["arrays"][0]["logical_drives"][1]["identify_logical_drive"] = {{"dwVolumeIdentifier", 0x5EED0001}};
        const BmicResult result = Maintenance::labelLogicalDrive(domain, c.unit, labelRecord(c.identifier, "new"));
        EXPECT_EQ(result.changed, c.accepted);
        EXPECT_EQ(result.completion.commandStatus == 0, c.accepted);
        EXPECT_EQ(labelsByNumber(domain), c.labels);
    }
}

}  // namespace

}  // namespace maintenance_test
