// Commands to enclosure processors (SEPs), SAS expanders and switches, and to
// the chassis of storage enclosures: configuration and version reads, the
// SEP's configuration mode and zoning, the switch configuration block, and
// the chassis serial number.
#ifndef ARRAYCONFIG_COMMANDS_ENCLOSURE_COMMANDS_H
#define ARRAYCONFIG_COMMANDS_ENCLOSURE_COMMANDS_H

#include <cstdint>

#include "commands/scsi_command.h"
#include "common/string.h"

// The waits for a device to become ready again after a write; tests replace
// the pause to run without waiting.
namespace EnclosureWait {
using Pause = void (*)(int milliseconds);
void setPause(Pause pause);
}  // namespace EnclosureWait

class ReadEnclosureConfigurationDiagnosticPage : public ScsiCommand {
public:
    static constexpr std::uint32_t BUFFER_LENGTH = 1036;
    static constexpr std::uint32_t TRANSFER_LENGTH = 1032;
    explicit ReadEnclosureConfigurationDiagnosticPage(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    Common::string productRevision() const;

private:
    std::uint8_t* m_buffer;
};

class ReadEnclosureSubcomponentVersions : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 164;
    static constexpr int COMPONENT_TYPES = 7;
    explicit ReadEnclosureSubcomponentVersions(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    bool parseVersions();

    Common::string versions[COMPONENT_TYPES];

private:
    std::uint8_t* m_buffer;
};

class ReadEnclosureSubcomponentVersions2 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 1032;
    static constexpr int POSITIONS = 22;
    explicit ReadEnclosureSubcomponentVersions2(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    // The argument is the buffer a ReadEnclosureConfigurationDiagnosticPage
    // filled. False when either page's offsets lead outside its buffer.
    bool parseVersions(const std::uint8_t* configurationPage);

    Common::string versions[POSITIONS];

private:
    std::uint8_t* m_buffer;
};

class ReadExpanderAsicRevision : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 24;
    explicit ReadExpanderAsicRevision(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class ReadSEPConfigurationMode : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 4;
    explicit ReadSEPConfigurationMode(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class WriteSEPConfigurationMode : public ScsiCommand {
public:
    explicit WriteSEPConfigurationMode(const unsigned char& mode) : m_mode(mode) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned char m_mode;
};

class ReadSEPZoning : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 2;
    explicit ReadSEPZoning(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class WriteSEPZoning : public ScsiCommand {
public:
    explicit WriteSEPZoning(const bool& enable) : m_enable(enable) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    bool m_enable;
};

class ReadSwitchConfiguration : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 352;
    explicit ReadSwitchConfiguration(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class WriteSwitchConfiguration : public ScsiCommand {
public:
    explicit WriteSwitchConfiguration(const std::uint8_t* configuration);
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t m_configuration[ReadSwitchConfiguration::LENGTH];
};

class ReadChassisSerialNumber : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 32;
    explicit ReadChassisSerialNumber(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class WriteChassisSerialNumber : public ScsiCommand {
public:
    explicit WriteChassisSerialNumber(const std::uint8_t* serial);
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t m_serial[ReadChassisSerialNumber::LENGTH];
};

// One byte of the enclosure's 256-byte revision table: the byte three places
// after the first 73. False when the table holds no such byte.
class ReadAutoRevNumber : public ScsiCommand {
public:
    explicit ReadAutoRevNumber(unsigned char* output) : m_output(output) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned char* m_output;
};

#endif
