/*
 * Implements the calls of the simulated storage library on top of one JSON document, from which
 * the object model is built. A call takes the mutex, describes itself in a log line, starts the
 * library if needed, checks its arguments and then works on the document; most calls also let a
 * fault rule step in before that work. Changes go through commit(), which rebuilds the model and
 * saves the state or puts the earlier document back. Control requests are raw records, decoded by
 * a handler chosen by the control code. The returned status tells whether a request was delivered,
 * while the device's own answer goes into the record's completion fields.
 */
#include "library.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "bmic_commands.h"
#include "device_discovery_adapter_devices.h"
#include "firmware_flash.h"
#include "kept_device_settings.h"
#include "kept_drive_firmware.h"
#include "kept_sep_firmware.h"
#include "logical_drive_blocks.h"
#include "byte_layout.h"
#include "replies.h"
#include "written_blocks.h"
#include "rom_variables.h"
#include "scsi_commands.h"
#include "state_store.h"
#include "storage_access_control.h"
#include "drive_erase.h"
#include "transformations.h"
#include "status_codes.h"

namespace StandIn {

namespace {

// Information classes the program sets; none changes the simulated machine.
constexpr std::uint32_t SET_RESCAN = 0x6001;
constexpr std::uint32_t SET_LOGICAL_DRIVE_DELETED = 0x6002;
constexpr std::uint32_t SET_EVENT_REGISTER = 0x6003;
constexpr std::uint32_t SET_EVENT_UNREGISTER = 0x6004;

constexpr std::uint32_t OPTION_BUS_RESCAN = 1;
// Both SCSI handlers refuse longer CDBs before they read a single byte of them.
constexpr std::uint32_t MAX_CDB_LENGTH = 16;
constexpr std::size_t MAX_VARIABLE_NAME = 255;

// Offsets of the request records (little-endian).
namespace BmicField {
// DATA and SENSE hold pointers, not the bytes themselves. SENSE_LENGTH works both ways: the caller
// gives the room it has and complete() writes back what was returned.
constexpr std::size_t OPCODE = 0, PARAMETER = 4, UNIT = 8, DATA = 16, DATA_LENGTH = 24, TIMEOUT = 28, SENSE = 32,
                      SENSE_LENGTH = 40, SCSI_STATUS = 44, COMMAND_STATUS = 46, EXTRA = 48;
}
namespace ScsiField {
// The CDB is reached through a pointer as well, with its length in the single byte at offset 8.
constexpr std::size_t CDB = 0, CDB_LENGTH = 8, DATA = 16, DATA_LENGTH = 24, TIMEOUT = 32, SCSI_STATUS = 36,
                      SENSE = 40, SENSE_LENGTH = 48, COMMAND_STATUS = 52;
}
namespace AddressedField {
// The same layout as the plain SCSI record moved up by the eight bytes of the address: DATA goes
// from 16 to 24, COMMAND_STATUS from 52 to 60.
constexpr std::size_t ADDRESS = 0, CDB = 8, CDB_LENGTH = 16, DATA = 24, DATA_LENGTH = 32, TIMEOUT = 40,
                      SCSI_STATUS = 44, SENSE = 48, SENSE_LENGTH = 56, COMMAND_STATUS = 60;
}
namespace RomField {
// This record has no completion fields, so the returned status is the whole answer of a variable
// request.
constexpr std::size_t NAME = 0, DATA = 8, DATA_LENGTH = 16;
}

// A variable that is not set and one set to nothing look the same to callers, which test for an
// empty text.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Access-control keys inside a CDB never reach the log.
std::string cdbText(const std::uint8_t* cdb, std::uint32_t length) {
    return maskedCdbText(cdb, length);
}

const char* directionName(std::uint32_t mode) {
    switch (mode) {
    case Mode::DATA_IN: return "in";
    case Mode::DATA_OUT: return "out";
    case Mode::NO_DATA: return "none";
    case Mode::EXTENDED_DATA_IN: return "in-ext";
    case Mode::EXTENDED_DATA_OUT: return "out-ext";
    // The direction is logged before the mode is checked, so unknown modes do reach this and need
    // a name.
    default: return "invalid";
    }
}

// Writes the completion fields of a delivered request and logs them.
void complete(std::uint8_t* request, std::size_t scsiStatusAt, std::size_t commandStatusAt, std::size_t senseAt,
              std::size_t senseLengthAt, const Completion& completion, LogLine& line) {
    // The pointer and the room for sense data must be read before the length field is overwritten
    // below.
    auto* sense = static_cast<std::uint8_t*>(Bytes::getPointer(request, senseAt));
    const auto capacity = static_cast<std::uint32_t>(Bytes::getLe(request, senseLengthAt, 4));
    const std::uint32_t returned = writeSense(completion, sense, capacity);
    request[scsiStatusAt] = completion.scsiStatus;
    Bytes::putLe(request, commandStatusAt, 2, completion.commandStatus);
    // KRNVXM_KEEP_SENSE_LENGTH=1: a reply without sense data leaves the
    // caller's sense length as it was given, as some libraries do.
    static const bool keepSenseLength = [] {
        // This runs once per process, at the first completed request; changing the variable
        // afterwards has no effect.
        const char* value = std::getenv("KRNVXM_KEEP_SENSE_LENGTH");
        return value != nullptr && std::string(value) == "1";
    }();
    // A caller that offered 32 bytes and gets no sense data finds 32 still there when the setting
    // is on, otherwise the returned count. The log shows the returned count in both cases.
    if (!(keepSenseLength && !completion.hasSense)) Bytes::putLe(request, senseLengthAt, 4, returned);
    line.hex("cmdstatus", completion.commandStatus, 4).hex("scsi", completion.scsiStatus, 2).number("senselen", returned);
    if (completion.hasSense)
        line.text("sense", hexText(&completion.senseKey, 1) + "/" + hexText(&completion.asc, 1) + "/" +
                               hexText(&completion.ascq, 1));
}

// The read-only lookup for devices whose state the command will not change; an address without an
// entry gives null.
const Json* addressedDevice(const Json& domain, std::uint64_t address) {
    const auto found = domain.find("addressed_devices");
    if (found == domain.end() || !found->is_array()) return nullptr;
    for (const auto& device : *found)
        if (device.contains("address") && jsonNumber(device["address"], "address") == address) return &device;
    return nullptr;
}

// Enclosure processors are the usual targets of addressed commands.
constexpr std::uint8_t PERIPHERAL_ENCLOSURE_SERVICES = 0x0D;

// Builds the SCSI view of an addressed entry anew for each command, so a revision changed by an
// earlier download shows at once. Missing texts become empty rather than failing.
ScsiDevice addressedScsiDevice(const Json& entry) {
    ScsiDevice device;
    const Json empty = Json::object();
    const Json& inquiry = entry.contains("inquiry") ? entry["inquiry"] : empty;
    device.peripheralType =
        static_cast<std::uint8_t>(memberNumber(inquiry, "peripheral_type", PERIPHERAL_ENCLOSURE_SERVICES));
    device.vendor = memberText(inquiry, "vendor", "");
    device.product = memberText(inquiry, "product", "");
    device.revision = memberText(inquiry, "revision", "");
    device.serial = memberText(inquiry, "serial", "");
    if (inquiry.contains("naa")) device.naa = hexBytes(memberText(inquiry, "naa", ""), "naa");
    if (entry.contains("scsi")) device.settings = entry["scsi"];
    // This has to stay last: it reads the revision set above and writes into the settings, which
    // the copy from `scsi` would otherwise replace.
    KeptSepFirmware::reportKeptVersion(entry, device);
    return device;
}

}  // namespace

// The two switches are on only for the exact text 1; any other value, such as true, leaves them
// off.
Settings Settings::fromEnvironment() {
    Settings settings;
    settings.fixturePath = environment("KRNVXM_FIXTURE");
    settings.statePath = environment("KRNVXM_STATE");
    settings.logPath = environment("KRNVXM_LOG");
    settings.faults = environment("KRNVXM_FAULTS");
    settings.initStatus = environment("KRNVXM_INIT_STATUS");
    settings.crashBeforeRename = environment("KRNVXM_TEST_CRASH_BEFORE_RENAME") == "1";
    settings.powerCycle = environment("KRNVXM_POWER_CYCLE") == "1";
    return settings;
}

// Nothing is opened or loaded here; that waits for start(), where a failure can be turned into an
// init status.
Library::Library(Settings settings) : m_settings(std::move(settings)) {}

// The environment is read once, at the first use, and the settings stay fixed from then on. The
// static local also keeps two threads from creating two libraries.
Library& Library::instance() {
    // Never destroyed: a thread of the program may still call in while the
    // process runs its exit handlers.
    static Library* library = new Library(Settings::fromEnvironment());
    return *library;
}

// Loads everything on the first call and does nothing on later ones. It must run with the mutex
// held. The steps form a chain in which the first problem stops the later ones, and that problem
// decides the init status.
void Library::start() {
    if (m_started) return;
    // Set before the work, so a failed start is not tried again and later calls keep seeing the
    // same failure.
    m_started = true;
    std::string problem;
    if (!m_log.open(m_settings.logPath)) problem = "cannot open the command log " + m_settings.logPath;
    try {
        std::string source;
        if (problem.empty()) m_document = StateStore::load(m_settings.fixturePath, m_settings.statePath, source);
        if (problem.empty()) m_model.build(m_document);
        // A restart boots the firmware each controller was told to boot; it
        // is kept, as a restarted controller stays on it.
        if (problem.empty() && m_settings.powerCycle && FirmwareFlash::powerCycle(m_document) &&
            !commit(m_document))
            problem = "the restart could not be saved";
        // Background transformations advance one step per start of the library.
        if (problem.empty() && Transformations::advance(m_document) && !commit(m_document))
            problem = "the transformation progress could not be saved";
        // The save happens only when the step changed something. The snapshot passed here is
        // already the changed document, so a failed save has no earlier state to return to; it
        // makes the start fail instead.
        if (problem.empty() && DriveErase::advance(m_document) && !commit(m_document))
            problem = "the erase progress could not be saved";
        if (problem.empty()) {
            // Rules from the document are added before those from the environment. The environment
            // text must be JSON, and a mistake in it fails the start like one in the fixture.
            m_faults.add(m_document.contains("faults") ? m_document["faults"] : Json(), "faults");
            if (!m_settings.faults.empty()) m_faults.add(Json::parse(m_settings.faults), "KRNVXM_FAULTS");
        }
        const Json library = m_document.contains("library") ? m_document["library"] : Json::object();
        // The document may ask for a failing start; the environment value replaces it when given,
        // and a real problem found above overrides both at the end.
        m_initStatus = static_cast<std::uint32_t>(memberNumber(library, "init_status", Status::SUCCESS));
        if (!m_settings.initStatus.empty())
            m_initStatus = static_cast<std::uint32_t>(jsonNumber(Json(m_settings.initStatus), "KRNVXM_INIT_STATUS"));
        const Json options = library.contains("options") ? library["options"] : Json::object();
        // The key in the document is the option number as text, so "1" here, and the value is 1
        // when it is missing.
        m_options[OPTION_BUS_RESCAN] =
            static_cast<std::uint32_t>(memberNumber(options, std::to_string(OPTION_BUS_RESCAN).c_str(), 1));
    } catch (const Json::exception& error) {
        problem = std::string("bad JSON: ") + error.what();
    } catch (const FixtureError& error) {
        problem = error.what();
    }
    if (!problem.empty()) {
        // Written to the standard error stream because the log itself may be what could not be
        // opened.
        std::fprintf(stderr, "krnvxm: %s\n", problem.c_str());
        m_initStatus = Status::INIT_FAILED;
    }
}

// On failure this writes the log line and settles the status itself, so callers return
// NOT_INITIALISED directly. Calling finish() as well would log the same call twice.
bool Library::ready(LogLine& line) {
    start();
    if (m_initStatus == Status::SUCCESS) return true;
    finish(line, Status::NOT_INITIALISED);
    return false;
}

// Looks for a rule that matches the call. An action with a status makes the call itself fail;
// without one, only the control handlers act on it, by using the completion or the effects it
// carries.
std::optional<FaultAction> Library::fault(const CallDescription& call, LogLine& line) {
    auto action = m_faults.check(call);
    // The rule number in the log tells an injected failure from one the simulation produced.
    if (action) line.number("fault", action->rule);
    return action;
}

// The way out of nearly every call: it adds the status, writes the line and hands the status back.
// It must be reached once per line.
std::uint32_t Library::finish(LogLine& line, std::uint32_t status) {
    line.hex("status", status, 8);
    m_log.write(line);
    return status;
}

// Expects the document already changed and the snapshot taken before that change. False means the
// change is undone in memory and the caller must report it as not saved. Pointers obtained from
// the model before this call must not be used after it, since the model is rebuilt either way.
bool Library::commit(Json snapshot) {
    try {
        // Building comes before saving, so a document the model rejects throws here and never
        // reaches the state file. Without a state path the change lives only as long as the
        // process.
        m_model.build(m_document);
        if (!m_settings.statePath.empty())
            StateStore::save(m_settings.statePath, m_document, m_settings.crashBeforeRename);
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "krnvxm: the change was not kept: %s\n", error.what());
        m_document = std::move(snapshot);
        // The model may have been built from the rejected document, so it has to be brought back
        // in line with the restored one.
        m_model.build(m_document);
        return false;
    }
}

// Uses start() and not ready(), because the caller should get the actual init status, not the
// general NOT_INITIALISED. A fault status changes only this answer; the stored status that ready()
// tests stays as it is.
std::uint32_t Library::initStatus() {
    std::lock_guard lock(m_mutex);
    start();
    LogLine line("init");
    CallDescription call{"init", {}, {}, {}, {}, {}, {}, {}};
    if (const auto action = fault(call, line); action && action->status) return finish(line, *action->status);
    return finish(line, m_initStatus);
}

// Opens a root of the given type. The arguments go into the line before ready() is asked, so that
// a refused call is logged with them too.
std::uint32_t Library::openObject(void* parent, std::uint32_t type, void** handle) {
    std::lock_guard lock(m_mutex);
    LogLine line("open");
    line.hex("type", type, 4).text("parent", m_model.describe(parent));
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (handle == nullptr) return finish(line, Status::INVALID_PARAMETER);
    // Roots have no parent, so anything but null is refused; objects below a root are reached
    // through enumObject().
    if (parent != nullptr) return finish(line, Status::INVALID_HANDLE);
    CallDescription call{"open", {}, {}, {}, type, {}, {}, {}};
    if (const auto action = fault(call, line); action && action->status) return finish(line, *action->status);
    *handle = m_model.openRoot(type);
    line.text("handle", m_model.describe(*handle));
    // For a type that cannot be opened the caller's handle has been set to null, not left as it
    // was.
    return finish(line, *handle == nullptr ? Status::NO_SUCH_OBJECT : Status::SUCCESS);
}

// Roots are tried first, since only they have something to close; what remains is told apart by
// whether the model knows the handle.
std::uint32_t Library::closeObject(void* handle) {
    std::lock_guard lock(m_mutex);
    LogLine line("close");
    line.text("target", m_model.describe(handle));
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (m_model.closeRoot(handle)) return finish(line, Status::SUCCESS);
    // Listed objects belong to the library; closing one changes nothing.
    return finish(line, m_model.find(handle) != nullptr ? Status::SUCCESS : Status::INVALID_HANDLE);
}

// Returns one child per call, counted from 0. With three children the indexes 0 to 2 succeed and 3
// answers NO_SUCH_OBJECT, which ends the caller's loop.
std::uint32_t Library::enumObject(void* parent, std::uint32_t type, std::uint32_t index, void** child) {
    std::lock_guard lock(m_mutex);
    LogLine line("enum");
    line.text("parent", m_model.describe(parent)).hex("type", type, 4).number("index", index);
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (child == nullptr) return finish(line, Status::INVALID_PARAMETER);
    if (!m_model.isRoot(parent) && m_model.find(parent) == nullptr) return finish(line, Status::INVALID_HANDLE);
    CallDescription call{"enum", m_model.describe(parent), {}, {}, type, index, {}, {}};
    if (const auto action = fault(call, line); action && action->status) return finish(line, *action->status);
    // The document can switch off the separate local and remote types. Asking for them then
    // answers NOT_AVAILABLE at any index, which differs from an empty list.
    if (type == ObjectType::LOCAL_LOGICAL_DRIVE || type == ObjectType::REMOTE_LOGICAL_DRIVE) {
        const Json library = m_document.contains("library") ? m_document["library"] : Json::object();
        if (!memberFlag(library, "split_logical_drive_types", true)) return finish(line, Status::NOT_AVAILABLE);
    }
    // The list is fetched anew at each call, so an index counts within the children as they are
    // now, not as they were when the loop began.
    const auto children = m_model.children(parent, type);
    if (index >= children.size()) return finish(line, Status::NO_SUCH_OBJECT);
    *child = children[index];
    line.text("child", m_model.describe(*child));
    return finish(line, Status::SUCCESS);
}

// The length works both ways: the size of the buffer on entry, the size of the record on return.
std::uint32_t Library::getObjectInfo(void* handle, std::uint32_t infoClass, void* buffer, std::uint32_t* length) {
    std::lock_guard lock(m_mutex);
    LogLine line("getinfo");
    line.text("target", m_model.describe(handle)).hex("class", infoClass, 2);
    if (length != nullptr) line.number("len", *length);
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (buffer == nullptr || length == nullptr) return finish(line, Status::INVALID_PARAMETER);
    const SimObject* object = m_model.find(handle);
    if (object == nullptr) return finish(line, Status::INVALID_HANDLE);
    CallDescription call{"getinfo", object->id, {}, {}, {}, {}, infoClass, {}};
    if (const auto action = fault(call, line); action && action->status) return finish(line, *action->status);
    const auto record = Replies::infoRecord(m_document, *object, infoClass);
    // An unknown class and a short buffer share one status; only the short buffer changes the
    // length.
    if (!record) return finish(line, Status::INVALID_PARAMETER);
    const auto size = static_cast<std::uint32_t>(record->size());
    // A buffer of 100 bytes for a record of 128 is left untouched and the length becomes 128, so
    // the caller can try again with enough room.
    if (*length < size) {
        *length = size;
        return finish(line, Status::INVALID_PARAMETER);
    }
    std::memcpy(buffer, record->data(), size);
    *length = size;
    return finish(line, Status::SUCCESS);
}

// Checks the request and answers, but stores nothing and never reads the buffer's contents.
std::uint32_t Library::setObjectInfo(void* handle, std::uint32_t infoClass, const void* buffer,
                                     std::uint32_t* length) {
    std::lock_guard lock(m_mutex);
    LogLine line("setinfo");
    line.text("target", m_model.describe(handle)).hex("class", infoClass, 4);
    if (length != nullptr) line.number("len", *length);
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (length == nullptr || (buffer == nullptr && *length != 0)) return finish(line, Status::INVALID_PARAMETER);
    const bool events = infoClass == SET_EVENT_REGISTER || infoClass == SET_EVENT_UNREGISTER;
    const SimObject* object = m_model.find(handle);
    // Only the two event classes may come without an object; a null handle with any other class is
    // refused.
    if (object == nullptr && !(events && handle == nullptr)) return finish(line, Status::INVALID_HANDLE);
    CallDescription call{"setinfo", object ? object->id : "null", {}, {}, {}, {}, infoClass, {}};
    if (const auto action = fault(call, line); action && action->status) return finish(line, *action->status);
    // The class is checked after the fault rules, so a rule can also answer for a class that would
    // be refused here.
    if (infoClass != SET_RESCAN && infoClass != SET_LOGICAL_DRIVE_DELETED && !events)
        return finish(line, Status::INVALID_PARAMETER);
    return finish(line, Status::SUCCESS);
}

// Checks what all control requests share, then passes the record on. The handlers rely on this:
// they take no lock, do not ask ready() and read the record at fixed offsets.
std::uint32_t Library::controlObject(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                                     std::uint32_t* length) {
    std::lock_guard lock(m_mutex);
    LogLine line("control");
    line.text("target", m_model.describe(handle)).hex("code", code, 4).hex("mode", mode, 2).text("dir",
                                                                                               directionName(mode));
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (request == nullptr || length == nullptr) return finish(line, Status::INVALID_PARAMETER);
    line.number("rlen", *length);
    // The size depends on the control code, and an unknown code leaves here at once. The second
    // switch can therefore treat its default as the variable request.
    std::uint32_t expected = 0;
    switch (code) {
    case ControlCode::BMIC: expected = RequestSize::BMIC; break;
    case ControlCode::SCSI: expected = RequestSize::SCSI; break;
    case ControlCode::ROM_VARIABLE: expected = RequestSize::ROM_VARIABLE; break;
    case ControlCode::ADDRESSED_SCSI: expected = RequestSize::ADDRESSED_SCSI; break;
    default: return finish(line, Status::NOT_SUPPORTED);
    }
    // The size must match exactly, not just suffice, because the handlers read and write at fixed
    // offsets up to the end of the record.
    if (*length != expected) return finish(line, Status::INVALID_PARAMETER);
    auto* bytes = static_cast<std::uint8_t*>(request);
    switch (code) {
    case ControlCode::BMIC: return controlBmic(handle, mode, bytes, line);
    case ControlCode::SCSI: return controlScsi(handle, mode, bytes, line);
    case ControlCode::ADDRESSED_SCSI: return controlAddressed(handle, mode, bytes, line);
    default: return controlRomVariable(handle, mode, bytes, line);
    }
}

// Decodes the record, runs the command on the document and writes the answer back. SUCCESS means
// only that the request was delivered; a command the device refused shows in the completion
// fields.
std::uint32_t Library::controlBmic(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line) {
    BmicCall bmic;
    bmic.opcode = request[BmicField::OPCODE];
    bmic.parameter = static_cast<std::uint32_t>(Bytes::getLe(request, BmicField::PARAMETER, 4));
    bmic.unit = static_cast<std::uint16_t>(Bytes::getLe(request, BmicField::UNIT, 2));
    bmic.mode = mode;
    bmic.data = static_cast<std::uint8_t*>(Bytes::getPointer(request, BmicField::DATA));
    bmic.dataLength = static_cast<std::uint32_t>(Bytes::getLe(request, BmicField::DATA_LENGTH, 4));
    line.hex("opcode", bmic.opcode, 2)
        .hex("param", bmic.parameter, 8)
        .hex("unit", bmic.unit, 4)
        .hex("extra", Bytes::getLe(request, BmicField::EXTRA, 4), 8)
        .number("dlen", bmic.dataLength)
        .number("timeout", Bytes::getLe(request, BmicField::TIMEOUT, 4));
    // The extended modes are not accepted here, unlike in controlScsi().
    if (mode != Mode::DATA_IN && mode != Mode::DATA_OUT && mode != Mode::NO_DATA)
        return finish(line, Status::INVALID_PARAMETER);
    if (bmic.data == nullptr && bmic.dataLength != 0) return finish(line, Status::INVALID_PARAMETER);
    const SimObject* target = m_model.find(handle);
    if (target == nullptr) return finish(line, Status::INVALID_HANDLE);
    CallDescription call{"control", target->id, ControlCode::BMIC, bmic.opcode, {}, {}, {}, {}};
    const auto action = fault(call, line);
    if (action && action->status) return finish(line, *action->status);
    Completion completion;
    // Faults come in three kinds. A status has already ended the call above, corrupted data and
    // power loss still run the command, and any other fault replaces the answer without touching
    // the document.
    if (action && !action->corruptData && !action->powerLoss) {
        completion = action->completion;
    } else {
        const SimObject object = *target;  // the model may be rebuilt below
        // A fault may damage the data on its way: the target gets a copy
        // with one byte inverted, the caller's buffer stays as it was.
        std::vector<std::uint8_t> damaged;
        if (action && action->corruptData && mode == Mode::DATA_OUT && bmic.dataLength > 0) {
            damaged.assign(bmic.data, bmic.data + bmic.dataLength);
            // In a write of 512 bytes the byte at index 256 is inverted, so 0x0F becomes 0xF0. A
            // write without data has no byte to damage, hence the length test.
            damaged[damaged.size() / 2] ^= 0xFF;
            bmic.data = damaged.data();
        }
        bmic.powerLoss = action && action->powerLoss;
        // The copy for going back must be taken before the command runs. A plain read skips it,
        // which saves copying the whole document.
        Json snapshot = mode == Mode::DATA_OUT || bmic.powerLoss ? m_document : Json();
        // Worked out before the command runs, while the document still holds its earlier contents.
        if (mode == Mode::DATA_OUT) line.text("changed", WrittenBlocks::changedOffsets(m_document, object, bmic));
        const auto blocks = executeLogicalDriveBlocks(m_document, object, bmic);
        // The logical drive block commands are offered the call first; the general BMIC code sees
        // it only when they return nothing.
        const BmicResult result = blocks ? *blocks : executeBmic(m_document, object, bmic);
        // Done before the commit, so that whatever it puts into the document is saved, or undone,
        // together with the command's own change.
        if (result.changed) WrittenBlocks::keep(m_document, object, bmic);
        // Returning here skips complete(), so the completion fields of the request stay as the
        // caller set them.
        if (result.changed && !commit(std::move(snapshot))) return finish(line, Status::STATE_NOT_SAVED);
        completion = result.completion;
        // The change is committed by now and survives in the state file. The log line must be
        // written first, because SIGKILL gives the process no chance to run anything afterwards.
        if (bmic.powerLoss) {
            // The machine goes dark in the middle of the command: the caller
            // never gets an answer.
            finish(line, Status::SUCCESS);
            ::kill(::getpid(), SIGKILL);
        }
    }
    complete(request, BmicField::SCSI_STATUS, BmicField::COMMAND_STATUS, BmicField::SENSE, BmicField::SENSE_LENGTH,
             completion, line);
    return finish(line, Status::SUCCESS);
}

// Decodes the record and offers the command to a row of handlers, where the first that claims it
// answers. The ones that may change the document come first and work on a snapshot; the last
// branch answers from the device's description.
std::uint32_t Library::controlScsi(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line) {
    ScsiCall scsi;
    scsi.cdb = static_cast<const std::uint8_t*>(Bytes::getPointer(request, ScsiField::CDB));
    scsi.cdbLength = request[ScsiField::CDB_LENGTH];
    scsi.mode = mode;
    scsi.data = static_cast<std::uint8_t*>(Bytes::getPointer(request, ScsiField::DATA));
    scsi.dataLength = static_cast<std::uint32_t>(Bytes::getLe(request, ScsiField::DATA_LENGTH, 4));
    // Checked before the log line and the fault rules, as both read the CDB. A length of 0 would
    // leave no opcode to read.
    if (scsi.cdb == nullptr || scsi.cdbLength == 0 || scsi.cdbLength > MAX_CDB_LENGTH)
        return finish(line, Status::INVALID_PARAMETER);
    line.text("cdb", cdbText(scsi.cdb, scsi.cdbLength))
        .number("dlen", scsi.dataLength)
        .number("timeout", Bytes::getLe(request, ScsiField::TIMEOUT, 4));
    if (mode != Mode::DATA_IN && mode != Mode::DATA_OUT && mode != Mode::NO_DATA && mode != Mode::EXTENDED_DATA_IN &&
        mode != Mode::EXTENDED_DATA_OUT)
        return finish(line, Status::INVALID_PARAMETER);
    if (scsi.data == nullptr && scsi.dataLength != 0) return finish(line, Status::INVALID_PARAMETER);
    const SimObject* target = m_model.find(handle);
    if (target == nullptr) return finish(line, Status::INVALID_HANDLE);
    if (mode == Mode::EXTENDED_DATA_IN || mode == Mode::EXTENDED_DATA_OUT) {
        // The extended modes exist only where the capability record offers them.
        const auto capability = Replies::infoRecord(m_document, *target, Replies::InfoClass::DRIVER_CAPABILITY);
        // Bit 0x02 of byte 8 decides: a value of 0x06 lets the extended modes through, 0x05 does
        // not. A target without this record refuses them as well.
        if (!capability || ((*capability)[8] & 0x02) == 0) return finish(line, Status::INVALID_PARAMETER);
    }
    CallDescription call{"control", target->id, ControlCode::SCSI, scsi.cdb[0], {}, {}, {}, {}};
    const auto action = fault(call, line);
    if (action && action->status) return finish(line, *action->status);
    Completion completion;
    // Any fault left at this point replaces the device's answer, so the command never reaches the
    // document.
    if (action) {
        completion = action->completion;
    } else if (StorageAccessControl::handles(*target, scsi)) {
        Json snapshot = m_document;
        const auto outcome = StorageAccessControl::execute(m_document, *target, scsi);
        completion = outcome.completion;
        // The same pattern follows in the next branches: copy, execute, take the completion, and
        // commit only on a change. When the commit fails, the completion is dropped and the caller
        // learns only that the state was not saved.
        if (outcome.changed && !commit(std::move(snapshot))) return finish(line, Status::STATE_NOT_SAVED);
    } else if (KeptDeviceSettings::handles(*target, scsi)) {
        Json snapshot = m_document;
        const auto outcome = KeptDeviceSettings::execute(m_document, *target, scsi);
        completion = outcome.completion;
        if (outcome.changed && !commit(std::move(snapshot))) return finish(line, Status::STATE_NOT_SAVED);
    } else if (KeptDriveFirmware::handles(m_document, *target, scsi)) {
        // The copy includes the pending download, so a step that could not be saved is undone and
        // can be sent again at the same offset.
        Json snapshot = m_document;
        const auto outcome = KeptDriveFirmware::execute(m_document, *target, scsi);
        completion = outcome.completion;
        if (outcome.changed && !commit(std::move(snapshot))) return finish(line, Status::STATE_NOT_SAVED);
    } else {
        const auto device = scsiDevice(m_document, *target);
        const auto ata = device ? DeviceDiscovery::executeAdapterDevice(m_document[target->node], *device, scsi) : std::nullopt;
        // An adapter device answers first if it knows the command, then the general SCSI code. A
        // target with no SCSI device behind it gets the answer for an invalid command.
        completion = ata ? *ata : device ? executeScsi(*device, scsi) : Completion::invalidCommand();
    }
    complete(request, ScsiField::SCSI_STATUS, ScsiField::COMMAND_STATUS, ScsiField::SENSE, ScsiField::SENSE_LENGTH,
             completion, line);
    return finish(line, Status::SUCCESS);
}

// Sends a SCSI command to a device known only by its address. The handle names the controller that
// passes it on, so the fault rules and the log see the controller as the target.
std::uint32_t Library::controlAddressed(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line) {
    const std::uint64_t address = Bytes::getLe(request, AddressedField::ADDRESS, 8);
    ScsiCall scsi;
    scsi.cdb = static_cast<const std::uint8_t*>(Bytes::getPointer(request, AddressedField::CDB));
    scsi.cdbLength = request[AddressedField::CDB_LENGTH];
    scsi.mode = mode;
    scsi.data = static_cast<std::uint8_t*>(Bytes::getPointer(request, AddressedField::DATA));
    scsi.dataLength = static_cast<std::uint32_t>(Bytes::getLe(request, AddressedField::DATA_LENGTH, 4));
    // Logged ahead of the checks, so even a request with an unusable CDB shows where it was going.
    line.hex("address", address, 16);
    if (scsi.cdb == nullptr || scsi.cdbLength == 0 || scsi.cdbLength > MAX_CDB_LENGTH)
        return finish(line, Status::INVALID_PARAMETER);
    line.text("cdb", cdbText(scsi.cdb, scsi.cdbLength))
        .number("dlen", scsi.dataLength)
        .number("timeout", Bytes::getLe(request, AddressedField::TIMEOUT, 4));
    if (mode != Mode::DATA_IN && mode != Mode::DATA_OUT && mode != Mode::NO_DATA)
        return finish(line, Status::INVALID_PARAMETER);
    if (scsi.data == nullptr && scsi.dataLength != 0) return finish(line, Status::INVALID_PARAMETER);
    const SimObject* target = m_model.find(handle);
    // Only controllers can pass a command on; a drive's handle is refused even though it is a
    // valid object.
    if (target == nullptr || (target->kind != ObjectKind::Controller && target->kind != ObjectKind::RemoteController))
        return finish(line, Status::INVALID_HANDLE);
    CallDescription call{"control", target->id, ControlCode::ADDRESSED_SCSI, scsi.cdb[0], {}, {}, {}, {}};
    const auto action = fault(call, line);
    if (action && action->status) return finish(line, *action->status);
    // One reading of the clock decides whether a processor is away.
    const std::uint64_t sepNow = KeptSepFirmware::clockNow();
    Completion completion;
    if (action) {
        completion = action->completion;
    } else if (Json* sep = KeptSepFirmware::addressedEntry(m_document[target->domain], address);
               sep != nullptr && KeptSepFirmware::handles(*sep, scsi, sepNow)) {
        // `sep` points into the document, so the copy must be made before execute() changes the
        // entry through it. After a failed commit the document is replaced and the pointer is no
        // longer valid.
        Json snapshot = m_document;
        const auto outcome = KeptSepFirmware::execute(*sep, scsi, sepNow);
        completion = outcome.completion;
        if (outcome.changed && !commit(std::move(snapshot))) return finish(line, Status::STATE_NOT_SAVED);
    } else if (Json* processor = KeptSepFirmware::addressedEntry(m_document[target->domain], address);
               processor != nullptr && KeptDeviceSettings::handlesSepRegister(scsi)) {
        // Reached only when the firmware code did not claim the call, so a processor that is away
        // never gets its registers read or written here.
        Json snapshot = m_document;
        const auto outcome = KeptDeviceSettings::sepRegister(*processor, scsi);
        completion = outcome.completion;
        if (outcome.changed && !commit(std::move(snapshot))) return finish(line, Status::STATE_NOT_SAVED);
    } else {
        // No device at that address answers like a command the controller cannot route.
        const Json* entry = addressedDevice(m_document[target->domain], address);
        // A processor that is back answers ordinary commands here, with its kept revision, since
        // the view is built from the entry at this moment.
        completion = entry ? executeScsi(addressedScsiDevice(*entry), scsi) : Completion::invalidCommand();
    }
    complete(request, AddressedField::SCSI_STATUS, AddressedField::COMMAND_STATUS, AddressedField::SENSE,
             AddressedField::SENSE_LENGTH, completion, line);
    return finish(line, Status::SUCCESS);
}

// Reads or writes a variable of the machine itself, which is why the handle has to be null.
// Success or failure goes straight into the returned status.
std::uint32_t Library::controlRomVariable(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line) {
    const auto* name = static_cast<const char*>(Bytes::getPointer(request, RomField::NAME));
    auto* data = static_cast<std::uint8_t*>(Bytes::getPointer(request, RomField::DATA));
    const auto dataLength = static_cast<std::uint32_t>(Bytes::getLe(request, RomField::DATA_LENGTH, 4));
    if (name == nullptr) return finish(line, Status::INVALID_PARAMETER);
    // Looking at no more than 256 characters keeps an unterminated name from being read without
    // end. A name of 255 characters passes; a count of 256 means it is too long.
    const std::size_t nameLength = strnlen(name, MAX_VARIABLE_NAME + 1);
    if (nameLength == 0 || nameLength > MAX_VARIABLE_NAME) return finish(line, Status::INVALID_PARAMETER);
    const std::string variable(name, nameLength);
    line.text("variable", variable).number("dlen", dataLength);
    if (handle != nullptr) return finish(line, Status::INVALID_HANDLE);
    if (data == nullptr && dataLength != 0) return finish(line, Status::INVALID_PARAMETER);
    if (mode != Mode::DATA_IN && mode != Mode::DATA_OUT) return finish(line, Status::INVALID_PARAMETER);
    const Json library = m_document.contains("library") ? m_document["library"] : Json::object();
    // Comes before the fault rules, so a machine without variables answers NOT_SUPPORTED whatever
    // the rules say.
    if (!memberFlag(library, "rom_variables_supported", true)) return finish(line, Status::NOT_SUPPORTED);
    CallDescription call{"control", "null", ControlCode::ROM_VARIABLE, {}, {}, {}, {}, variable};
    if (const auto action = fault(call, line); action && action->status) return finish(line, *action->status);
    if (mode == Mode::DATA_IN) return finish(line, RomVariables::read(m_document, variable, data, dataLength));
    // The write works on the document directly, so the copy is the only way back. The commit
    // follows in every case, even when the variable already had this value.
    Json snapshot = m_document;
    RomVariables::write(m_document, variable, data, dataLength);
    return finish(line, commit(std::move(snapshot)) ? Status::SUCCESS : Status::STATE_NOT_SAVED);
}

// Serves entry points that need no work: the call is logged under the given name and succeeds once
// the library is ready.
std::uint32_t Library::accept(const char* entry) {
    std::lock_guard lock(m_mutex);
    LogLine line(entry);
    if (!ready(line)) return Status::NOT_INITIALISED;
    return finish(line, Status::SUCCESS);
}

// Answers 1 or 0, not a status code. It calls start() but not ready(), so a library told to fail
// its init can still give its version when the document was loaded.
std::uint32_t Library::getVersion(char* buffer, std::uint32_t size) {
    std::lock_guard lock(m_mutex);
    start();
    LogLine line("version");
    line.number("size", size);
    const Json library = m_document.contains("library") ? m_document["library"] : Json::object();
    const auto version = memberText(library, "version", "");
    // No room and no version in the document both answer 0, and the buffer is left as it was.
    if (buffer == nullptr || size == 0 || version.empty()) {
        m_log.write(line.number("result", 0));
        return 0;
    }
    // One byte stays reserved for the terminator: the version 1.2.3 in a buffer of 4 comes out as
    // 1.2, and the answer is still 1.
    const std::size_t count = std::min<std::size_t>(version.size(), size - 1);
    std::memcpy(buffer, version.data(), count);
    buffer[count] = '\0';
    m_log.write(line.number("result", 1));
    return 1;
}

// With `set` at 0 the value is read, with 1 it is stored, and anything higher is refused. Stored
// values stay in memory and never reach the state file, so the next start begins with the
// document's values again.
std::uint32_t Library::option(std::uint32_t number, std::uint32_t* value, std::uint32_t set) {
    std::lock_guard lock(m_mutex);
    LogLine line("option");
    line.number("option", number).number("set", set);
    // Logged on entry only when setting; when reading, what `value` holds before the call means
    // nothing and the result is logged below.
    if (value != nullptr && set == 1) line.number("value", *value);
    if (!ready(line)) return Status::NOT_INITIALISED;
    if (value == nullptr || set > 1) return finish(line, Status::INVALID_PARAMETER);
    const auto found = m_options.find(number);
    // Unknown numbers are refused for setting too, so a caller cannot create an option.
    if (found == m_options.end()) return finish(line, Status::INVALID_PARAMETER);
    if (set == 1) {
        found->second = *value;
    } else {
        *value = found->second;
        line.number("value", *value);
    }
    return finish(line, Status::SUCCESS);
}

// Tests the same flag, with the same default, as controlRomVariable(), so the two agree on whether
// variables exist. The answer is a status: SUCCESS for yes, NOT_AVAILABLE for no.
std::uint32_t Library::supportsEVs() {
    std::lock_guard lock(m_mutex);
    LogLine line("supportsevs");
    if (!ready(line)) return Status::NOT_INITIALISED;
    const Json library = m_document.contains("library") ? m_document["library"] : Json::object();
    return finish(line, memberFlag(library, "rom_variables_supported", true) ? Status::SUCCESS : Status::NOT_AVAILABLE);
}

}  // namespace StandIn
