/*
 * Sends SCSI command blocks to executeScsi for devices built in memory and checks the completion
 * and the reply bytes at their offsets. The helper send wraps a command block and a data buffer in
 * a ScsiCall, so the size of the caller's vector is also the transfer length. Tests that set a
 * stateKey depend on one command's effect being seen by the next, so the order of their calls
 * matters. Sense data and the masking of logged command blocks are tested by calling writeSense
 * and maskedCdbText directly.
 */
#include "scsi_commands.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace scsi_commands_test {

using namespace StandIn;
using StandInTest::text;

namespace {

// Sets neither stateKey nor settings; tests that need them fill them in on their own copy. The
// eight-character serial number is what makes the length byte of page 0x80 equal 8 below.
ScsiDevice drive() {
    ScsiDevice device;
    device.peripheralType = 0;
    device.vendor = "VXW";
    device.product = "VXD1000S";
    device.revision = "HPD4";
    device.serial = "KD3B0007";
    device.naa = {0x50, 0x00, 0xC5, 0x00, 0x12, 0x34, 0x56, 0x78};
    // Chosen above 32 bits so that the 10-byte READ CAPACITY cannot express the last block address
    // and the 16-byte form has to.
    device.blocks = 0x1'2345'6789ull;
    return device;
}

// The command block is taken by value, so its pointer stays valid until executeScsi returns. The
// data goes by reference because it is the source of a DATA_OUT transfer and the destination of a
// DATA_IN one.
Completion send(const ScsiDevice& device, std::vector<std::uint8_t> cdb, std::uint32_t mode,
                std::vector<std::uint8_t>& data) {
    ScsiCall call;
    call.cdb = cdb.data();
    call.cdbLength = static_cast<std::uint8_t>(cdb.size());
    call.mode = mode;
    call.data = data.data();
    call.dataLength = static_cast<std::uint32_t>(data.size());
    return executeScsi(device, call);
}

TEST(ScsiCommands, StandardInquiryIsBlankPaddedAtItsOffsets) {
    // The 0xEE fill tells bytes the command wrote from bytes it left alone; a zero fill would hide
    // a missing write of zero at byte 0.
    std::vector<std::uint8_t> data(96, 0xEE);
    const auto completion = send(drive(), {0x12, 0, 0, 0, 96, 0}, Mode::DATA_IN, data);
    EXPECT_EQ(completion.commandStatus, 0);
    EXPECT_EQ(completion.scsiStatus, 0);
    EXPECT_EQ(data[0], 0x00);
    // The additional length leaves out the first five bytes: 96 - 5 = 91.
    EXPECT_EQ(data[4], 91);
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "VXW     ");
    EXPECT_EQ(std::string(data.begin() + 16, data.begin() + 32), "VXD1000S        ");
    EXPECT_EQ(std::string(data.begin() + 32, data.begin() + 36), "HPD4");
}

TEST(ScsiCommands, AllocationLengthLimitsTheTransferAndAShortReplyIsAnUnderrun) {
    std::vector<std::uint8_t> data(292, 0xEE);
    // The allocation byte holds only the low byte of 292: 0x24 = 36 bytes.
    const auto completion = send(drive(), {0x12, 0, 0, 0, 0x24, 0}, Mode::DATA_IN, data);
    // 36 bytes arrive in a 292-byte buffer, hence the underrun. The test above offers 96 bytes,
    // gets 96 and completes with status 0.
    EXPECT_EQ(completion.commandStatus, CommandStatus::DATA_UNDERRUN);
    EXPECT_EQ(data[35], '4');  // last byte of the revision
    EXPECT_EQ(data[36], 0xEE);
}

TEST(ScsiCommands, VitalProductDataPages) {
    std::vector<std::uint8_t> supported(255, 0);
    send(drive(), {0x12, 1, 0x00, 0, 255, 0}, Mode::DATA_IN, supported);
    EXPECT_EQ(supported[1], 0x00);
    // Byte 3 counts the page codes that follow from byte 4, so a newly supported page changes this
    // number as well as the list.
    EXPECT_EQ(supported[3], 3);
    EXPECT_EQ(supported[4], 0x00);
    EXPECT_EQ(supported[5], 0x80);
    EXPECT_EQ(supported[6], 0x83);
    std::vector<std::uint8_t> serial(255, 0);
    send(drive(), {0x12, 1, 0x80, 0, 255, 0}, Mode::DATA_IN, serial);
    EXPECT_EQ(serial[1], 0x80);
    EXPECT_EQ(serial[3], 8);
    EXPECT_EQ(text(serial.data(), 4, 8), "KD3B0007");
    std::vector<std::uint8_t> identification(157, 0);
    send(drive(), {0x12, 1, 0x83, 0, 157, 0}, Mode::DATA_IN, identification);
    EXPECT_EQ(identification[1], 0x83);
    // Each descriptor is a 4-byte header plus its payload: 4 + 8, 4 + 4 and 4 + 4. They therefore
    // start at bytes 4, 16 and 24, which gives the offsets checked below.
    EXPECT_EQ(identification[3], 12 + 8 + 8);  // NAA, relative target port, vendor identifier
    // The low four bits are the identifier type; the mask drops the association bits that share
    // the byte.
    EXPECT_EQ(identification[5] & 0x0F, 3);  // NAA
    EXPECT_EQ(identification[7], 8);
    EXPECT_EQ(identification[8], 0x50);
    EXPECT_EQ(identification[15], 0x78);
    EXPECT_EQ(identification[17] & 0x0F, 4);  // relative target port
    EXPECT_EQ(identification[25] & 0x0F, 0);  // vendor specific
    EXPECT_EQ(text(identification.data(), 28, 4), "VXW1");
    std::vector<std::uint8_t> data(255, 0);
    // A known command with an unsupported page reports 0x24, invalid field in the command block,
    // not the 0x20 of an unknown operation code.
    const auto unknown = send(drive(), {0x12, 1, 0xB1, 0, 255, 0}, Mode::DATA_IN, data);
    EXPECT_EQ(unknown.scsiStatus, SCSI_CHECK_CONDITION);
    EXPECT_EQ(unknown.senseKey, 5);
    EXPECT_EQ(unknown.asc, 0x24);
}

TEST(ScsiCommands, ReadCapacityIsBigEndian) {
    std::vector<std::uint8_t> ten(8, 0);
    EXPECT_EQ(send(drive(), {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Mode::DATA_IN, ten).commandStatus, 0);
    EXPECT_EQ(StandInTest::get(ten.data(), 0, 4), 0xFFFFFFFFu);  // beyond 32 bits: ask the 16-byte form
    EXPECT_EQ(ten[6], 0x02);                                     // 512 = 0x00000200, big-endian
    std::vector<std::uint8_t> sixteen(32, 0);
    // Service action 0x10 selects READ CAPACITY(16); its allocation length is the four bytes
    // 10-13, so 32 sits in byte 13.
    const std::vector<std::uint8_t> cdb = {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};
    EXPECT_EQ(send(drive(), cdb, Mode::DATA_IN, sixteen).commandStatus, 0);
    // The reply names the last block, not the number of blocks: 0x123456789 - 1 = 0x123456788.
    const std::vector<std::uint8_t> last = {0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x67, 0x88};
    EXPECT_EQ(std::vector<std::uint8_t>(sixteen.begin(), sixteen.begin() + 8), last);
    EXPECT_EQ(sixteen[10], 0x02);
}

TEST(ScsiCommands, UnknownCommandsAndWrongDirections) {
    std::vector<std::uint8_t> data(8, 0);
    const auto unknown = send(drive(), {0xC7, 0, 0, 0, 0, 0}, Mode::DATA_IN, data);
    EXPECT_EQ(unknown.commandStatus, CommandStatus::TARGET_STATUS);
    EXPECT_EQ(unknown.scsiStatus, SCSI_CHECK_CONDITION);
    EXPECT_EQ(unknown.senseKey, 5);
    EXPECT_EQ(unknown.asc, 0x20);
    EXPECT_EQ(unknown.ascq, 0);
    ScsiDevice controller;
    controller.peripheralType = 0x0C;
    // A controller refuses READ CAPACITY as an unknown operation code, although the same bytes
    // succeed on a drive: the peripheral type decides which commands exist.
    EXPECT_EQ(send(controller, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Mode::DATA_IN, data).asc, 0x20);
    // A wrong transfer direction is reported in commandStatus, as an invalid request, and not as a
    // check condition with sense data.
    EXPECT_EQ(send(drive(), {0x12, 0, 0, 0, 8, 0}, Mode::DATA_OUT, data).commandStatus, CommandStatus::INVALID);
    std::vector<std::uint8_t> none;
    EXPECT_EQ(send(drive(), {0x00, 0, 0, 0, 0, 0}, Mode::NO_DATA, none).commandStatus, 0);
}

TEST(Sense, FixedFormatWithinTheCapacity) {
    const auto completion = Completion::checkCondition(6, 0x29, 0x02);
    std::uint8_t sense[32] = {};
    EXPECT_EQ(writeSense(completion, sense, 32), 18u);
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[2], 6);
    // The additional sense length counts what follows byte 7: 18 - 8 = 10.
    EXPECT_EQ(sense[7], 10);
    EXPECT_EQ(sense[12], 0x29);
    EXPECT_EQ(sense[13], 0x02);
    std::uint8_t small[4] = {};
    // The return value is the number of bytes written, the smaller of the capacity and 18. Writing
    // all 18 here would run past the array.
    EXPECT_EQ(writeSense(completion, small, 4), 4u);
    // A default Completion carries no check condition, so there is no sense to write and the
    // length is 0.
    EXPECT_EQ(writeSense(Completion{}, sense, 32), 0u);
}

}  // namespace

namespace {

TEST(ScsiCommands, TheLogNeverShowsAManagementKey) {
    const std::vector<std::uint8_t> in = {0x86, 0x18, 'T', 'O', 'M', 'V', 'E', 'R', 'A', 'L', 0, 0, 0x0A, 0x1C, 0, 0};
    // The key is bytes 2-9 of the 0x86 command, so 16 hex digits are starred and the bytes around
    // it stay readable.
    EXPECT_EQ(maskedCdbText(in.data(), 16), "8618****************00000A1C0000");
    std::vector<std::uint8_t> wrapped = {0xC5, 0x12, 0x00};
    // The three wrapper bytes leave room for 13 of the inner 16, and the starred range moves along
    // to bytes 5-12.
    wrapped.insert(wrapped.end(), in.begin(), in.begin() + 13);
    EXPECT_EQ(maskedCdbText(wrapped.data(), 16), "C512008618****************00000A");
    // The 0x87 command carries its key in the parameter list and not in the command block, so
    // nothing is starred here.
    const std::vector<std::uint8_t> out = {0x87, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x84, 0, 0};
    EXPECT_EQ(maskedCdbText(out.data(), 16), "87000000000000000000000000840000");
}

TEST(ScsiCommands, ModeSelectKeepsWellFormedPagesAndRefusesCutOnes) {
    ScsiDevice device = drive();
    device.stateKey = "mode-select-test";
    // An 8-byte mode parameter header, then one page of a 2-byte page header and 10 bytes of
    // content.
    std::vector<std::uint8_t> list(8 + 12, 0);
    list[8] = 0x0A;
    list[9] = 10;
    list[10] = 0x77;
    EXPECT_EQ(send(device, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 20, 0}, Mode::DATA_OUT, list).scsiStatus, SCSI_GOOD);
    std::vector<std::uint8_t> sense(64, 0);
    // The 0x08 in byte 1 turns block descriptors off, so the page starts right behind the 8-byte
    // header, at byte 8.
    send(device, {0x5A, 0x08, 0x0A, 0, 0, 0, 0, 0, 64, 0}, Mode::DATA_IN, sense);
    EXPECT_EQ(sense[8], 0x0A);
    EXPECT_EQ(sense[10], 0x77);
    // The page now claims 2 + 30 bytes where 12 remain. The fault lies in the parameter list,
    // hence 0x26 and not 0x24.
    list[9] = 30;  // runs past the list
    const auto refused = send(device, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 20, 0}, Mode::DATA_OUT, list);
    EXPECT_EQ(refused.scsiStatus, SCSI_CHECK_CONDITION);
    EXPECT_EQ(refused.asc, 0x26);
}

TEST(ScsiCommands, AccessControlNeedsTheTargetsKey) {
    ScsiDevice device = drive();
    device.stateKey = "access-control-test";
    device.settings = Json::parse(R"({"management_key": "SECRET12"})");
    std::vector<std::uint8_t> reply(8, 0);
    // The key field is bytes 2-9, padded with zeros; byte 13 is the low byte of the allocation
    // length, matching the 8-byte reply.
    std::vector<std::uint8_t> cdb = {0x86, 0x00, 'W', 'R', 'O', 'N', 'G', 0, 0, 0, 0, 0, 0, 8, 0, 0};
    const auto wrong = send(device, cdb, Mode::DATA_IN, reply);
    EXPECT_EQ(wrong.senseKey, SENSE_ILLEGAL_REQUEST);
    EXPECT_EQ(wrong.asc, ASC_INVALID_FIELD_IN_CDB);
    std::copy_n("SECRET12", 8, cdb.begin() + 2);
    EXPECT_EQ(send(device, cdb, Mode::DATA_IN, reply).scsiStatus, SCSI_GOOD);
    EXPECT_EQ(reply[3], 4);  // no ACE pages yet
    EXPECT_EQ(reply[7], 1);  // generation
}

TEST(ScsiCommands, EnclosureDownloadsAppendStepsSentAtOffsetZero) {
    ScsiDevice sep = drive();
    sep.peripheralType = 0x0D;
    sep.stateKey = "download-test";
    std::vector<std::uint8_t> first(100, 0x11), second(50, 0x22);
    send(sep, {0x3B, 0x07, 0, 0, 0, 0, 0, 0, 100, 0}, Mode::DATA_OUT, first);
    // Both steps give buffer offset 0 in bytes 3-5, yet the second must land behind the first
    // instead of overwriting it.
    send(sep, {0x3B, 0x07, 0, 0, 0, 0, 0, 0, 50, 0}, Mode::DATA_OUT, second);
    std::vector<std::uint8_t> record(16, 0);
    send(sep, {0x3C, 0x01, 0xF0, 0, 0, 0, 0, 0, 16, 0}, Mode::DATA_IN, record);
    // The record reports the total size, 100 + 50 = 150, then the number of steps in byte 7 and
    // the mode used in byte 8.
    EXPECT_EQ(record[3], 150);
    EXPECT_EQ(record[7], 2);
    EXPECT_EQ(record[8], 0x07);
    std::vector<std::uint8_t> image(150, 0);
    send(sep, {0x3C, 0x02, 0, 0, 0, 0, 0, 0, 150, 0}, Mode::DATA_IN, image);
    // Bytes 99 and 100 are the two sides of the seam, so both the order and the exact join are
    // checked.
    EXPECT_EQ(image[99], 0x11);
    EXPECT_EQ(image[100], 0x22);
}

}  // namespace

}  // namespace scsi_commands_test
