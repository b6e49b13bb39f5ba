// The flash operations for the parts behind a controller (its NVRAM, cache
// module, drive carriers and drives) and the deferred-update record, run on
// the stand-in: the request bytes in its command log, the parts' versions in
// its state file and the bytes it hands back are the oracles; images are
// built here with a CRC of our own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/operation_buffers.h"
#include "operations/flash/flash_cache_module.h"
#include "operations/flash/flash_drive.h"
#include "operations/flash/flash_nvram.h"
#include "operations/flash/flash_registration.h"
#include "schema/array_controller.h"
#include "schema/physical_drive.h"
#include "testing/device_tree_builders.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace flash_parts_test {

namespace {

using StandInTest::ChildChecks;
using Argument = std::pair<const char*, std::string>;
using Bytes = std::vector<std::uint8_t>;
using DevicePtr = Common::shared_ptr<Core::Device>;

const char FIXTURE[] = "flash_parts.json";
const char ADDRESS[] = "ATTR_NAME_BUFFER_ADDRESS";
const char SIZE[] = "ATTR_NAME_BUFFER_SIZE";
const char I2C[] = "ATTR_NAME_BMIC_I2C_ID";
const char OUTPUT[] = "ATTR_NAME_OUTPUT_FILE_NAME";
const char TYPE[] = "ATTR_NAME_FLASH_TYPE";
const char WRITE_BUFFER[] = "ATTR_VALUE_FLASH_TYPE_SCSI_WRITE_BUFFER";
const char ATA[] = "ATTR_VALUE_FLASH_TYPE_ATA_PASSTHRU_DOWNLOAD_MICROCODE";
const char SUCCESS[] = "ATTR_VALUE_STATUS_SUCCESS";
// In the tables below, MISSING and INVALID come with the name of the argument at fault and with no
// request sent. FLASH_ERROR is what a refusal by the NVRAM, the cache module or the carrier
// becomes once the request has gone out. FAILURE stands for the rest, such as a dump file that
// cannot be made, a drive without its number or a refused piece of drive firmware.
const char MISSING[] = "ATTR_VALUE_STATUS_ARGUMENT_MISSING";
const char INVALID[] = "ATTR_VALUE_STATUS_ARGUMENT_INVALID";
const char FAILURE[] = "ATTR_VALUE_STATUS_FAILURE";
const char FLASH_ERROR[] = "ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR";

// Bit by bit, reflected polynomial 0xEDB88320: independent of the stand-in's
// table-driven CRC.
std::uint32_t bitwiseCrc32(const std::uint8_t* bytes, std::size_t count)
{
    // The register starts with all bits set and is inverted at the end, as CRC-32 is commonly
    // defined. An empty input therefore gives 0, and the characters 123456789 give 0xCBF43926,
    // which helps to check a change here.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t n = 0; n < count; ++n) {
        crc ^= bytes[n];
        // The low bit selects the polynomial without a branch: 0u - 1 is a mask of all ones and 0u
        // - 0 is 0. The mask is taken from crc before the shift drops that bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putLe32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    // Shifting the value instead of copying its memory gives the same bytes on any host:
    // 0x00C40001 is stored as 01 00 C4 00. The four bytes must already exist in the vector, since
    // indexing does not grow it.
    for (int n = 0; n < 4; ++n)
        bytes[offset + n] = static_cast<std::uint8_t>(value >> (8 * n));
}

// An image of the stand-in's test format: 64-byte header, then the body.
Bytes testImage(const char* magic, const char* version, std::uint32_t boardId, std::size_t bodyBytes)
{
    // The zero fill supplies the header bytes that no step below writes, 28 to 59, so the header
    // CRC covers known values.
    Bytes image(64 + bodyBytes, 0);
    // Exactly 8 characters of magic and 4 of version are copied, without a terminator, so the
    // strings passed in must be at least that long. "2.10" fills bytes 12 to 15 and the board
    // number follows at 16.
    std::copy(magic, magic + 8, image.begin());
    putLe32(image, 8, 1);
    std::copy(version, version + 4, image.begin() + 12);
    putLe32(image, 16, boardId);
    putLe32(image, 20, static_cast<std::uint32_t>(bodyBytes));
    for (std::size_t n = 0; n < bodyBytes; ++n)
        image[64 + n] = static_cast<std::uint8_t>(n * 31 + 7);
    putLe32(image, 24, bitwiseCrc32(image.data() + 64, bodyBytes));
    // This has to be the last step: the header CRC covers bytes 0 to 59, which include the body
    // length at 20 and the body CRC at 24. Taken earlier, it would describe fields that are still
    // zero.
    putLe32(image, 60, bitwiseCrc32(image.data(), 60));
    return image;
}

// The hexadecimal digits of the fixture's bytes, as test_support reads them.
Bytes hexBytes(const std::string& hex)
{
    Bytes bytes;
    // Two digits make one byte, so "05121F" gives 05 12 1F. Testing n + 1 leaves out a last digit
    // without a partner and handles an empty string; a pair that does not start as a hexadecimal
    // number makes stoul throw.
    for (std::size_t n = 0; n + 1 < hex.size(); n += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(n, 2), nullptr, 16)));
    return bytes;
}

// The controller of the fixture with its drives below it; drive n is the
// stand-in's drive n, carrying the given interface.
struct Tree {
    // Members are destroyed in reverse order, so the pointers to drives and controller go before
    // the builder that holds the root. The unique_ptr also lets the struct be returned by value.
    std::unique_ptr<TreeBuilders::Tree> root;
    DevicePtr controller;
    std::vector<DevicePtr> drives;
};

// Builds a new tree per call, so a test may change or unpublish a drive's attribute without
// affecting the next row. The interface is a parameter because the drive firmware flash accepts or
// refuses a flash type by it.
Tree standInTree(const char* interface = "ATTR_VALUE_INTERFACE_SAS")
{
    Tree tree;
    tree.root.reset(new TreeBuilders::Tree());
    void* handle = StandInHandles::controller();
    tree.controller = TreeBuilders::attach(tree.root->root(), new Schema::ArrayController(handle, false, 32, 128, "slot1"));
    for (std::uint16_t index = 0; index < 2; ++index) {
        // The drive's handle is derived from the controller's, so without a controller handle the
        // drive gets null as well. The index becomes the drive's number: requests for drive 1
        // later carry 0x01 in the top byte of their parameter.
        DevicePtr drive(new Schema::PhysicalDrive(
            handle == nullptr ? nullptr : StandInHandles::child(handle, StandInHandles::PHYSICAL_DRIVE, index), index,
            Schema::PhysicalDrive::DRIVE_TYPE_UNASSIGNED));
        drive->publishAttribute(Core::AttributePair("ATTR_NAME_INTERFACE", interface));
        tree.controller->publishDevice(drive);
        tree.drives.push_back(drive);
    }
    return tree;
}

// Runs one operation on a fresh object, so no argument is left over from an earlier run: the
// arguments are set in the order given, then the device is visited. Callers cast the device to its
// concrete class first, as visit needs it. Values are text, numbers included, which lets a row
// pass "5x" as an id.
template <class Operation, class Device>
Core::OperationReturn run(Device& device, const std::vector<Argument>& arguments)
{
    Operation operation;
    for (const Argument& argument : arguments)
        operation.setArgument({Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
    return operation.visit(device);
}

// A row with an empty argument name also demands that no argument is blamed. Failures are gathered
// in checks and not by EXPECT, because this runs in a child process, whose gtest failures would
// not be counted in the parent.
void expectResult(ChildChecks& checks, const Core::OperationReturn& result, const std::string& status,
                  const std::string& argumentName)
{
    const Common::string got = result.getValueString("ATTR_NAME_STATUS");
    checks.expect(got == status.c_str(), "status " + std::string(got.c_str()) + ", expected " + status);
    checks.expect(result.getValueString("ATTR_NAME_ARGUMENT_NAME") == argumentName.c_str(),
                  "argument name " + std::string(result.getValueString("ATTR_NAME_ARGUMENT_NAME").c_str()));
}

// The operations take an address as decimal text. The text keeps nothing alive, so the block must
// outlast the visit, and it must be registered at this same address if the operation is to accept
// it.
std::string addressOf(const void* block)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(block));
}

// BMIC requests of the opcode as "param unit extra dlen".
std::vector<std::string> requests(const std::vector<StandInTest::LogFields>& controls, const std::string& opcode)
{
    std::vector<std::string> sent;
    // The count test comes first because at throws on a missing key, and lines without an opcode
    // share this log. The result keeps the log's order, so comparing whole vectors checks the
    // number and the order of requests as well as their fields.
    for (const auto& line : controls)
        if (line.count("opcode") != 0 && line.at("opcode") == opcode)
            sent.push_back(line.at("param") + " " + line.at("unit") + " " + line.at("extra") + " " + line.at("dlen"));
    return sent;
}

class FlashParts : public StandInRun {};

// The NVRAM of the fixture sits on bus 1 (I2C id 5); bus 0 reports no bays.
TEST_F(FlashParts, NVRAMReadWritesANewDumpOfTheDevicesBytes)
{
    struct Row {
        const char* name;
        std::vector<Argument> arguments;
        bool fileExists;
        const char* faults;
        std::string status;
        std::string argumentName;
        bool sent;     // one 0x46 read
        bool dumped;   // the file holds the NVRAM's 256 bytes
    };
    const std::string dump = file("nvram.bin");
    // A link to where no file is yet: following it would write the dump to
    // wherever the link points.
    const std::string link = file("nvram-link.bin");
    const std::string linkTarget = file("nvram-link-target.bin");
    ::unlink(link.c_str());
    ::unlink(linkTarget.c_str());
    // The target must not exist, or the row would test an ordinary existing file. Link and target
    // of an earlier run are removed first, since symlink fails where the name is taken.
    ASSERT_EQ(::symlink(linkTarget.c_str(), link.c_str()), 0);
    // The id is judged by its whole value: "5x" is not read as 5, and 261, which is 256 + 5, is
    // not cut down to the offered 5. The rows with an existing file, a link or an absent folder
    // still expect a request, because the device is read before the dump file is created.
    const Row rows[] = {
        {"the offered id", {{OUTPUT, dump}, {I2C, "5"}}, false, "", SUCCESS, "", true, true},
        {"both missing names the id", {}, false, "", MISSING, I2C, false, false},
        {"no file name", {{I2C, "5"}}, false, "", MISSING, OUTPUT, false, false},
        {"a bus without bays offers no id", {{OUTPUT, dump}, {I2C, "4"}}, false, "", INVALID, I2C, false, false},
        {"an id that is no number", {{OUTPUT, dump}, {I2C, "5x"}}, false, "", INVALID, I2C, false, false},
        {"an id past eight bits", {{OUTPUT, dump}, {I2C, "261"}}, false, "", INVALID, I2C, false, false},
        {"an existing file is left alone", {{OUTPUT, dump}, {I2C, "5"}}, true, "", FAILURE, "", true, false},
        {"a link to where no file is yet", {{OUTPUT, link}, {I2C, "5"}}, false, "", FAILURE, "", true, false},
        {"a file in a folder that does not exist", {{OUTPUT, file("none/nvram.bin")}, {I2C, "5"}}, false, "", FAILURE,
         "", true, false},
        {"the controller refuses the read", {{OUTPUT, dump}, {I2C, "5"}}, false,
         R"([{"opcode": "0x46", "command_status": "0xFF", "sense_key": 5, "asc": "0x2C", "ascq": 0}])", FLASH_ERROR, "",
         true, false},
    };
    const Bytes nvram = hexBytes(
        "05121F2C394653606D7A8794A1AEBBC8D5E2EFFC091623303D4A5764717E8B98A5B2BFCCD9E6F3000D1A2734414E5B6875828F9CA9B6C3"
        "D0DDEAF704111E2B3845525F6C798693A0ADBAC7D4E1EEFB0815222F3C495663707D8A97A4B1BECBD8E5F2FF0C192633404D5A6774818E"
        "9BA8B5C2CFDCE9F603101D2A3744515E6B7885929FACB9C6D3E0EDFA0714212E3B4855626F7C8996A3B0BDCAD7E4F1FE0B1825323F4C59"
        "6673808D9AA7B4C1CEDBE8F5020F1C293643505D6A7784919EABB8C5D2DFECF90613202D3A4754616E7B8895A2AFBCC9D6E3F0FD0A1724"
        "313E4B5865727F8C99A6B3C0CDDAE7F4010E1B2835424F5C697683909DAAB7C4D1DEEBF8");
    ASSERT_EQ(nvram.size(), 256u);
    for (const Row& row : rows) {
        environment(FIXTURE, row.faults);
        ::unlink(log().c_str());
        ::unlink(dump.c_str());
        if (row.fileExists)
            StandInTest::writeFile(dump, "kept");
        EXPECT_CHILD_PASSES(([&] {
            ChildChecks checks;
            Operations::provideFlashOperations();
            Tree tree = standInTree();
            expectResult(checks, run<Operations::ReadNVRAM>(static_cast<Schema::ArrayController&>(*tree.controller), row.arguments),
                         row.status, row.argumentName);
            checks.finish();
        }()))
            << row.name;
        // Id 5 goes in the parameter's top byte, and the length 256 appears both as the extra
        // field 0x100 and as the data length. Bit 16 is clear for this read and set for the write
        // in the test further down.
        const std::vector<std::string> expected =
            row.sent ? std::vector<std::string>{"0x05000000 0x0000 0x00000100 256"} : std::vector<std::string>{};
        EXPECT_EQ(requests(logged("control"), "0x46"), expected) << row.name;
        // A file that is not there counts as empty text, so the rows without a dump and the row
        // whose file must keep its content share one comparison.
        const std::string written = ::access(dump.c_str(), F_OK) == 0 ? StandInTest::readFile(dump) : "";
        if (row.dumped)
            EXPECT_EQ(Bytes(written.begin(), written.end()), nvram) << row.name;
        else
            EXPECT_EQ(written, row.fileExists ? "kept" : "") << row.name;
    }
    EXPECT_NE(::access(linkTarget.c_str(), F_OK), 0) << "the dump went through the link";
}

// A written image is what the device then answers a read with.
// A dump the file system cannot hold whole: the write fails part-way, the
// read fails and no file cut short is left behind. A file system of one
// page, already full, stands for a full disk; it is mounted in the child's
// own mount namespace, which takes root.
TEST_F(FlashParts, NVRAMReadOnAFullFileSystemFailsAndLeavesNoDump)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting the full file system takes root";
    environment(FIXTURE, "");
    ::unlink(log().c_str());
    const std::string folder = file("full-fs");
    ::mkdir(folder.c_str(), 0700);
    EXPECT_CHILD_PASSES(([&folder] {
        ChildChecks checks;
        // The order matters: the child first gets its own mount namespace, then makes its mounts
        // private, because a shared mount would pass the tmpfs on to the parent's namespace, and
        // mounts last. The && stops at the first step that fails, so nothing is mounted without
        // that separation.
        const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") == 0;
        checks.expect(mounted, "a file system of one page");
        if (mounted) {
            // This one byte takes the single page. The entry nvram.bin can still be created, as
            // that needs no data page, so the failure comes from writing its 256 bytes.
            StandInTest::writeFile(folder + "/filler", "x");
            Operations::provideFlashOperations();
            Tree tree = standInTree();
            const std::string dump = folder + "/nvram.bin";
            expectResult(checks,
                         run<Operations::ReadNVRAM>(static_cast<Schema::ArrayController&>(*tree.controller),
                                                    {{OUTPUT, dump}, {I2C, "5"}}),
                         FAILURE, "");
            // This has to be asked in the child, because the tmpfs is visible in its namespace
            // alone; the parent would look into the bare folder.
            checks.expect(::access(dump.c_str(), F_OK) != 0, "no dump cut short is left");
        }
        checks.finish();
    }()));
    EXPECT_EQ(requests(logged("control"), "0x46"), std::vector<std::string>{"0x05000000 0x0000 0x00000100 256"});
}

TEST_F(FlashParts, NVRAMWriteSendsTheWholeImageToAnOfferedId)
{
    struct Row {
        const char* name;
        std::size_t imageBytes;
        std::string size;
        const char* id;
        std::string status;
        std::string argumentName;
        std::vector<std::string> sent;  // 0x46 requests, the write first
    };
    // A null id or an empty size leaves that argument out. Id 7 and size 0 are turned down before
    // a request is sent, while the 300 bytes (0x12C) do go out and the device refuses them. With
    // both id and size absent, the id is the one named.
    const Row rows[] = {
        {"a whole page", 256, "256", "5", SUCCESS, "", {"0x05010000 0x0000 0x00000100 256", "0x05000000 0x0000 0x00000100 256"}},
        {"all missing names the id", 256, "", nullptr, MISSING, I2C, {}},
        {"an id the buses do not offer", 256, "256", "7", INVALID, I2C, {}},
        {"an empty image", 256, "0", "5", INVALID, SIZE, {}},
        {"more than the device holds", 300, "300", "5", FLASH_ERROR, "", {"0x05010000 0x0000 0x0000012C 300"}},
    };
    for (const Row& row : rows) {
        environment(FIXTURE);
        ::unlink(log().c_str());
        const std::string dump = file("written.bin");
        ::unlink(dump.c_str());
        // Counting down from 255 gives a page unlike the fixture's, which begins 05 12 1F, so
        // reading back the old content cannot pass for the new. In the 300-byte row the cast wraps
        // and byte 256 is 0xFF again.
        Bytes image(row.imageBytes);
        for (std::size_t n = 0; n < image.size(); ++n)
            image[n] = static_cast<std::uint8_t>(255 - n);
        EXPECT_CHILD_PASSES(([&] {
            ChildChecks checks;
            Operations::provideFlashOperations();
            Tree tree = standInTree();
            auto& controller = static_cast<Schema::ArrayController&>(*tree.controller);
            const Core::OperationBuffers::Registration registered(image.data(), image.size());
            std::vector<Argument> arguments = {{ADDRESS, addressOf(image.data())}};
            if (!row.size.empty())
                arguments.push_back({SIZE, row.size});
            if (row.id != nullptr)
                arguments.push_back({I2C, row.id});
            const Core::OperationReturn result = run<Operations::WriteFlashNVRAM>(controller, arguments);
            expectResult(checks, result, row.status, row.argumentName);
            // The read back runs after a success alone, which is why the good row lists two
            // requests: 0x05010000 for the write, then 0x05000000 for the read.
            if (result.isSuccess())
                run<Operations::ReadNVRAM>(controller, {{OUTPUT, dump}, {I2C, "5"}});
            checks.finish();
        }()))
            << row.name;
        EXPECT_EQ(requests(logged("control"), "0x46"), row.sent) << row.name;
        if (row.status == SUCCESS) {
            const std::string read = StandInTest::readFile(dump);
            EXPECT_EQ(Bytes(read.begin(), read.end()), image) << row.name;
        }
    }
}

// Cache-module (parameter 0) and carrier (bit 16, the drive's number) images
// in one 0x6C write; the part keeps the version of an image it took.
TEST_F(FlashParts, ModuleAndCarrierImagesGoWholeAndOnlyAGoodOneIsTaken)
{
    struct Row {
        const char* name;
        bool carrier;
        Bytes image;
        std::string size;      // empty: the image's length
        bool registered;
        bool dropDeviceNumber;  // the drive lost its number
        std::string status;
        std::string argumentName;
        std::vector<std::string> sent;
        const char* version;    // in the state file afterwards; null: none new
    };
    const Bytes module = testImage("KVCMIMG1", "2.10", 0x00C40001, 1000);
    const Bytes carrier = testImage("KVDCIMG1", "3.20", 0x00DC0001, 40000);
    Bytes damaged = module;
    // Byte 500 lies in the body, which starts at 64, so the header CRC still holds and the body
    // CRC does not. The row expects a request all the same: the part finds the damage, not the
    // operation.
    damaged[500] ^= 0x01;
    const Row rows[] = {
        {"a module image", false, module, "", true, false, SUCCESS, "", {"0x00000000 0x0000 0x00000428 1064"}, "2.10"},
        {"a carrier image", true, carrier, "", true, false, SUCCESS, "", {"0x00010000 0x0000 0x00009C80 40064"}, "3.20"},
        {"a damaged module image", false, damaged, "", true, false, FLASH_ERROR, "", {"0x00000000 0x0000 0x00000428 1064"},
         nullptr},
        {"a module image for a carrier", true, module, "", true, false, FLASH_ERROR, "", {"0x00010000 0x0000 0x00000428 1064"},
         nullptr},
        {"an empty module image", false, module, "0", true, false, INVALID, SIZE, {}, nullptr},
        {"an empty carrier image", true, carrier, "0", true, false, INVALID, SIZE, {}, nullptr},
        {"a module image never registered", false, module, "", false, false, INVALID, ADDRESS, {}, nullptr},
        {"a carrier image never registered", true, carrier, "", false, false, INVALID, ADDRESS, {}, nullptr},
        {"a drive without its number", true, carrier, "", true, true, FAILURE, "", {}, nullptr},
    };
    for (const Row& row : rows) {
        // Removing the state file before each row means that a version found in it afterwards was
        // put there by this row's image.
        const std::string state = file("parts_state.json");
        ::unlink(state.c_str());
        environment(FIXTURE, "", {{"KRNVXM_STATE", state}});
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(([&] {
            ChildChecks checks;
            Operations::provideFlashOperations();
            Tree tree = standInTree();
            // Declared outside the if so that the registration lasts through the visit. Made
            // inside it, it would end before the operation looks up the address.
            std::unique_ptr<Core::OperationBuffers::Registration> registered;
            if (row.registered)
                registered.reset(new Core::OperationBuffers::Registration(row.image.data(), row.image.size()));
            const std::vector<Argument> arguments = {
                {ADDRESS, addressOf(row.image.data())},
                {SIZE, row.size.empty() ? std::to_string(row.image.size()) : row.size}};
            if (row.dropDeviceNumber)
                tree.drives[0]->unpublishAttribute("ATTR_NAME_DEVICE_NUMBER");
            const Core::OperationReturn result =
                row.carrier ? run<Operations::WriteFlashDrivePellhorn>(static_cast<Schema::PhysicalDrive&>(*tree.drives[0]),
                                                                       arguments)
                            : run<Operations::WriteFlashFBWC>(static_cast<Schema::ArrayController&>(*tree.controller),
                                                              arguments);
            expectResult(checks, result, row.status, row.argumentName);
            checks.finish();
        }()))
            << row.name;
        EXPECT_EQ(requests(logged("control"), "0x6C"), row.sent) << row.name;
        const std::string saved = ::access(state.c_str(), F_OK) == 0 ? StandInTest::readFile(state) : "";
        // Both versions are looked for in each row, so a version saved by an image that should
        // have been refused is caught as well as a missing one. The closing quote in the search
        // text keeps 2.10 from matching a longer version.
        for (const char* version : {"2.10", "3.20"}) {
            const bool expected = row.version != nullptr && std::string(row.version) == version;
            EXPECT_EQ(saved.find(std::string("\"version\": \"") + version + "\"") != std::string::npos, expected)
                << row.name << ": version " << version;
        }
    }
}

// Device number 0x0123 splits into the parameter's top byte and the unit's
// high byte; the stand-in has no such drive and refuses.
TEST_F(FlashParts, CarrierAndRecordRequestsAddressTheDriveByItsNumber)
{
    environment(FIXTURE);
    ::unlink(log().c_str());
    static Bytes image = testImage("KVDCIMG1", "3.20", 0x00DC0001, 10);
    static std::uint8_t record[156];
    EXPECT_CHILD_PASSES(([&] {
        ChildChecks checks;
        Operations::provideFlashOperations();
        Tree tree = standInTree();
        // 291 is 0x0123, so the low byte 0x23 lands in the parameter and the high byte turns the
        // unit into 0x0100. The carrier request adds bit 16, giving 0x23010000; the record request
        // leaves it clear. A number below 256 would keep the unit at 0 and not show the split.
        tree.drives[0]->publishAttribute(Core::AttributePair("ATTR_NAME_DEVICE_NUMBER", "291"));
        auto& drive = static_cast<Schema::PhysicalDrive&>(*tree.drives[0]);
        const Core::OperationBuffers::Registration registered(image.data(), image.size());
        const Core::OperationBuffers::Registration receiving(record, sizeof record, true);
        expectResult(checks,
                     run<Operations::WriteFlashDrivePellhorn>(
                         drive, {{ADDRESS, addressOf(image.data())}, {SIZE, std::to_string(image.size())}}),
                     FAILURE, "");
        expectResult(checks,
                     run<Operations::SenseDeferredUpdate>(drive, {{ADDRESS, addressOf(record)}, {SIZE, "156"}}),
                     FAILURE, "");
        checks.finish();
    }()));
    EXPECT_EQ(requests(logged("control"), "0x6C"), std::vector<std::string>{"0x23010000 0x0100 0x0000004A 74"});
    EXPECT_EQ(requests(logged("control"), "0x27"), std::vector<std::string>{"0x23000000 0x0100 0x0000009C 156"});
}

TEST_F(FlashParts, DeferredUpdateRecordFillsOnlyARegisteredBufferOfItsSize)
{
    struct Row {
        const char* name;
        std::string size;
        bool writable;
        bool dropDeviceNumber;
        std::string status;
        std::string argumentName;
        bool sent;
    };
    // The size must be exactly 156: a smaller one and a larger one are both refused by name,
    // without a request. The registration covers 156 bytes in each row, so the size argument alone
    // differs.
    const Row rows[] = {
        {"the record", "156", true, false, SUCCESS, "", true},
        {"one byte short", "155", true, false, INVALID, SIZE, false},
        {"one byte over", "157", true, false, INVALID, SIZE, false},
        {"a block registered read-only", "156", false, false, INVALID, ADDRESS, false},
        {"a drive without its number", "156", true, true, FAILURE, "", false},
    };
    // Bytes 1 to 44, then (7n + 3) mod 256: the fixture's record of drive 1.
    Bytes expected;
    // 44 counted bytes and 112 computed ones make up the 156. The cast keeps the low eight bits: n
    // = 36 gives 255, and n = 37 gives 262, stored as 6.
    for (int n = 1; n <= 44; ++n)
        expected.push_back(static_cast<std::uint8_t>(n));
    for (int n = 0; n < 112; ++n)
        expected.push_back(static_cast<std::uint8_t>(n * 7 + 3));
    for (const Row& row : rows) {
        environment(FIXTURE);
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(([&] {
            ChildChecks checks;
            Operations::provideFlashOperations();
            Tree tree = standInTree();
            // A guard byte on each side shows a write past the record.
            std::uint8_t block[158];
            // The fill serves two checks: the outer bytes, block[0] and block[157], must survive a
            // good read, and the whole record must still be 0xEE after a refused one.
            std::fill(std::begin(block), std::end(block), 0xEE);
            std::uint8_t* record = block + 1;
            const Core::OperationBuffers::Registration registered(record, 156, row.writable);
            if (row.dropDeviceNumber)
                tree.drives[1]->unpublishAttribute("ATTR_NAME_DEVICE_NUMBER");
            expectResult(checks,
                         run<Operations::SenseDeferredUpdate>(static_cast<Schema::PhysicalDrive&>(*tree.drives[1]),
                                                              {{ADDRESS, addressOf(record)}, {SIZE, row.size}}),
                         row.status, row.argumentName);
            checks.expect(block[0] == 0xEE && block[157] == 0xEE, "guard bytes");
            if (row.status == SUCCESS)
                checks.expect(Bytes(record, record + 156) == expected, "the record's bytes");
            else
                checks.expect(Bytes(record, record + 156) == Bytes(156, 0xEE), "buffer untouched");
            checks.finish();
        }()))
            << row.name;
        const std::vector<std::string> sent =
            row.sent ? std::vector<std::string>{"0x01000000 0x0000 0x0000009C 156"} : std::vector<std::string>{};
        EXPECT_EQ(requests(logged("control"), "0x27"), sent) << row.name;
    }
}

// Pieces of 32,768 bytes straight to the drive: the CDBs are worked out by
// hand from the offsets and lengths.
TEST_F(FlashParts, DriveFirmwareGoesInPiecesWithTheirOffsets)
{
    struct Row {
        const char* name;
        const char* interface;
        std::size_t imageBytes;
        std::vector<Argument> extra;  // beyond address and size
        const char* faults;
        std::string status;
        std::string argumentName;
        std::vector<std::string> cdbs;
    };
    // 70,000 bytes make two pieces of 32,768 and one of 4,464 (0x1170). WRITE BUFFER has three
    // bytes each for offset and length, so the last CDB reads 3B 07 00, 010000, 001170, 00. The
    // ATA form counts blocks of 512: 69,632 bytes are 136 blocks, sent as 0x40, 0x40 and 0x08 at
    // block offsets 0, 0x40 and 0x80. 70,000 is no multiple of 512 and is refused there. After a
    // refused piece no further one is sent.
    const Row rows[] = {
        {"70,000 bytes by WRITE BUFFER", "ATTR_VALUE_INTERFACE_SAS", 70000, {{TYPE, WRITE_BUFFER}}, "", SUCCESS, "",
         {"3B070000000000800000", "3B070000800000800000", "3B070001000000117000"}},
        {"69,632 bytes by DOWNLOAD MICROCODE", "ATTR_VALUE_INTERFACE_SATA_SSD", 69632, {{TYPE, ATA}}, "", SUCCESS, "",
         {"850A0600030040000000000000009200", "850A0600030040000000400000009200", "850A0600030008000000800000009200"}},
        {"a partial block by DOWNLOAD MICROCODE", "ATTR_VALUE_INTERFACE_SATA", 70000, {{TYPE, ATA}}, "", INVALID, SIZE,
         {}},
        {"DOWNLOAD MICROCODE to a SAS drive", "ATTR_VALUE_INTERFACE_SAS", 69632, {{TYPE, ATA}}, "", INVALID, TYPE, {}},
        {"a type of neither value", "ATTR_VALUE_INTERFACE_SAS", 1024, {{TYPE, "ATA"}}, "", INVALID, TYPE, {}},
        {"all missing names the type", "ATTR_VALUE_INTERFACE_SAS", 1024, {}, "", MISSING, TYPE, {}},
        {"an empty image", "ATTR_VALUE_INTERFACE_SAS", 0, {{TYPE, WRITE_BUFFER}}, "", INVALID, SIZE, {}},
        // One byte past what the command's offset and length fields can
        // describe: cut to fit, the image's tail would be lost.
        {"past WRITE BUFFER's 24-bit offsets", "ATTR_VALUE_INTERFACE_SAS", 0x1000000, {{TYPE, WRITE_BUFFER}}, "",
         INVALID, SIZE, {}},
        {"past DOWNLOAD MICROCODE's 16-bit block offsets", "ATTR_VALUE_INTERFACE_SATA", 0x10000 * 512 + 512, {{TYPE, ATA}},
         "", INVALID, SIZE, {}},
        {"the second piece refused", "ATTR_VALUE_INTERFACE_SAS", 70000, {{TYPE, WRITE_BUFFER}},
         R"([{"opcode": "0x3B", "nth": 2, "sense_key": 5, "asc": "0x24", "ascq": 0}])", FAILURE, "",
         {"3B070000000000800000", "3B070000800000800000"}},
    };
    for (const Row& row : rows) {
        environment(FIXTURE, row.faults);
        ::unlink(log().c_str());
        Bytes image(row.imageBytes, 0x5A);
        EXPECT_CHILD_PASSES(([&] {
            ChildChecks checks;
            Operations::provideFlashOperations();
            Tree tree = standInTree(row.interface);
            const Core::OperationBuffers::Registration registered(image.data(), image.size());
            std::vector<Argument> arguments = row.extra;
            // The row without a flash type passes no arguments whatever, so address and size are
            // absent too, and the type must still be the one reported.
            if (!row.extra.empty()) {
                arguments.push_back({ADDRESS, addressOf(image.data())});
                arguments.push_back({SIZE, std::to_string(image.size())});
            }
            expectResult(checks,
                         run<Operations::WriteFlashPhysicalDrive>(static_cast<Schema::PhysicalDrive&>(*tree.drives[0]),
                                                                  arguments),
                         row.status, row.argumentName);
            checks.finish();
        }()))
            << row.name;
        std::vector<std::string> cdbs;
        // rfind at position 0 is a prefix test. Both opcodes are kept whatever the row's flash
        // type, so a piece sent by the wrong command would show up in the comparison.
        for (const auto& line : logged("control"))
            if (line.count("cdb") != 0 && (line.at("cdb").rfind("3B", 0) == 0 || line.at("cdb").rfind("85", 0) == 0))
                cdbs.push_back(line.at("cdb"));
        EXPECT_EQ(cdbs, row.cdbs) << row.name;
    }
}

}  // namespace

}  // namespace flash_parts_test
