/*
 * Identifies one physical drive through its owning controller and publishes the reply as
 * attributes on the drive's device. The visit method runs the sequence: it clears what an earlier
 * read may have left, finds the owner and the array controller whose capabilities gate parts of
 * the output, sends the identify command, and hands the reply to the publishing helpers.
 * ControllerFacts carries the capabilities to those helpers and has to be filled before the
 * location is published. Location and statistics are attempted even when identify fails, while
 * identity details need a successful one. Status comes from a priority list that may hand over to
 * a separate erase progress command.
 */
#include "reads/physical_drive_read.h"

#include <cstring>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "reads/attribute_publishing.h"
#include "reads/read_passes.h"
#include "schema/array_controller.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "schema/sep.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

// In the 32-bit block count this value means that the 64-bit count holds the size, provided the
// controller supports big drives.
constexpr std::uint32_t ALL_32_BITS = 0xFFFFFFFFu;
// bLastFailureReason: the drive reported a SMART error (predictive failure).
constexpr std::uint8_t FAILURE_REASON_SMART_ERROR = 55;

// bDeviceFlags.
constexpr std::uint8_t DEVICE_FLAG_WORKING = 0x01;
// bMoreDeviceFlags: a predictive failure needs bits 0 and 2 and one of 1, 3.
constexpr std::uint8_t PREDICTIVE_REQUIRED = 0x05;
// Either bit will do, and both may be set: 0x07, 0x0D and 0x0F all count as a predictive failure,
// while 0x05 and 0x0A do not.
constexpr std::uint8_t PREDICTIVE_EITHER = 0x0A;
// wExtraDeviceFlags.
constexpr std::uint16_t EXTRA_ERASE_REPORTED = 1u << 4;
constexpr std::uint16_t EXTRA_UNSUPPORTED_CONFIG_MEMBER = 1u << 6;
constexpr std::uint16_t EXTRA_WEAR_OUT_TRIP = 1u << 9;
// The wear-out bit above is believed only when this bit is set too.
constexpr std::uint16_t EXTRA_SSD_INFORMATION = 1u << 10;
constexpr std::uint16_t EXTRA_RPI_CAPABLE = 1u << 14;
// bEvenMoreDeviceFlags.
constexpr std::uint8_t NCQ_CAPABLE = 1u << 6;
constexpr std::uint8_t NCQ_ENABLED = 1u << 7;

// bDeviceType.
constexpr std::uint8_t DEVICE_TYPE_PARALLEL_SCSI = 0;
constexpr std::uint8_t DEVICE_TYPE_SATA = 1;
constexpr std::uint8_t DEVICE_TYPE_SAS = 2;

// Stands for "no value" in the box, bay and current temperature bytes.
constexpr std::uint8_t NOT_REPORTED_BYTE = 255;
constexpr std::uint32_t RPM_ROUNDING = 100;

// The eight paths of a multi-domain drive.
constexpr unsigned PATH_COUNT = 8;

// Erase word: state in bits 0-2, pattern in bits 5-7, percent in bits 8-14.
constexpr std::uint16_t ERASE_STATE_MASK = 0x07;
constexpr unsigned PHYSICAL_DRIVE_ERASE_PATTERN_SHIFT = 5;
constexpr std::uint16_t PHYSICAL_DRIVE_ERASE_PATTERN_MASK = 0x07;
constexpr unsigned PHYSICAL_DRIVE_ERASE_PERCENT_SHIFT = 8;
constexpr std::uint16_t PHYSICAL_DRIVE_ERASE_PERCENT_MASK = 0x7F;

// SENSE MNP STATISTICS parameter bytes that select the counters published.
constexpr std::uint8_t MNP_PARAMETER_BYTE2 = 0;
constexpr std::uint8_t MNP_PARAMETER_BYTE1 = 2;
constexpr std::uint32_t MINUTES_PER_HOUR = 60;

// One drive model whose listed firmware revisions must be updated before the
// drive is used in an array (product data of the drive family).
constexpr char FW_UPDATE_MODEL[] = "ATA     KX480SATA01";
constexpr const char* FW_UPDATE_REVISIONS[] = {"KX01", "KX02", "KX03"};

// Only the one listed model can need the update, so for other models the revision is not looked
// at. Both fields are trimmed because padding would defeat the exact comparison; the blanks inside
// the model text still have to match.
bool requiresFirmwareUpdate(const PHYSICAL_DRIVE_STATUS& reply)
{
    const Common::string model = Common::trim(fieldText(reply.sDriveModel));
    if (!(model == FW_UPDATE_MODEL))
        return false;
    const Common::string revision = Common::trim(fieldText(reply.sDriveFirmwareRevision));
    for (const char* listed : FW_UPDATE_REVISIONS)
        if (revision == listed)
            return true;
    return false;
}

// Only 255 turns into the given unknown text; zero is an ordinary value and is printed as a
// number.
Common::string byteOrUnknown(std::uint8_t value, const char* unknown)
{
    return value == NOT_REPORTED_BYTE ? Common::string(unknown) : decimal(value);
}

// The capabilities are published on the array controller, which need not be the owner itself,
// hence the search downward from the owner. A null owner is returned as it is, and the result can
// also be null when nothing is found; callers have to allow for both.
Common::shared_ptr<Core::Device> governingArrayController(const Common::shared_ptr<Core::Device>& owner)
{
    if (!owner)
        return owner;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// A null controller has no capabilities, so callers need no check of their own. The answer comes
// from a private attribute, which means the controller's capabilities must be published before its
// drives are read.
bool capability(const Common::shared_ptr<Core::Device>& controller, const char* name, const char* trueValue)
{
    return controller && hasPrivateText(*controller, name, trueValue);
}

// One combination of negotiated bus settings; the key is the six-bit number that
// publishTransferRateAndMode assembles from the drive's flags.
struct TransferRow {
    std::uint8_t key;
    const char* rate;
    const char* mode;
};

// Bit 0 of the key is the wide bit: each odd key is the wide form of the even key before it, at
// twice the rate. Keys that are not listed, such as 4 or 5, have no rate or mode.
constexpr TransferRow TRANSFER_ROWS[] = {
    {0, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_5_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ASYNC_NARROW},
    {1, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ASYNC_WIDE},
    {2, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_SYNC_NARROW},
    {3, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_20_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_SYNC_WIDE},
    {6, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_20_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_NARROW},
    {7, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_40_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_WIDE},
    {14, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_40_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_2_NARROW},
    {15, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_2_WIDE},
    {30, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_3_NARROW},
    {31, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_3_WIDE},
    {62, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_320_NARROW},
    {63, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_320_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_320_WIDE},
};

// Returns 0 or 1, counting positions from the lowest bit, so results can be shifted and combined
// into a new number.
std::uint8_t physicalDriveBit(unsigned value, unsigned position)
{
    return static_cast<std::uint8_t>((value >> position) & 1u);
}

// The cast back to T matters for narrow types. With 16 bits, ~T{0} is promoted to the int -1,
// which would not equal a value of 65535; cast to T it becomes 65535 and matches.
template <typename T>
bool allOnes(T value)
{
    return value == static_cast<T>(~T{0});
}

// A counter with all bits set is taken as not reported and is skipped, so it never shows up as an
// enormous count. Zero is a real count and is published.
template <typename T>
void publishCounter(Core::Device& drive, const char* name, T value)
{
    if (!allOnes(value))
        publishNumber(drive, name, value);
}

}  // namespace

ReadPhysicalDriveInfo::ReadPhysicalDriveInfo() : Core::DeviceOperation(DISCOVER_AND_READ_PASSES) {}

ReadPhysicalDriveInfo::~ReadPhysicalDriveInfo() = default;

Common::string ReadPhysicalDriveInfo::getName() const
{
    return Common::string(StoragePhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_INFO);
}

int ReadPhysicalDriveInfo::getKind() const
{
    return READ_KIND;
}

// With big drive support, a 32-bit count of 0xFFFFFFFF sends the caller to the 64-bit field.
// Without that support the same value is returned as 4294967295 blocks, and smaller counts are
// used directly in both cases.
std::uint64_t ReadPhysicalDriveInfo::driveSize(const PHYSICAL_DRIVE_STATUS& reply, bool bigDriveSupport)
{
    if (bigDriveSupport && reply.dwTotalBlocks == ALL_32_BITS)
        return reply.qwBIGTotalBlockCount;
    return reply.dwTotalBlocks;
}

// The addressing depends on the controller: with SAS features a drive has port, box and bay;
// without them it has a SCSI bus and ID. A storage system as owner adds box and bay in either
// case.
void ReadPhysicalDriveInfo::publishLocation(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply,
                                            const ControllerFacts& facts)
{
    if (facts.sasFeatures) {
        const Common::string port = fieldText(reply.sPhysicalPort);
        // Two question marks are published as an unknown port, whereas two blanks mean that there
        // is no port to show and nothing is published.
        if (port == "??")
            publishText(drive, Interface::StorageMod::Expander::ATTR_NAME_PORT,
                        Interface::StorageMod::Expander::ATTR_VALUE_PORT_UNKNOWN);
        else if (!(port == "  "))
            publishText(drive, Interface::StorageMod::Expander::ATTR_NAME_PORT, port);
    }
    if (facts.sasFeatures || facts.ownerIsStorageSystem) {
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_BOX,
                    byteOrUnknown(reply.bPhysicalBox, StoragePhysicalDrive::ATTR_VALUE_BOX_UNKNOWN));
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_BAY,
                    byteOrUnknown(reply.bPhysicalBay, StoragePhysicalDrive::ATTR_VALUE_BAY_UNKNOWN));
        // The path list sits inside the box and bay branch, so multi-path support alone does not
        // bring it out.
        if (facts.multiPathSupported)
            publishMultiDomainPaths(drive, reply);
    }
    // This is a test of its own and not an else: a drive owned by a storage system without SAS
    // features gets box and bay as well as bus and ID.
    if (!facts.sasFeatures) {
        publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_SCSI_BUS, reply.bSCSIBus);
        publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_SCSI_ID, reply.bSCSIID);
    }
}

void ReadPhysicalDriveInfo::publishMultiDomainPaths(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    // The reply has separately named fields for each path. Gathering them in order makes index n
    // match bit n of the path maps, so port 1 belongs to bit 0.
    const char* const ports[PATH_COUNT] = {reply.sMultiPathPort1, reply.sMultiPathPort2, reply.sMultiPathPort3,
                                           reply.sMultiPathPort4, reply.sMultiPathPort5, reply.sMultiPathPort6,
                                           reply.sMultiPathPort7, reply.sMultiPathPort8};
    const std::uint8_t boxes[PATH_COUNT] = {reply.bMultiPathBox1, reply.bMultiPathBox2, reply.bMultiPathBox3,
                                            reply.bMultiPathBox4, reply.bMultiPathBox5, reply.bMultiPathBox6,
                                            reply.bMultiPathBox7, reply.bMultiPathBox8};
    // A path is listed when it is present or failed, so one that has dropped out of the present
    // map is still shown. With a present map of 0x01 and a failure map of 0x02 the result is 0x03:
    // path 0 is listed as OK and path 1 as failed.
    const unsigned paths = reply.bRedundantPathPresentMap | reply.bRedundantPathFailureMap;
    Common::list<Core::AttributeValue> list;
    for (unsigned n = 0; n < PATH_COUNT; ++n) {
        if (!physicalDriveBit(paths, n))
            continue;
        Core::AttributeMap path;
        // The array holds plain pointers, which no longer know the field width. It is taken from
        // the first port field, so all eight must have the same width.
        path[Interface::StorageMod::Expander::ATTR_NAME_PORT] =
            Core::AttributeValue(fieldText(ports[n], sizeof(reply.sMultiPathPort1)));
        path[StoragePhysicalDrive::ATTR_NAME_BOX] = Core::AttributeValue(decimal(boxes[n]));
        // The reply has a single bay for the drive, so each path repeats it; only port and box
        // differ between paths.
        path[StoragePhysicalDrive::ATTR_NAME_BAY] = Core::AttributeValue(decimal(reply.bPhysicalBay));
        const char* status = physicalDriveBit(reply.bRedundantPathFailureMap, n)
                                 ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                                 : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK;
        // The active path number counts from zero, like n.
        const char* active = reply.bActivePathNumber == n
                                 ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_IS_PATH_ACTIVE_TRUE
                                 : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_IS_PATH_ACTIVE_FALSE;
        path[Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS] =
            Core::AttributeValue(Common::Any(status));
        path[Interface::StorageMod::StorageEnclosure::ATTR_NAME_IS_PATH_ACTIVE] =
            Core::AttributeValue(Common::Any(active));
        list.push_back(Core::AttributeValue(path));
    }
    // A list's text is blanks between its elements, so a one-path list has
    // the empty text: publish by emptiness of the list, not of its text.
    if (!list.empty())
        Core::AttributePublisher::publishAttribute(
            drive,
            Core::AttributePair(Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_PATHS,
                                Core::AttributeValue(list)),
            true);
}

// Returns true only when the drive reports an erase and no stronger condition applies. No status
// has been published in that case, and the caller must do it through publishEraseProgress. On
// false the status is already out. The order of the tests is the priority of the conditions, so
// moving a branch changes what users see.
bool ReadPhysicalDriveInfo::publishStatusBeforeErase(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply,
                                                     bool bigDriveSupport)
{
    const char* status = nullptr;
    const std::uint16_t extra = reply.wExtraDeviceFlags;
    // A drive that is not working is failed whatever else it reports, so an erase flag on it does
    // not lead to an erase progress request.
    if ((reply.bDeviceFlags & DEVICE_FLAG_WORKING) == 0) {
        status = reply.bLastFailureReason == FAILURE_REASON_SMART_ERROR
                     ? StoragePhysicalDrive::ATTR_VALUE_STATUS_FAILED_DUE_TO_PSA
                     : StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED;
    } else if ((extra & EXTRA_WEAR_OUT_TRIP) && (extra & EXTRA_SSD_INFORMATION)) {
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE;
    } else if (reply.bQMASupport != 0) {
        // This case publishes a second attribute with the detailed reason, so it does its own
        // publishing and leaves early.
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_STATUS,
                    Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
        publishText(drive, StorageArrayController::ATTR_NAME_QMA_SUPPORT,
                    Schema::ArrayController::driveSupportStatusText(reply.bQMASupport));
        return false;
    } else if (hasPrivateText(drive, StoragePhysicalDrive::ATTR_NAME_TRANSIENT_DATA_DRIVE,
                              StoragePhysicalDrive::ATTR_VALUE_TRANSIENT_DATA_DRIVE_TRUE)) {
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_TRANSIENT_DATA_DRIVE;
    } else if (extra & EXTRA_ERASE_REPORTED) {
        // Tested before the predictive failure flags, so a drive under erase shows its erase state
        // first. The wear-out trip above still takes precedence over the erase.
        return true;
    } else if ((reply.bMoreDeviceFlags & PREDICTIVE_REQUIRED) == PREDICTIVE_REQUIRED &&
               (reply.bMoreDeviceFlags & PREDICTIVE_EITHER) != 0) {
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE;
    } else if (driveSize(reply, bigDriveSupport) != 0) {
        // A working drive without other conditions must still have a size: zero blocks makes it
        // invalid instead of OK.
        status = Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK;
    } else {
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_SIZE_NOT_VALID;
    }
    // Each branch that reaches this point has set the status; the two that leave it null have
    // returned.
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_STATUS, status);
    return false;
}

// Used in place of the priority list when identify fails. The drive counts as failed either way,
// and the reason byte in the reply buffer only decides whether the SMART variant is shown.
void ReadPhysicalDriveInfo::publishFailedIdentifyStatus(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_STATUS,
                reply.bLastFailureReason == FAILURE_REASON_SMART_ERROR
                    ? StoragePhysicalDrive::ATTR_VALUE_STATUS_FAILED_DUE_TO_PSA
                    : StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
}

// The reply starts with a 32-bit offset to a table of two-byte words, one per drive index. With an
// offset of 16 and drive index 3 the word lies at bytes 22 and 23, so at least 24 bytes must have
// been received. On false the output word is left untouched.
bool ReadPhysicalDriveInfo::eraseWordOf(const std::uint8_t* reply, std::size_t received, std::uint16_t driveIndex,
                                        std::uint16_t& eraseWord)
{
    if (received < sizeof(std::uint32_t))
        return false;
    std::uint32_t offset = 0;
    // Copied byte by byte because a byte pointer gives no promise of the alignment that a direct
    // 32-bit read would need.
    std::memcpy(&offset, reply, sizeof(offset));
    // The offset and index come from the controller: the word must lie
    // wholly inside what was received.
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + 2ull * driveIndex;
    // The position is computed in 64 bits, so a huge offset cannot wrap round to a small one:
    // 0xFFFFFFFF with index 1 gives 4294967297 and is rejected, where 32 bits would have given 1.
    if (at + sizeof(std::uint16_t) > received)
        return false;
    // The low byte comes first: the bytes 0x22 and 0x32 make the word 0x3222.
    eraseWord = static_cast<std::uint16_t>(reply[at] | (reply[at + 1] << 8));
    return true;
}

// Turns the erase word into a drive status and an erase status. Without a word the drive is known
// to be erasing but nothing more, so only the general status is published.
void ReadPhysicalDriveInfo::publishEraseProgress(Core::Device& drive, bool received, std::uint16_t eraseWord)
{
    if (!received) {
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_STATUS,
                    StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS);
        return;
    }
    const unsigned state = eraseWord & ERASE_STATE_MASK;
    // These defaults serve state 2 and the states without a case of their own: 0, 6 and 7 are also
    // shown as an erase in progress.
    const char* status = StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS;
    const char* eraseStatus = StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING;
    switch (state) {
    case 1:
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_ERASE;
        eraseStatus = StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE;
        break;
    case 3:
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_COMPLETED;
        eraseStatus = StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED;
        break;
    case 4:
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_FAILED;
        eraseStatus = StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED;
        break;
    case 5:
        status = StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_ABORTED;
        eraseStatus = StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED;
        break;
    default:
        break;
    }
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_STATUS, status);
    publishText(drive, StorageLogicalDrive::ATTR_NAME_ERASE_STATUS, eraseStatus);
    // Pattern and percentage are given only for a queued or running erase. States 0, 6 and 7 keep
    // the in-progress text without these details.
    if (state != 1 && state != 2)
        return;
    // Eight entries cover every value of the three-bit field, so the masked index cannot run past
    // the end. Values 4 to 7 fall back to the second pattern; dropping entries would break that
    // guarantee.
    static constexpr const char* PATTERNS[] = {StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_1,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2,
                                               StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2};
    publishText(drive, StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                PATTERNS[(eraseWord >> PHYSICAL_DRIVE_ERASE_PATTERN_SHIFT) & PHYSICAL_DRIVE_ERASE_PATTERN_MASK]);
    // For the word 0x3222 the state is 2, the pattern index is 1 and the percentage is 0x32, which
    // is 50.
    const auto percent = static_cast<unsigned char>((eraseWord >> PHYSICAL_DRIVE_ERASE_PERCENT_SHIFT) & PHYSICAL_DRIVE_ERASE_PERCENT_MASK);
    publishValue(drive, StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE, Common::Any(percent));
}

// Runs only after a successful identify. Several attributes are published only when the drive
// type, the controller or the reported value gives them a meaning, so their absence is information
// too.
void ReadPhysicalDriveInfo::publishIdentityDetails(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply,
                                                   const ControllerFacts& facts)
{
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, driveSize(reply, facts.bigDriveSupport));
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_RIS_BLOCKS, reply.dwReservedBlocks);
    publishNumber(drive, StorageLogicalDrive::ATTR_NAME_BLOCK_SIZE, reply.wBlockSize);
    // The field is a power of two, not a count: 512-byte blocks with a value of 3 give 512 << 3 =
    // 4096 bytes. The remainder keeps the shift below 32, since shifting a 32-bit value further is
    // undefined.
    const std::uint32_t nativeBlockSize = static_cast<std::uint32_t>(reply.wBlockSize)
                                          << (reply.bLogicalBlocksPerPhysicalBlock % 32u);
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE, nativeBlockSize);
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_MODEL, fieldText(reply.sDriveModel));
    publishText(drive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER,
                fieldText(reply.sDriveSerialNumber));
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_REQUIRES_FW_UPDATE, requiresFirmwareUpdate(reply)
                    ? StoragePhysicalDrive::ATTR_VALUE_DRIVE_REQUIRES_FW_UPDATE_TRUE
                    : StoragePhysicalDrive::ATTR_VALUE_DRIVE_REQUIRES_FW_UPDATE_FALSE);
    // Only the first eight bytes of the field are printed.
    constexpr std::size_t WWID_BYTES_USED = 8;
    publishText(drive, Interface::StorageMod::Expander::ATTR_NAME_WWID, hexBytes(reply.bWWID, WWID_BYTES_USED));
    publishText(drive, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION,
                fieldText(reply.sDriveFirmwareRevision));
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_STAMPED,
                reply.bKorrinDriveStamped != 0 ? StoragePhysicalDrive::ATTR_VALUE_STAMPED_YES
                                               : StoragePhysicalDrive::ATTR_VALUE_STAMPED_NO);
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_LAST_FAILURE_REASON,
                Schema::PhysicalDrive::lastFailureReasonText(reply.bLastFailureReason));
    if (facts.sasFeatures)
        publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_PHY_COUNT, reply.wPHYCount);
    // Solid state drives and device types beyond SAS get no rotational speed.
    if (reply.dwRPM > Schema::PhysicalDrive::RPM_SOLID_STATE && reply.bDeviceType <= DEVICE_TYPE_SAS) {
        // Rounds to the nearest hundred with integer arithmetic: 7199 becomes 7249 / 100 = 72 and
        // then 7200, while 5425 becomes 5475 / 100 = 54 and then 5400.
        const std::uint32_t rounded = (reply.dwRPM + RPM_ROUNDING / 2) / RPM_ROUNDING * RPM_ROUNDING;
        publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_ROTATIONAL_SPEED, rounded);
    }
    // Transfer rate and mode belong to parallel SCSI and command queuing to SATA; a SAS drive gets
    // neither set.
    if (reply.bDeviceType == DEVICE_TYPE_PARALLEL_SCSI) {
        publishTransferRateAndMode(drive, reply);
    } else if (reply.bDeviceType == DEVICE_TYPE_SATA) {
        const bool capable = (reply.bEvenMoreDeviceFlags & NCQ_CAPABLE) != 0;
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_NCQ_CAPABLE,
                    capable ? StoragePhysicalDrive::ATTR_VALUE_NCQ_CAPABLE_TRUE
                            : StoragePhysicalDrive::ATTR_VALUE_NCQ_CAPABLE_FALSE);
        // The enabled flag is published only for a capable drive; otherwise the attribute is not
        // written at all.
        if (capable)
            publishText(drive, StoragePhysicalDrive::ATTR_NAME_NCQ_ENABLED, (reply.bEvenMoreDeviceFlags & NCQ_ENABLED)
                            ? StoragePhysicalDrive::ATTR_VALUE_NCQ_ENABLED_TRUE
                            : StoragePhysicalDrive::ATTR_VALUE_NCQ_ENABLED_FALSE);
    }
    // One failed path is enough to turn the overall status into a path failure. A drive with an
    // empty present map gets no overall status here.
    if (reply.bRedundantPathPresentMap != 0)
        publishText(drive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
                    reply.bRedundantPathFailureMap != 0
                        ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                        : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_UNSUPPORTED_CONFIG_MEMBER,
                (reply.wExtraDeviceFlags & EXTRA_UNSUPPORTED_CONFIG_MEMBER)
                    ? StoragePhysicalDrive::ATTR_VALUE_UNSUPPORTED_CONFIG_MEMBER_TRUE
                    : StoragePhysicalDrive::ATTR_VALUE_UNSUPPORTED_CONFIG_MEMBER_FALSE);
    // Both 0 and 255 mean that there is no reading. As visit has removed the earlier value, the
    // attribute is then absent and not outdated.
    if (reply.bCurrentTemperature != 0 && reply.bCurrentTemperature != NOT_REPORTED_BYTE)
        publishValue(drive, StoragePhysicalDrive::ATTR_NAME_CURRENT_TEMPERATURE,
                     Common::Any(reply.bCurrentTemperature));
    // For the threshold and the maximum below, only zero means not reported; 255 is published like
    // other values.
    if (reply.bTemperatureThreshold != 0)
        publishValue(drive, StoragePhysicalDrive::ATTR_NAME_TEMPERATURE_THRESHOLD,
                     Common::Any(reply.bTemperatureThreshold));
    if (reply.bMaximumTemperature != 0)
        publishValue(drive, StoragePhysicalDrive::ATTR_NAME_MAXIMUM_TEMPERATURE,
                     Common::Any(reply.bMaximumTemperature));
    // Without controller support the drive's own flag is not published, not even as false.
    if (facts.rapidParityInitializationSupported)
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_RPI_CAPABLE, (reply.wExtraDeviceFlags & EXTRA_RPI_CAPABLE)
                        ? StoragePhysicalDrive::ATTR_VALUE_RPI_CAPABLE_TRUE
                        : StoragePhysicalDrive::ATTR_VALUE_RPI_CAPABLE_FALSE);
}

// Collects six scattered flag bits into one key and looks it up in TRANSFER_ROWS. If no row
// matches, neither rate nor mode is published.
void ReadPhysicalDriveInfo::publishTransferRateAndMode(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    // The shift binds tighter than the or, so each bit lands in its own place. A bDeviceFlags
    // value of 0xCC has bits 2, 3, 6 and 7 set and gives 1 + 2 + 4 + 8 = 15, the 80 MB per second
    // wide row. Adding bit 0 of bYetMoreDeviceFlags makes it 31, the 160 MB row.
    const unsigned key = physicalDriveBit(reply.bDeviceFlags, 2) | physicalDriveBit(reply.bDeviceFlags, 3) << 1 |
                         physicalDriveBit(reply.bDeviceFlags, 6) << 2 | physicalDriveBit(reply.bDeviceFlags, 7) << 3 |
                         physicalDriveBit(reply.bYetMoreDeviceFlags, 0) << 4 | physicalDriveBit(reply.bYetMoreDeviceFlags, 3) << 5;
    for (const TransferRow& row : TRANSFER_ROWS) {
        if (row.key != key)
            continue;
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_TRANSFER_RATE, row.rate);
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_TRANSFER_MODE, row.mode);
        return;
    }
}

// Hours and predictive failures go out as they are, while the remaining counters pass through
// publishCounter and are left out when all their bits are set. The counters have different widths,
// and the template tests each one at its own width.
void ReadPhysicalDriveInfo::publishStatistics(Core::Device& drive, const SENSE_MNP_STATISTICS& s)
{
    // Reference time is counted in minutes and only whole hours are kept: 119 minutes are
    // published as 1.
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SERVICE_HOURS, s.dwReferenceTime / MINUTES_PER_HOUR);
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_MNP_PREDICTIVE_FAILURES, s.dwPredictiveFailureErrors);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SECTORS_READ, s.qwSectorsRead);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SECTORS_WRITTEN, s.qwSectorsWritten);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_HARD_READ_ERRORS, s.dwReadErrorsHard);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_RETRY_RECOVERED_READ_ERRORS,
                   s.dwReadErrorsRetryRecovered);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_ECC_RECOVERED_READ_ERRORS, s.qwReadErrorsECCCorrected);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_HARD_WRITE_ERRORS, s.dwWriteErrorsHard);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_RETRY_RECOVERED_WRITE_ERRORS,
                   s.dwWriteErrorsRetryRecovered);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SEEK_COUNT, s.qwSeekCount);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SEEK_ERRORS, s.qwSeekErrors);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_HOT_PLUG_COUNT, s.dwHotPlugCount);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_FAILED_READ_RECOVERS, s.wRecoversFailedRead);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SCSI_BUS_FAULTS, s.dwBusFaults);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_DRQ_TIME_OUTS, s.wDRQTimeOuts);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_OTHER_TIME_OUTS, s.wOtherTimeOuts);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SPIN_UP_ERRORS, s.wSpinRetries);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_FORMAT_ERRORS, s.wFormatErrors);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_NOT_READY_ERRORS, s.dwNotReadyFailures);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_FAILED_WRITE_RECOVERS, s.wRecoversFailedWrite);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_ABORTED_COMMANDS, s.wAbortedCommandFailures);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_HARDWARE_ERRORS, s.wHardwareErrors);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_MEDIA_FAILURES, s.wMediaFailures);
    publishCounter(drive, StoragePhysicalDrive::ATTR_NAME_MNP_BAD_TARGET_ERRORS, s.wBadTargetCount);
}

// Must run after the SAS features are known, because they decide how the drive is numbered in the
// command.
void ReadPhysicalDriveInfo::publishDriveStatistics(Common::shared_ptr<Core::Device>, Schema::PhysicalDrive& drive,
                                                   bool sasFeatures)
{
    // With SAS features the drive index is used directly; other controllers expect it shifted by a
    // fixed bias. A wrong choice here would address a different drive number.
    const std::uint16_t driveNumber =
        static_cast<std::uint16_t>(drive.getDriveIndex() +
                                   (sasFeatures ? 0 : Schema::PhysicalDrive::NON_SAS_DRIVE_NUMBER_BIAS));
    // The second parameter byte is passed before the first, so the two constants must not be
    // swapped.
    SenseMNPStatistics command(SENSE_MNP_STATISTICS{}, driveNumber, MNP_PARAMETER_BYTE2, MNP_PARAMETER_BYTE1);
    // When the command fails nothing is published, which keeps an empty block from appearing as a
    // set of zero counters.
    if (command.execute(drive))
        publishStatistics(drive, *command.payload());
}

// Reads one drive from start to end. Trouble with the commands shows up in the drive's attributes
// and not in the return value.
Core::OperationReturn ReadPhysicalDriveInfo::visit(Schema::PhysicalDrive& drive)
{
    // These attributes are written only under certain conditions later on. Without the removal, a
    // finished erase or a temperature no longer reported would stay on the drive from an earlier
    // read.
    for (const char* name : {StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
                             StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                             StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE,
                             StorageArrayController::ATTR_NAME_QMA_SUPPORT,
                             StoragePhysicalDrive::ATTR_NAME_CURRENT_TEMPERATURE,
                             StoragePhysicalDrive::ATTR_NAME_TEMPERATURE_THRESHOLD,
                             StoragePhysicalDrive::ATTR_NAME_MAXIMUM_TEMPERATURE})
        remove(drive, name);
    // Cleared here and set again only if this identify fails, so the mark describes the current
    // read.
    drive.unpublishPrivateAttribute(StoragePhysicalDrive::ATTR_NAME_IDENTIFY_FAILED);

    // Without an owning controller, or without an array controller at or
    // below it, no capability holds and the drive counts as lacking the SAS
    // feature set: the reply is still published as far as it goes.
    const Common::shared_ptr<Core::Device> parent = drive.getParent();
    // A drive without a parent ends up with a null owner, and governingArrayController accepts
    // that.
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    const Common::shared_ptr<Core::Device> governing = governingArrayController(owner);
    ControllerFacts facts;
    facts.bigDriveSupport = capability(
        governing, StorageArrayController::ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED,
        StorageArrayController::ATTR_VALUE_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED_TRUE);

    Common::copy_ptr<PHYSICAL_DRIVE_STATUS> response(1, false, sizeof(PHYSICAL_DRIVE_STATUS));
    // Without an owner the command is not sent and the drive counts as not identified. The buffer
    // is read below in both cases, so it has to exist before this line.
    const bool identified =
        owner && Schema::PhysicalDrive::identifyPhysicalDrive(owner, drive, drive.getDriveIndex(), response).isSuccess();
    const PHYSICAL_DRIVE_STATUS& reply = *response;

    // Obtained ahead of the wear data because that step is only for the two SSD interfaces.
    const Common::string interface = Schema::PhysicalDrive::interfaceText(response);
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_INTERFACE, interface);
    if (capability(governing,
                   StorageArrayController::ATTR_NAME_DRIVE_AND_CARRIER_AUTHENTICATION_SUPPORT,
                   StorageArrayController::ATTR_VALUE_DRIVE_AND_CARRIER_AUTHENTICATION_SUPPORT_TRUE))
        publishAuthentication(drive, reply);
    // Wear needs both a controller that supports the gauge and a drive with a SATA or SAS SSD
    // interface.
    if (capability(governing, StorageArrayController::ATTR_NAME_GASGAUGE_SUPPORTED,
                   StorageArrayController::ATTR_VALUE_GASGAUGE_SUPPORTED_TRUE) &&
        (interface == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD ||
         interface == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD))
        publishSSDWear(drive, reply);
    // This asks whether encryption is switched on, with a direct text comparison instead of the
    // private capability attributes used above.
    if (governing && hasText(*governing, StorageArrayController::ATTR_NAME_ENCRYPTION_ENABLED,
                             StorageArrayController::ATTR_VALUE_ENCRYPTION_ENABLED_TRUE))
        publishEncryption(drive, reply);

    if (owner) {
        // The SAS feature filter is applied to the owner, unlike the capability tests, which look
        // at the array controller below it.
        Core::FilterReturn sas = FilterSASControllerFeatures().apply(owner);
        facts.sasFeatures = sas.isAvailable();
        facts.ownerIsStorageSystem = hasText(*owner, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                             Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    }
    facts.multiPathSupported =
        capability(governing, StorageArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                   StorageArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE);
    facts.rapidParityInitializationSupported =
        capability(governing, StorageArrayController::ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED,
                   StorageArrayController::ATTR_VALUE_RAPID_PARITY_INITIALIZATION_SUPPORTED_TRUE);
    // Needs the SAS, storage system and multi-path facts, so it cannot move above the lines that
    // fill them.
    publishLocation(drive, reply, facts);

    // Statistics come from a command of their own, so they are requested even if identify failed.
    publishDriveStatistics(owner, drive, facts.sasFeatures);

    if (!identified) {
        publishFailedIdentifyStatus(drive, reply);
        drive.publishPrivateAttribute(Core::PrivateAttributePair(
            StoragePhysicalDrive::ATTR_NAME_IDENTIFY_FAILED, Common::Any(true)));
    } else {
        // The extra erase command is sent only when the status rules leave the decision to it.
        if (publishStatusBeforeErase(drive, reply, facts.bigDriveSupport)) {
            SenseControllerCommand<SenseDriveEraseProgressTrait> erase;
            std::uint16_t eraseWord = 0;
            // The word is looked for only if the command succeeded. A failed command and a word
            // outside the reply end the same way: the drive is shown as erasing, without details.
            const bool received =
                erase.execute(drive) && eraseWordOf(reinterpret_cast<const std::uint8_t*>(erase.payload()),
                                                    sizeof(ERASE_STATE), drive.getDriveIndex(), eraseWord);
            publishEraseProgress(drive, received, eraseWord);
        }
        // Follows whatever status was chosen, so a drive that is marked failed but still answers
        // identify keeps its model, serial number and size.
        publishIdentityDetails(drive, reply, facts);
    }
    // Success is returned even after a failed identify; callers learn of that from the status and
    // the private mark.
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
