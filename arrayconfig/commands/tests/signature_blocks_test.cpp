// Software-volume signature blocks: the capacity cuts and candidate places
// against hand-computed values, and finding and retiring against logical
// drives of the stand-in (raw block reads and writes in its command log, the
// blocks as the stand-in keeps them in its state file).
#include "commands/signature_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/forward_devices.h"
#include "core/device.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace signature_blocks_test {

using StandInTest::ChildChecks;

namespace {

// Scenarios of this file against the stand-in.
class SignatureBlocksStorageSystem : public StandInRun {};

// Gives the tree's classes the device functions they need in their plainest form. The base is a
// parameter because the drive is a leaf (Core::Device), while the nodes above it hold children
// (Core::DeviceComposite).
template <class Base>
class Node : public Base {
public:
    // Without a type no ATTR_NAME_TYPE is published, as for the top node. The this-> is required:
    // the base depends on the template parameter, so the bare name would not be looked up in it.
    explicit Node(const char* name, const char* type = nullptr) : m_name(name) {
        if (type != nullptr) this->publishAttribute(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue(type)));
    }
    Common::string buildUniqueId() const override { return m_name.c_str(); }
    // Answers an empty pointer, so these nodes can only be used where nothing needs a real copy.
    Common::shared_ptr<Core::Device> clone() const override { return Common::shared_ptr<Core::Device>(); }
    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }

private:
    std::string m_name;
};

class Top : public Node<Core::DeviceComposite> {
public:
    Top() : Node("top") {}
};

// The one node that is given a library handle. Its type is left to the caller because block
// requests differ by it: below an array controller they carry extra word 0, below a storage system
// 1.
class Owner : public Node<Core::DeviceComposite>, public ConcreteBMICDevice {
public:
    Owner(void* handle, const char* type) : Node("owner", type), ConcreteBMICDevice(handle, false, 32, 128) {}
};

// Has no handle of its own, and neither has the drive below it, so a drive's block requests can
// get to the library only by way of the owner further up.
class Array : public Node<Core::DeviceComposite>, public BMICForwardDevice {
public:
    Array() : Node("array", "ATTR_VALUE_TYPE_ARRAY") {}
};

class LogicalDrive : public Node<Core::Device>, public BMICForwardDevice {
public:
    // Number and size are published as text, which lets a test hand in values that are no valid
    // number. A null usableBlocks leaves the size attribute out altogether.
    LogicalDrive(const char* number, const char* usableBlocks) : Node("ld", "ATTR_VALUE_TYPE_LOGICAL_DRIVE") {
        publishAttribute(Core::AttributePair("ATTR_NAME_DRIVE_NUMBER", Core::AttributeValue(number)));
        if (usableBlocks != nullptr)
            publishAttribute(Core::AttributePair("ATTR_NAME_USEABLE_BLOCKS", Core::AttributeValue(usableBlocks)));
    }
};

using DevicePtr = Common::shared_ptr<Core::Device>;

// Holds every node by shared pointer. Tests pass the drive on as a raw pointer, so the tree has to
// live as long as the SWVRLogicalDrive made from it.
struct Tree {
    DevicePtr top{new Top};
    DevicePtr owner;
    DevicePtr array{new Array};
    DevicePtr drive;

    // The default of 1,000,000 usable blocks gives the capacities 996,030 and 999,424, on which
    // the candidate places expected further down rest.
    Tree(void* handle, const char* ownerType, const char* number, const char* usableBlocks = "1000000")
        : owner(new Owner(handle, ownerType)), drive(new LogicalDrive(number, usableBlocks)) {
        top->publishDevice(owner);
        owner->publishDevice(array);
        array->publishDevice(drive);
    }
};

TEST(SignatureCapacities, CutToTheTwoGeometries) {
    struct Row {
        const char* usable;
        std::uint32_t win2k, nt;
    };
    // Win2K rounds down to a multiple of 16,065 and NT to a multiple of 2,048: 1,000,000 gives 62
    // x 16,065 = 996,030 and 488 x 2,048 = 999,424. Less than one full unit gives 0. So does text
    // that is empty, not a number, negative or too large for 32 bits, such as 99999999999.
    const Row rows[] = {
        {"16064", 0, 14336},       {"16065", 16065, 14336},    {"1000000", 996030, 999424},
        {"2048", 0, 2048},         {"0", 0, 0},                {"", 0, 0},
        {"lots", 0, 0},            {"-5", 0, 0},               {"99999999999", 0, 0},
    };
    for (const auto& row : rows) {
        LogicalDrive drive("0", row.usable);
        SWVRLogicalDrive signatures(&drive);
        EXPECT_EQ(signatures.getWin2KDiskCapacity(), row.win2k) << row.usable;
        EXPECT_EQ(signatures.getNTDiskCapacity(), row.nt) << row.usable;
    }
}

TEST(SignatureCapacities, CandidatePlaces) {
    // c = 1,000,000: index 0 is c / 64 = 15,625, (15,663 / 39) x 4 + 128 = 1,732, 1,732 / 2 + 1 = 867.
    const std::uint32_t expected[] = {867, 467, 267, 167, 3271, 1669};
    // The divisors for indexes 0 to 5 are 64, 128, 256, 512, 16 and 32, so the places do not
    // simply descend. Index 4: 1,000,000 / 16 = 62,500, (62,538 / 39) x 4 + 128 = 6,540, 6,540 / 2
    // + 1 = 3,271. Adding 38 before dividing by 39 rounds up.
    for (std::uint32_t index = 0; index < 6; ++index)
        EXPECT_EQ(SWVRLogicalDrive::candidatePosition(1000000, index), expected[index]) << index;
    // 0 means that there is no candidate, here because index 6 is past the last one. Capacity 0
    // gives the same, as a = 128 is not below it.
    EXPECT_EQ(SWVRLogicalDrive::candidatePosition(1000000, 6), 0u);
    EXPECT_EQ(SWVRLogicalDrive::candidatePosition(0, 0), 0u);
    // a = 4 + 128 = 132 is not below 132, so none; below 133 it is.
    EXPECT_EQ(SWVRLogicalDrive::candidatePosition(132, 0), 0u);
    // 133 / 64 = 2, (40 / 39) x 4 + 128 = 132, which is below 133, and 132 / 2 + 1 = 67.
    EXPECT_EQ(SWVRLogicalDrive::candidatePosition(133, 0), 67u);
}

struct BlockAccess {
    std::string direction;  // "in" or "out"
    std::uint32_t block;
};

// Keeps only the two raw block opcodes, in the order they were logged, so other requests of the
// child do not disturb the expected sequences. The extra words are appended to what the caller's
// string already holds.
std::vector<BlockAccess> blockAccesses(const std::vector<StandInTest::LogFields>& lines, std::string& extras) {
    std::vector<BlockAccess> accesses;
    // Copied on purpose: the [] lookup inserts a missing field and so cannot be used on a const
    // line. A line without an opcode reads as empty and is skipped.
    for (auto line : lines) {
        if (line["opcode"] != "0x20" && line["opcode"] != "0x30") continue;
        accesses.push_back({line["dir"], static_cast<std::uint32_t>(std::stoul(line["param"], nullptr, 16))});
        extras += line["extra"] + " ";
    }
    return accesses;
}

// Returns nothing because ASSERT_EQ may only be used in a void function. On unequal lengths it
// leaves before the loop could index past the shorter list, but the calling test goes on.
void expectAccesses(const std::vector<BlockAccess>& actual, const std::vector<BlockAccess>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].direction, expected[i].direction) << i;
        EXPECT_EQ(actual[i].block, expected[i].block) << i;
    }
}

// The stand-in's saved copy of one block of a logical drive of slot1.
std::string savedBlock(const std::string& state, int logicalDrive, int block) {
    const std::string text = StandInTest::readFile(state);
    const std::string label = std::string("\"label\": \"") + (logicalDrive == 0 ? "fixed" : "placed") + "\"";
    const auto drive = text.find(label);
    // The quotes around the number keep block 1 from matching 11 or 465. A label that was not
    // found makes this search start past the end and fail too, so both can be checked together
    // afterwards.
    const auto key = text.find("\"" + std::to_string(block) + "\": \"", drive);
    if (drive == std::string::npos || key == std::string::npos) return "";
    // Skips colon, space and opening quote, three characters, to land on the first hexadecimal
    // digit.
    const auto start = text.find(": \"", key) + 3;
    return text.substr(start, text.find('"', start) - start);
}

// The fixture's signed block, hexadecimal: "HBlk", four A5 bytes, then the
// low byte of each position.
std::string signedBlock(const char* first8) {
    // The argument is 16 digits for bytes 0 to 7. The loop adds bytes 8 to 511, making 1,024
    // digits in all; position 256 wraps round to 00.
    std::string hex = first8;
    char byte[3];
    for (int i = 8; i < 512; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", i & 0xFF);
        hex += byte;
    }
    return hex;
}

// Runs in the child process and ends it through finish. It searches three times, in hasSignatures,
// in retireSignatures and in the check afterwards, and the expected block accesses are made up of
// these in that order.
[[noreturn]] void retire(const char* number) {
    ChildChecks checks;
    Tree tree(StandInHandles::controller(), "ATTR_VALUE_TYPE_ARRAY_CONTROLLER", number);
    SWVRLogicalDrive signatures(tree.drive.get());
    const bool had = signatures.hasSignatures();
    signatures.retireSignatures();
    // Drive 2 is the one without signatures, so there the right answer is false and the retire has
    // nothing to do.
    checks.expect(had == (std::string(number) != "2"), "hasSignatures");
    checks.expect(!signatures.hasSignatures(), "a signature is left");
    checks.finish();
}

class SignatureBlocks : public StandInRun {
protected:
    void run(const char* number) {
        environment("signature_blocks.json", "", {{"KRNVXM_STATE", file("state.json")}});
        EXPECT_CHILD_PASSES(retire(number));
        m_accesses = blockAccesses(logged("control"), m_extras);
    }
    std::vector<BlockAccess> m_accesses;
    std::string m_extras;
};

TEST_F(SignatureBlocks, SignaturesAtTheFixedPlacesAreRetiredWithoutSearchingFurther) {
    run("0");
    // Signatures at blocks 1 and 2 end the search there, so no candidate is read. Retiring reads
    // each block again right before writing it back.
    const std::vector<BlockAccess> expected = {
        {"in", 1}, {"in", 2},                          // hasSignatures
        {"in", 1}, {"in", 2},                          // find
        {"in", 1}, {"out", 1}, {"in", 2}, {"out", 2},  // retire
    };
    // Stops the test if the log is too short. Otherwise the resize below would pad it with empty
    // entries and blur the failure.
    ASSERT_GE(m_accesses.size(), expected.size());
    // The final search reads every candidate and writes nothing.
    for (std::size_t i = expected.size(); i < m_accesses.size(); ++i) EXPECT_EQ(m_accesses[i].direction, "in");
    m_accesses.resize(expected.size());
    expectAccesses(m_accesses, expected);
    // Only the first eight bytes may change, to a new four-byte mark and four zeros. The other 504
    // must come back as the fixture had them.
    const std::string retired = signedBlock("44426C6B00000000");
    EXPECT_EQ(savedBlock(file("state.json"), 0, 1), retired);
    EXPECT_EQ(savedBlock(file("state.json"), 0, 2), retired);
    EXPECT_EQ(m_extras.find("0x00000001"), std::string::npos) << "a controller's drive has extra word 0";
}

// Usable blocks 1,000,000: Win2K capacity 996,030; its candidates are 865
// (996,030 / 64 = 15,562; (15,600 / 39) x 4 + 128 = 1,728) and 465
// (/ 128 = 7,781; (7,819 / 39) x 4 + 128 = 928). The signature is at 466.
TEST_F(SignatureBlocks, ASignatureAfterACandidateIsFoundAndOnlyItsBlockRewritten) {
    run("1");
    // Each candidate is read together with the block after it. The search ends at 466, so the
    // remaining Win2K candidates and those of NT are not touched.
    const std::vector<BlockAccess> find = {{"in", 1}, {"in", 2}, {"in", 865}, {"in", 866}, {"in", 465}, {"in", 466}};
    std::vector<BlockAccess> expected = find;                           // hasSignatures
    expected.insert(expected.end(), find.begin(), find.end());          // find
    expected.insert(expected.end(), {{"in", 465}, {"in", 466}, {"out", 466}});  // retire
    ASSERT_GE(m_accesses.size(), expected.size());
    for (std::size_t i = expected.size(); i < m_accesses.size(); ++i) EXPECT_EQ(m_accesses[i].direction, "in");
    m_accesses.resize(expected.size());
    expectAccesses(m_accesses, expected);
    EXPECT_EQ(savedBlock(file("state.json"), 1, 466), signedBlock("44426C6B00000000"));
}

// Retiring a drive that has none must not write at all. The candidates of the two capacities do
// not coincide: index 0 is 865 for Win2K 996,030 and 867 for NT 999,424. One search thus reads 2 +
// 2 x 6 x 2 = 26 blocks.
TEST_F(SignatureBlocks, ADriveWithoutSignaturesIsOnlyRead) {
    run("2");
    for (const auto& access : m_accesses) EXPECT_EQ(access.direction, "in") << access.block;
    // Three searches (hasSignatures, the retire's own, the check afterwards),
    // each reading the two fixed blocks and both blocks of the six candidates
    // of Win2K 996,030 and of NT 999,424: the bound of 26 reads.
    EXPECT_EQ(m_accesses.size(), 3u * 26u);
}

// Hangs the same tree under a remote device's handle and only searches, as the extra word of the
// reads is what the test looks at.
[[noreturn]] void storageSystemRead() {
    ChildChecks checks;
    void* handle = StandInHandles::child(StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES),
                                         StandInHandles::REMOTE_DEVICE, 0);
    Tree tree(handle, "ATTR_VALUE_TYPE_STORAGE_SYSTEM", "0");
    SWVRLogicalDrive signatures(tree.drive.get());
    checks.expect(!signatures.hasSignatures(), "signature on a blank drive");
    checks.finish();
}

TEST_F(SignatureBlocksStorageSystem, BlocksOfAStorageSystemsDriveAreReadWithExtraWordOne) {
    environment("external_storage.json");
    EXPECT_CHILD_PASSES(storageSystemRead());
    std::string extras;
    const auto accesses = blockAccesses(logged("control"), extras);
    // Without this an empty log would pass the next check, since nothing is found in an empty
    // string.
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(extras.find("0x00000000"), std::string::npos) << extras;
    // Looks at each control request in the log and not only the block reads: a refused one could
    // otherwise pass for a drive without signatures.
    for (auto line : logged("control")) EXPECT_EQ(line["cmdstatus"], "0x0000");
}

}  // namespace

}  // namespace signature_blocks_test
