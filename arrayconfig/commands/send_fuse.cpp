#include "commands/send_fuse.h"

#include <cstring>

#include "commands/vexmar_requests.h"

namespace SendFuse {

namespace {

// The requests that read although they carry no data in: SCSI operation
// codes, and the driver's rescan request among the object-information
// classes (see scsi_rescan.cpp).
constexpr std::uint8_t TEST_UNIT_READY = 0x00;
constexpr std::uint8_t CONTROLLER_SCAN = 0x02;
constexpr std::uint32_t RESCAN_INFO_CLASS = 0x6001;
// The BMIC request that brings data in and still changes the controller:
// lock management takes the configuration lock or gives it back, as its
// parameter asks, and its data is only the controller's answer.
constexpr std::uint8_t LOCK_MANAGEMENT = 0xD4;

// The layer runs on one thread (see command_cache.h).
int g_holds = 0;
std::size_t g_refused = 0;

}  // namespace

Hold::Hold() : m_refusedBefore(g_refused)
{
    ++g_holds;
}

Hold::~Hold()
{
    --g_holds;
}

std::size_t Hold::refusals() const
{
    return g_refused - m_refusedBefore;
}

bool held()
{
    return g_holds > 0;
}

namespace {

// Counts a refusal of a request that may change the controller while a hold
// lives.
bool refuses(bool changes)
{
    if (!changes || !held())
        return false;
    ++g_refused;
    return true;
}

// What the fuse reads of a SCSI request record: the first byte of its
// command block and the length of its data.
struct ScsiShape {
    std::uint8_t opcode = 0;
    std::uint32_t dataLength = 0;
};

// False where the request is too short for its record or has no command
// block: such a request is judged by its mode alone.
template <class Record>
bool readScsiShape(const void* request, std::uint32_t length, ScsiShape& shape)
{
    if (request == nullptr || length < sizeof(Record))
        return false;
    Record record;
    std::memcpy(&record, request, sizeof record);
    if (record.cdb == nullptr || record.cdbLength == 0)
        return false;
    shape.opcode = *static_cast<const std::uint8_t*>(record.cdb);
    shape.dataLength = record.dataLength;
    return true;
}

// Whether a BMIC data-in request may change the controller. A record too
// short to show its opcode cannot be known to read.
bool bmicReadChangesController(const void* request, std::uint32_t length)
{
    if (request == nullptr || length < sizeof(VexmarBmicRequest))
        return true;
    VexmarBmicRequest record;
    std::memcpy(&record, request, sizeof record);
    return record.opcode == LOCK_MANAGEMENT;
}

}  // namespace

bool changesController(std::uint32_t code, std::uint32_t mode, const void* request, std::uint32_t length)
{
    // A read (a BMIC or SCSI data-in request, a ROM variable read) brings
    // data from the controller and leaves it as it was, except a BMIC
    // request whose data in is the answer to a change it asked for.
    if (mode == VexmarControl::MODE_READ || mode == VexmarControl::MODE_EXTENDED_READ)
        return code == VexmarControl::BMIC && bmicReadChangesController(request, length);
    ScsiShape shape;
    if (code == VexmarControl::SCSI && readScsiShape<VexmarScsiRequest>(request, length, shape)) {
        if (mode == VexmarControl::MODE_NO_DATA && shape.opcode == TEST_UNIT_READY)
            return false;
        // The controller's own scan after the driver's rescan request goes
        // out in the extended data-out mode, with no data.
        if (mode == VexmarControl::MODE_EXTENDED_WRITE && shape.opcode == CONTROLLER_SCAN && shape.dataLength == 0)
            return false;
    }
    if (code == VexmarControl::ADDRESSED_SCSI && readScsiShape<VexmarPassThruRequest>(request, length, shape) &&
        mode == VexmarControl::MODE_NO_DATA && shape.opcode == TEST_UNIT_READY)
        return false;
    return true;
}

bool objectInfoChangesController(std::uint32_t infoClass)
{
    return infoClass != RESCAN_INFO_CLASS;
}

bool refusesControl(std::uint32_t code, std::uint32_t mode, const void* request, std::uint32_t length)
{
    return refuses(changesController(code, mode, request, length));
}

bool refusesObjectInfo(std::uint32_t infoClass)
{
    return refuses(objectInfoChangesController(infoClass));
}

}  // namespace SendFuse
