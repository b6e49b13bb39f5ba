#pragma once
#include <cstdint>
#include <cstring>

#include "commands/bmic_command.h"
#include "commands/bmic_traits.h"
#include "commands/device_access.h"
#include "common/pointers.h"

// The typed BMIC commands: a class template per addressing (controller or
// physical drive, logical drive) instantiated with a command trait
// (bmic_traits.h), each with a Sense (data in), Set (data out) and
// NoTransfer (no data) variant, and a few named commands that compose their
// parameter. An operation builds one on its stack, sets its fields, executes
// it and reads the payload from m_payload afterwards: a data-in send may
// replace the payload by a larger buffer, so the pointer is taken after
// execute, never before.

namespace ControllerCommandSteps {

// A reply length the controller states for itself is believed only up to
// this many bytes; anything larger is treated like no length at all and the
// payload keeps the trait's size. The largest record any command moves is
// 48 KiB, and the offset members of the extended forms cannot point past
// 64 KiB.
constexpr std::uint32_t MAX_TRANSFER_SIZE = 0x10000;

// Whether the logical-drive commands probe their reply length: only on
// controllers with the extended limits.
constexpr std::uint16_t FIXED_FORM_LOGICAL_DRIVES = 32;
constexpr std::uint16_t FIXED_FORM_PHYSICAL_DRIVES = 128;

inline bool hasExtendedLimits(const BMICDevice& device) {
    return device.maxLogicalDrives() > FIXED_FORM_LOGICAL_DRIVES ||
           device.maxPhysicalDrives() > FIXED_FORM_PHYSICAL_DRIVES;
}

template <typename Payload>
Common::copy_ptr<Payload> copyOf(const Payload& record) {
    Common::copy_ptr<Payload> copy(1, false, sizeof(Payload));
    std::memcpy(copy.get(), &record, sizeof(Payload));
    return copy;
}

enum class Probe {
    ANSWER_WHEN_NOT_GROWN,  // controller commands: a probe that needed no growth is the answer
    ALWAYS_SEND_AGAIN,      // logical-drive commands
};

// The data part of one send, shared by both templates: fills buffer and
// length, negotiates the transfer size of a data-in command, and sends.
template <typename Trait>
bool sendPayload(BMICDevice& device, BmicRequest& request, Common::copy_ptr<typename Trait::Payload>& payload,
                 std::uint32_t direction, bool mayProbe, Probe probeRule) {
    using Payload = typename Trait::Payload;
    if (direction != static_cast<std::uint32_t>(BmicDirection::DATA_IN) &&
        direction != static_cast<std::uint32_t>(BmicDirection::DATA_OUT)) {
        // No data: nothing is offered, whatever payload the command owns.
        request.dataBuffer = nullptr;
        request.dataLength = 0;
        return device.send(request);
    }
    if (direction == static_cast<std::uint32_t>(BmicDirection::DATA_IN)) {
        std::uint32_t size = device.transferSize(Trait::OPCODE);
        bool probed = false;
        bool probeAnswer = false;
        const std::uint32_t senseCapacity = request.senseLength;
        if (size == 0) {
            size = Trait::PAYLOAD_SIZE;
            device.setTransferSize(Trait::OPCODE, size);
            if constexpr (Trait::HAS_LENGTH_FIELD) {
                if (mayProbe) {
                    request.dataBuffer = payload.get();
                    request.dataLength = static_cast<std::uint32_t>(payload.size());
                    probeAnswer = device.send(request);
                    probed = true;
                    if (probeAnswer) {
                        const auto* bytes = reinterpret_cast<const unsigned char*>(payload.get());
                        std::uint32_t stated = 0;
                        for (int i = 0; i < 4; ++i)
                            stated |= static_cast<std::uint32_t>(bytes[Trait::LENGTH_FIELD_OFFSET + i]) << (8 * i);
                        if (stated != 0 && stated <= MAX_TRANSFER_SIZE) size = stated;
                    }
                    device.setTransferSize(Trait::OPCODE, size);
                }
            }
        }
        bool grew = false;
        if (payload.size() < size) {
            // The old contents are not kept: the controller fills the buffer.
            payload = Common::copy_ptr<Payload>(1, true, size);
            grew = true;
        }
        const bool probeIsTheAnswer = probed && !grew && probeRule == Probe::ANSWER_WHEN_NOT_GROWN;
        // A failed probe that stands as the answer keeps its completion: its
        // statuses and sense data are the command's diagnostics.
        if (probeIsTheAnswer && !probeAnswer) return false;
        if (probed) {
            // Otherwise the probe's completion must not decide the outcome:
            // the device writes these fields only on some answers, and the
            // sense length came back as a count.
            request.lowLevelStatus = 0;
            request.commandStatus = 0;
            request.scsiStatus = 0;
            request.senseLength = senseCapacity;
        }
        if (probeIsTheAnswer) return true;
    }
    request.dataBuffer = payload.get();
    request.dataLength = static_cast<std::uint32_t>(payload.size());
    return device.send(request);
}

}  // namespace ControllerCommandSteps

// A command addressed to the controller or to one of its physical drives.
// Abstract: only the variants below are built.
template <typename Trait>
class ControllerCommand : public BmicCommand {
public:
    using Payload = typename Trait::Payload;

    ~ControllerCommand() override = 0;

    std::uint32_t m_parameter = 0;
    std::uint8_t m_unit = 0;  // the high byte of the request's unit field
    Common::copy_ptr<Payload> m_payload;
    std::uint32_t m_direction;
    std::uint32_t m_extra = 0;

    Payload* payload() const { return m_payload.get(); }

protected:
    ControllerCommand(const Payload& initial, std::uint32_t direction)
        : m_payload(ControllerCommandSteps::copyOf(initial)), m_direction(direction) {}
    ControllerCommand(const Common::copy_ptr<Payload>& initial, std::uint32_t direction)
        : m_payload(initial), m_direction(direction) {}

    bool send(BMICDevice& device, BmicRequest& request) override {
        request.opcode = Trait::OPCODE;
        // Only the high byte: the SSD-caching commands put a 1 in the low one.
        request.unit = static_cast<std::uint16_t>((request.unit & 0x00FF) | (m_unit << 8));
        request.parameter = m_parameter;
        request.direction = static_cast<std::int32_t>(m_direction);
        request.extraWord = m_extra;
        return ControllerCommandSteps::sendPayload<Trait>(device, request, m_payload, m_direction, true,
                                                          ControllerCommandSteps::Probe::ANSWER_WHEN_NOT_GROWN);
    }
};

template <typename Trait>
ControllerCommand<Trait>::~ControllerCommand() = default;

template <typename Trait>
class SenseControllerCommand : public ControllerCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    explicit SenseControllerCommand(const Payload& initial = Payload{})
        : ControllerCommand<Trait>(initial, BmicDirection::DATA_IN) {}
    explicit SenseControllerCommand(const Common::copy_ptr<Payload>& initial)
        : ControllerCommand<Trait>(initial, BmicDirection::DATA_IN) {}

protected:
    void finish() override { Trait::convert(this->m_payload.get(), false); }
};

template <typename Trait>
class SetControllerCommand : public ControllerCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    explicit SetControllerCommand(const Payload& initial = Payload{})
        : ControllerCommand<Trait>(initial, BmicDirection::DATA_OUT) {}
    explicit SetControllerCommand(const Common::copy_ptr<Payload>& initial)
        : ControllerCommand<Trait>(initial, BmicDirection::DATA_OUT) {}

protected:
    void prepare() override { Trait::convert(this->m_payload.get(), true); }
};

template <typename Trait>
class NoTransferControllerCommand : public ControllerCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    explicit NoTransferControllerCommand(const Payload& initial = Payload{})
        : ControllerCommand<Trait>(initial, BmicDirection::NO_DATA) {}
};

namespace ControllerCommandSteps {

// The low byte of a drive index goes into bits 24 to 31 of the parameter,
// the high byte into the unit byte.
constexpr std::uint32_t driveIndexParameter(std::uint16_t driveIndex) {
    return static_cast<std::uint32_t>(driveIndex & 0xFF) << 24;
}
constexpr std::uint8_t driveIndexUnit(std::uint16_t driveIndex) { return static_cast<std::uint8_t>(driveIndex >> 8); }

constexpr std::uint32_t reverseBytes(std::uint32_t value) {
    return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) | ((value & 0x00FF0000u) >> 8) |
           ((value & 0xFF000000u) >> 24);
}

}  // namespace ControllerCommandSteps

// Data in from one physical drive. With swapIndex, a controller that asks
// for big-endian drive indexes gets the parameter byte-reversed, once per
// object however often it is sent.
template <typename Trait, bool swapIndex>
class SensePhysicalDriveCommand : public SenseControllerCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    SensePhysicalDriveCommand(const Payload& initial, std::uint16_t driveIndex) : SenseControllerCommand<Trait>(initial) {
        this->m_parameter = ControllerCommandSteps::driveIndexParameter(driveIndex);
        this->m_unit = ControllerCommandSteps::driveIndexUnit(driveIndex);
    }

    bool m_prepared = false;

protected:
    bool send(BMICDevice& device, BmicRequest& request) override {
        if (!m_prepared) {
            m_prepared = true;
            if (swapIndex && device.bigEndianDriveIndex())
                this->m_parameter = ControllerCommandSteps::reverseBytes(this->m_parameter);
        }
        return SenseControllerCommand<Trait>::send(device, request);
    }
};

// Data out to one physical drive; the index is never byte-reversed.
template <typename Trait, bool swapIndex = false>
class SetPhysicalDriveCommand : public SetControllerCommand<Trait> {
    static_assert(!swapIndex, "no data-out command byte-reverses its drive index");

public:
    using Payload = typename Trait::Payload;
    SetPhysicalDriveCommand(const Payload& initial, std::uint16_t driveIndex) : SetControllerCommand<Trait>(initial) {
        this->m_parameter = ControllerCommandSteps::driveIndexParameter(driveIndex);
        this->m_unit = ControllerCommandSteps::driveIndexUnit(driveIndex);
    }

    bool m_prepared = false;

protected:
    bool send(BMICDevice& device, BmicRequest& request) override {
        m_prepared = true;
        return SetControllerCommand<Trait>::send(device, request);
    }
};

namespace ControllerCommandSteps {

// The drive-monitoring commands keep the drive index's low byte in bits 24
// to 31 and put their two parameter bytes below it.
constexpr std::uint32_t monitoringParameter(std::uint32_t parameter, std::uint8_t byte2, std::uint8_t byte1) {
    return (parameter & 0xFF000000u) | (static_cast<std::uint32_t>(byte2) << 16) |
           (static_cast<std::uint32_t>(byte1) << 8);
}

// The SSD-caching commands: a sub-operation above an index, and the low byte
// of the unit field set.
constexpr std::uint32_t cacheParameter(std::uint32_t high, std::uint16_t low) { return (high << 16) | low; }
constexpr std::uint16_t CACHE_UNIT_LOW_BYTE = 0x0001;

}  // namespace ControllerCommandSteps

// A drive-monitoring command of one physical drive: its two parameter bytes
// go into the parameter on every send, below the drive index's low byte.
template <typename PhysicalDriveCommand>
class MonitoringCommand : public PhysicalDriveCommand {
public:
    MonitoringCommand(const typename PhysicalDriveCommand::Payload& initial, std::uint16_t driveIndex,
                      std::uint8_t parameterByte2, std::uint8_t parameterByte1)
        : PhysicalDriveCommand(initial, driveIndex), m_parameterByte2(parameterByte2),
          m_parameterByte1(parameterByte1) {}

    std::uint8_t m_parameterByte2;
    std::uint8_t m_parameterByte1;

protected:
    bool send(BMICDevice& device, BmicRequest& request) override {
        this->m_parameter =
            ControllerCommandSteps::monitoringParameter(this->m_parameter, m_parameterByte2, m_parameterByte1);
        return PhysicalDriveCommand::send(device, request);
    }
};

using SenseMNPStatistics = MonitoringCommand<SensePhysicalDriveCommand<SenseMNPStatisticsTrait, false>>;
using SetMNPStatistics = MonitoringCommand<SetPhysicalDriveCommand<SetMNPStatisticsTrait, false>>;

class ResetMNPStatistics : public MonitoringCommand<SetPhysicalDriveCommand<ResetMNPStatisticsTrait, false>> {
public:
    using MonitoringCommand::MonitoringCommand;

protected:
    void prepare() override {}
};

class SenseControllerCacheConfigStatusBase : public SenseControllerCommand<SenseSSDCacheLUNTrait> {
public:
    std::uint16_t m_parameterLow;
    std::uint32_t m_parameterHigh;

protected:
    SenseControllerCacheConfigStatusBase(const LU_CACHE_SENSE& initial, std::uint32_t high, std::uint16_t low)
        : SenseControllerCommand(initial), m_parameterLow(low), m_parameterHigh(high) {}

    void finish() override {}
    bool send(BMICDevice& device, BmicRequest& request) override {
        m_parameter = ControllerCommandSteps::cacheParameter(m_parameterHigh, m_parameterLow);
        request.unit = static_cast<std::uint16_t>(request.unit | ControllerCommandSteps::CACHE_UNIT_LOW_BYTE);
        return SenseControllerCommand::send(device, request);
    }
};

// The reply is an LU_CACHE_RAM_INFO record.
class SenseControllerCacheRamInfo : public SenseControllerCacheConfigStatusBase {
public:
    static constexpr std::uint32_t SUB_OPERATION = 3;
    explicit SenseControllerCacheRamInfo(const LU_CACHE_SENSE& initial = LU_CACHE_SENSE{})
        : SenseControllerCacheConfigStatusBase(initial, SUB_OPERATION, 0) {}
};

// The reply is the LU_CACHE_STATS record of one caching logical unit.
class SenseControllerCacheConfigStatistics : public SenseControllerCacheConfigStatusBase {
public:
    static constexpr std::uint32_t SUB_OPERATION = 1;
    SenseControllerCacheConfigStatistics(const LU_CACHE_SENSE& initial, std::uint16_t index)
        : SenseControllerCacheConfigStatusBase(initial, SUB_OPERATION, index) {}
};

class SetSSDCacheConfigBase : public SetControllerCommand<SetSSDCacheLUNTrait> {
public:
    std::uint32_t m_parameterHigh;
    std::uint16_t m_parameterLow;

protected:
    SetSSDCacheConfigBase(const LU_CACHE_CREATE& initial, std::uint32_t high, std::uint16_t low)
        : SetControllerCommand(initial), m_parameterHigh(high), m_parameterLow(low) {}

    void prepare() override {}
    bool send(BMICDevice& device, BmicRequest& request) override {
        m_parameter = ControllerCommandSteps::cacheParameter(m_parameterHigh, m_parameterLow);
        request.unit = static_cast<std::uint16_t>(request.unit | ControllerCommandSteps::CACHE_UNIT_LOW_BYTE);
        return SetControllerCommand::send(device, request);
    }
};

class SetSSDCacheConfigCreate : public SetSSDCacheConfigBase {
public:
    static constexpr std::uint32_t SUB_OPERATION = 1;
    SetSSDCacheConfigCreate(const LU_CACHE_CREATE& initial, std::uint16_t index)
        : SetSSDCacheConfigBase(initial, SUB_OPERATION, index) {}
};

class SetSSDCacheChangeParameters : public SetSSDCacheConfigBase {
public:
    static constexpr std::uint32_t SUB_OPERATION = 5;
    SetSSDCacheChangeParameters(const LU_CACHE_CREATE& initial, std::uint16_t index)
        : SetSSDCacheConfigBase(initial, SUB_OPERATION, index) {}
};

// `number` is, for the primary of a caching association, the number of its
// cache logical unit, and for a cache logical unit its own number; the
// caller knows which.
class SetSSDCacheDestroy : public SetSSDCacheConfigBase {
public:
    static constexpr std::uint32_t SUB_OPERATION_FLAGGED = 2;
    static constexpr std::uint32_t SUB_OPERATION = 3;
    SetSSDCacheDestroy(const LU_CACHE_CREATE& initial, std::uint16_t number, bool flag)
        : SetSSDCacheConfigBase(initial, flag ? SUB_OPERATION_FLAGGED : SUB_OPERATION, number) {}
};

// A command addressed to one logical drive: its number is the whole unit
// field. Abstract: only the variants below are built.
template <typename Trait>
class LogicalDriveCommand : public BmicCommand {
public:
    using Payload = typename Trait::Payload;

    ~LogicalDriveCommand() override = 0;

    std::uint32_t m_parameter;  // the block address of block reads and writes, else 0
    std::uint16_t m_logicalDrive;
    std::uint32_t m_extra;
    Common::copy_ptr<Payload> m_payload;
    std::uint32_t m_direction;

    Payload* payload() const { return m_payload.get(); }

protected:
    LogicalDriveCommand(const Payload& initial, std::uint16_t logicalDrive, std::uint32_t parameter,
                        std::uint32_t extra, std::uint32_t direction)
        : m_parameter(parameter), m_logicalDrive(logicalDrive), m_extra(extra),
          m_payload(ControllerCommandSteps::copyOf(initial)), m_direction(direction) {}
    LogicalDriveCommand(const Common::copy_ptr<Payload>& initial, std::uint16_t logicalDrive, std::uint32_t parameter,
                        std::uint32_t extra, std::uint32_t direction)
        : m_parameter(parameter), m_logicalDrive(logicalDrive), m_extra(extra), m_payload(initial),
          m_direction(direction) {}

    bool send(BMICDevice& device, BmicRequest& request) override {
        request.opcode = Trait::OPCODE;
        request.unit = m_logicalDrive;
        request.parameter = m_parameter;
        request.direction = static_cast<std::int32_t>(m_direction);
        request.extraWord = m_extra;
        return ControllerCommandSteps::sendPayload<Trait>(device, request, m_payload, m_direction,
                                                          ControllerCommandSteps::hasExtendedLimits(device),
                                                          ControllerCommandSteps::Probe::ALWAYS_SEND_AGAIN);
    }
};

template <typename Trait>
LogicalDriveCommand<Trait>::~LogicalDriveCommand() = default;

template <typename Trait>
class SenseLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    explicit SenseLogicalDriveCommand(std::uint16_t logicalDrive, std::uint32_t parameter = 0,
                                      std::uint32_t extra = 0, const Payload& initial = Payload{})
        : LogicalDriveCommand<Trait>(initial, logicalDrive, parameter, extra, BmicDirection::DATA_IN) {}

protected:
    void finish() override { Trait::convert(this->m_payload.get(), false); }
};

template <typename Trait>
class SetLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    SetLogicalDriveCommand(const Payload& initial, std::uint16_t logicalDrive, std::uint32_t parameter = 0,
                           std::uint32_t extra = 0)
        : LogicalDriveCommand<Trait>(initial, logicalDrive, parameter, extra, BmicDirection::DATA_OUT) {}
    SetLogicalDriveCommand(const Common::copy_ptr<Payload>& initial, std::uint16_t logicalDrive,
                           std::uint32_t parameter = 0, std::uint32_t extra = 0)
        : LogicalDriveCommand<Trait>(initial, logicalDrive, parameter, extra, BmicDirection::DATA_OUT) {}

protected:
    void prepare() override { Trait::convert(this->m_payload.get(), true); }
};

template <typename Trait>
class NoTransferLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    using Payload = typename Trait::Payload;
    explicit NoTransferLogicalDriveCommand(std::uint16_t logicalDrive, std::uint32_t parameter = 0,
                                           std::uint32_t extra = 0)
        : LogicalDriveCommand<Trait>(Payload{}, logicalDrive, parameter, extra, BmicDirection::NO_DATA) {}
};
