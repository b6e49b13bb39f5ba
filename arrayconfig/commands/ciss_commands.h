// The remaining SCSI commands: the controller's device scan and extended
// physical-LUN report, a vendor buffer read, ATA commands to SATA drives
// through ATA PASS-THROUGH (16), and the LOG SENSE reads of SSD wear data.
#ifndef ARRAYCONFIG_COMMANDS_CISS_COMMANDS_H
#define ARRAYCONFIG_COMMANDS_CISS_COMMANDS_H

#include <array>
#include <cstdint>
#include <vector>

#include "commands/scsi_command.h"
#include "common/containers.h"
#include "common/pointers.h"

class CISSScan : public ScsiCommand {
public:
    bool send(SCSIDevice& device, ScsiRequest& request) override;
};

// The controller's physical LUNs in the extended format, 24 bytes each, in
// the order returned. The list grows with each execute.
class ReportPhysicalLunsType2 : public ScsiCommand {
public:
    static constexpr std::uint32_t ENTRY_LENGTH = 24;
    // More entries than any controller reports; a longer list is not allocated.
    static constexpr std::uint32_t MAX_ENTRIES = 4096;
    using Entry = std::array<std::uint8_t, ENTRY_LENGTH>;
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    Common::list<Entry>::const_iterator begin() const { return m_entries.begin(); }
    Common::list<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    Common::list<Entry> m_entries;
};

// The vendor buffer (signature A5 A5 5A 5A), read until two reads agree on
// its size.
class ReadSOB : public ScsiCommand {
public:
    static constexpr std::uint32_t FIRST_READ = 1024;
    // A size the device chooses is never allocated beyond this.
    static constexpr std::uint32_t MAX_SIZE = 16u << 20;
    // Reads of a size that keeps changing end after this many.
    static constexpr int MAX_READS = 16;
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    const std::vector<std::uint8_t>& buffer() const { return m_buffer; }

private:
    bool read(SCSIDevice& device, ScsiRequest& request, std::uint32_t length);

    std::vector<std::uint8_t> m_buffer;
    std::uint32_t m_size = 0;
};

class SCSIATAPassThrough : public ScsiCommand {
public:
    SCSIATAPassThrough(std::uint8_t* buffer, const unsigned short& length) : m_buffer(buffer), m_length(length) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    // Completes the 16-byte ATA PASS-THROUGH CDB and sets the direction.
    virtual void buildCommand(std::uint8_t* cdb, ScsiRequest& request) = 0;

protected:
    std::uint8_t* m_buffer;
    unsigned short m_length;
};

class SCSIATAReadLogExt : public SCSIATAPassThrough {
public:
    SCSIATAReadLogExt(std::uint8_t logAddress, std::uint8_t pageCount, std::uint8_t* buffer, const unsigned short& length)
        : SCSIATAPassThrough(buffer, length), m_logAddress(logAddress), m_pageCount(pageCount) {}
    void buildCommand(std::uint8_t* cdb, ScsiRequest& request) override;

private:
    std::uint8_t m_logAddress;
    std::uint8_t m_pageCount;
};

class SCSIATAIdentifyDevice : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 512;
    SCSIATAIdentifyDevice();
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    const std::uint8_t* data() const { return m_data.get(); }

private:
    Common::copy_ptr<std::uint8_t> m_data{LENGTH, true, LENGTH};
};

class ReadWLLPage : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 260;
    explicit ReadWLLPage(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class ReadWLLSmartPageParam0 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 16;
    explicit ReadWLLSmartPageParam0(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class ReadWLLSmartPageParam4 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 12;
    explicit ReadWLLSmartPageParam4(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

// Sets one bit per supported log page code in a 32-byte bitmap.
class ReadSupportedLogPages : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 260;
    explicit ReadSupportedLogPages(std::uint8_t* bitmap) : m_bitmap(bitmap) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_bitmap;
};

#endif
