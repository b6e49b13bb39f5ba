// SCSI commands: short-lived objects an operation builds on the stack, fills
// with its arguments and runs once against a SCSIDevice. The base builds the
// request record, runs one delivery and keeps the outcome in its status part;
// each subclass builds its CDB, describes the transfer and, after a good
// delivery, converts or parses the returned data. Unlike BMIC commands the
// base never retries. Multi-byte CDB and reply fields are big-endian.
#ifndef ARRAYCONFIG_COMMANDS_SCSI_COMMAND_H
#define ARRAYCONFIG_COMMANDS_SCSI_COMMAND_H

#include <cstdint>
#include <vector>

#include "commands/device_access.h"
#include "commands/scsi_status.h"
#include "common/containers.h"
#include "common/string.h"

// Big-endian CDB and reply fields, through the byte reversals of the payload
// byte order.
namespace ScsiBytes {
unsigned short byteSwap16(unsigned short value);
void storeBigEndian16(std::uint8_t* at, std::uint16_t value);
void storeBigEndian24(std::uint8_t* at, std::uint32_t value);
void storeBigEndian32(std::uint8_t* at, std::uint32_t value);
void storeBigEndian64(std::uint8_t* at, std::uint64_t value);
std::uint16_t loadBigEndian16(const std::uint8_t* at);
std::uint32_t loadBigEndian32(const std::uint8_t* at);
std::uint64_t loadBigEndian64(const std::uint8_t* at);
// In place: the big-endian field at `at` becomes host order.
void toHost16(std::uint8_t* at);
void toHost32(std::uint8_t* at);
void toHost64(std::uint8_t* at);
}  // namespace ScsiBytes

class ScsiCommand : public SCSIStatus {
public:
    ScsiCommand() = default;
    ~ScsiCommand() override = default;

    void setBypassCacheStore(const bool& value) { m_bypassCacheStore = value; }
    void setBypassCacheLookup(const bool& value) { m_bypassCacheLookup = value; }
    void setMergeIntoCache(const bool& value) { m_mergeIntoCache = value; }
    void setTimeout(const unsigned int& value) { m_timeout = value; }

    // One delivery: the subclass's send decides only when the delivery is
    // clean; a CISS data underrun or overrun counts as success, and a
    // data-out transfer the driver ends in a buffer underrun as complete.
    bool execute(SCSIDevice& device);

    virtual bool send(SCSIDevice& device, ScsiRequest& request) = 0;

    // Fills the transfer fields, clears what an earlier pass of the same
    // send left in the request, and sends. True when delivered with SCSI
    // status 0.
    static bool transfer(SCSIDevice& device, ScsiRequest& request, const std::uint8_t* cdb, std::uint8_t cdbLength,
                         std::int32_t direction, void* data, std::uint32_t dataLength);
    static bool isGood(const ScsiRequest& request) { return request.lowLevelStatus == 0 && request.scsiStatus == 0; }

protected:
    // The command's own verdict on the data it received (a malformed reply,
    // a wrong page, no identifier found) stands even when the transfer ended
    // in a data underrun or overrun, which otherwise counts as success: a
    // controller reports every short reply as an underrun.
    void rejectReply() { m_replyRejected = true; }

private:
    bool m_bypassCacheStore = false;
    bool m_bypassCacheLookup = false;
    bool m_mergeIntoCache = false;
    unsigned int m_timeout = 0;
    bool m_replyRejected = false;
};

class TestUnitReady : public ScsiCommand {
public:
    bool send(SCSIDevice& device, ScsiRequest& request) override;
};

class ReportStandardInquiry : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 95;
    explicit ReportStandardInquiry(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

class SCSIIdentify : public ScsiCommand {
public:
    SCSIIdentify(std::uint8_t* buffer, const unsigned int& length) : m_buffer(buffer), m_length(length) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
    unsigned int m_length;
};

class SCSIReadVPDPage : public ScsiCommand {
public:
    SCSIReadVPDPage(std::uint8_t* buffer, const unsigned int& length, std::uint8_t page)
        : m_buffer(buffer), m_length(length), m_page(page) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
    unsigned int m_length;
    std::uint8_t m_page;
};

class VPDPage80 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 255;
    explicit VPDPage80(std::uint8_t* buffer) : m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
};

struct IdentificationDescriptor {
    std::uint8_t codeSet = 0;
    std::uint8_t identifierType = 0;
    std::uint8_t association = 0;
    std::uint8_t identifierLength = 0;
    Common::string identifier;
};

// The device identification page, read into its own buffer. A page whose
// length or descriptors run past the bytes received is rejected whole.
class VPDPage83 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 157;
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    Common::list<IdentificationDescriptor>::const_iterator begin() const { return m_descriptors.begin(); }
    Common::list<IdentificationDescriptor>::const_iterator end() const { return m_descriptors.end(); }

private:
    Common::list<IdentificationDescriptor> m_descriptors;
};

// The volume's 16-byte NAA IEEE Registered Extended identifier (output bytes
// 0-15) and its 4-byte vendor identifier (16-19), from page 83.
class VolumeIdentification : public ScsiCommand {
public:
    static constexpr std::uint32_t OUTPUT_LENGTH = 20;
    explicit VolumeIdentification(std::uint8_t* output) : m_output(output) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_output;
};

class SCSIReadCapacity10 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 8;
    SCSIReadCapacity10(const unsigned int& logicalBlockAddress, std::uint8_t* buffer)
        : m_address(logicalBlockAddress), m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned int m_address;
    std::uint8_t* m_buffer;
};

class SCSIReadCapacity16 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 32;
    SCSIReadCapacity16(const unsigned long long& logicalBlockAddress, std::uint8_t* buffer)
        : m_address(logicalBlockAddress), m_buffer(buffer) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned long long m_address;
    std::uint8_t* m_buffer;
};

class SCSIRead10 : public ScsiCommand {
public:
    SCSIRead10(const unsigned int& logicalBlockAddress, std::uint8_t* buffer, std::uint32_t byteCount)
        : m_address(logicalBlockAddress), m_buffer(buffer), m_byteCount(byteCount) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned int m_address;
    std::uint8_t* m_buffer;
    std::uint32_t m_byteCount;
};

class SCSIRead16 : public ScsiCommand {
public:
    SCSIRead16(const unsigned long long& logicalBlockAddress, std::uint8_t* buffer, std::uint32_t byteCount)
        : m_address(logicalBlockAddress), m_buffer(buffer), m_byteCount(byteCount) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned long long m_address;
    std::uint8_t* m_buffer;
    std::uint32_t m_byteCount;
};

class SCSIModeSense : public ScsiCommand {
public:
    SCSIModeSense(std::uint8_t* buffer, const unsigned int& length, std::uint8_t page, std::uint8_t subpage)
        : m_buffer(buffer), m_length(length), m_page(page), m_subpage(subpage) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
    unsigned int m_length;
    std::uint8_t m_page;
    std::uint8_t m_subpage;
};

// All mode pages, parsed into a map from page code to the page's bytes.
class ModeSense10 : public ScsiCommand {
public:
    static constexpr std::uint32_t LENGTH = 0xFC00;
    using Pages = Common::map<unsigned char, Common::string>;
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    Pages::const_iterator begin() const { return m_pages.begin(); }
    Pages::const_iterator end() const { return m_pages.end(); }
    const Common::string& header() const { return m_header; }

private:
    Common::string m_header;
    Pages m_pages;
};

class ModeSelect6 : public ScsiCommand {
public:
    ModeSelect6(std::uint8_t* buffer, const unsigned char& length) : m_buffer(buffer), m_length(length) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
    unsigned char m_length;
};

class SCSIModeSelect : public ScsiCommand {
public:
    SCSIModeSelect(std::uint8_t* buffer, const unsigned int& length, bool pageFormat, bool savePages)
        : m_buffer(buffer), m_length(length), m_pageFormat(pageFormat), m_savePages(savePages) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
    unsigned int m_length;
    bool m_pageFormat;
    bool m_savePages;
};

class SCSILogSelect : public ScsiCommand {
public:
    SCSILogSelect(std::uint8_t* buffer, const unsigned int& length, std::uint8_t pageCode, std::uint8_t subpageCode,
                  bool parameterCodeReset, bool saveParameters, std::uint8_t pageControl)
        : m_buffer(buffer), m_length(length), m_pageCode(pageCode), m_subpageCode(subpageCode),
          m_parameterCodeReset(parameterCodeReset), m_saveParameters(saveParameters), m_pageControl(pageControl) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_buffer;
    unsigned int m_length;
    std::uint8_t m_pageCode;
    std::uint8_t m_subpageCode;
    bool m_parameterCodeReset;
    bool m_saveParameters;
    std::uint8_t m_pageControl;
};

#endif
