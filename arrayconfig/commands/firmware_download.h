// Firmware downloads: WRITE BUFFER to a SAS or SCSI drive, ATA DOWNLOAD
// MICROCODE to a SATA drive, and WRITE BUFFER to an enclosure processor in
// several transfer modes. One execute runs the whole transfer; its result is
// that of the last step sent. A transfer that sends nothing (no image, a
// chunk size of 0, an unknown mode) or stops after a failed step fails.
#ifndef ARRAYCONFIG_COMMANDS_FIRMWARE_DOWNLOAD_H
#define ARRAYCONFIG_COMMANDS_FIRMWARE_DOWNLOAD_H

#include <cstdint>

#include "commands/scsi_command.h"
#include "common/synchronization.h"

// Serialises the chunk steps of enclosure-processor flashes across threads:
// at most one such step is in flight in the process.
extern Common::Synchronization::ProcessMutex SEPFlashMutex;

class FlashPhysicalDriveFirmware : public ScsiCommand {
public:
    static constexpr int MODE_WHOLE = 0;
    static constexpr int MODE_CHUNKED = 1;
    FlashPhysicalDriveFirmware(const int& mode, const std::uint8_t* image, const unsigned int& length,
                               const unsigned int& chunkSize)
        : m_mode(mode), m_image(image), m_length(length), m_chunkSize(chunkSize) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    bool step(SCSIDevice& device, ScsiRequest& request, std::uint32_t offset, std::uint32_t length);

    int m_mode;
    const std::uint8_t* m_image;
    unsigned int m_length;
    unsigned int m_chunkSize;
};

// ATA microcode moves in 512-byte blocks: an image or chunk size that is not
// a whole number of blocks would lose its tail, so it is refused.
class SCSIATADownloadMicrocode : public ScsiCommand {
public:
    SCSIATADownloadMicrocode(const std::uint8_t* image, const unsigned int& length, const unsigned int& chunkSize)
        : m_image(image), m_length(length), m_chunkSize(chunkSize) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    bool step(SCSIDevice& device, ScsiRequest& request, std::uint32_t offset, std::uint32_t length);

    const std::uint8_t* m_image;
    unsigned int m_length;
    unsigned int m_chunkSize;
};

class FlashSEPFirmware : public ScsiCommand {
public:
    // Flash types: WRITE BUFFER mode and how the image is cut.
    static constexpr int TYPE_WHOLE = 0;               // mode 05, one step
    static constexpr int TYPE_CHUNKS = 1;              // mode 07, chunks at offset 0, locked
    static constexpr int TYPE_SRECORDS = 2;            // mode 07, S-record batches
    static constexpr int TYPE_SRECORDS_DEFERRED = 3;   // mode 0E, S-record batches
    static constexpr int TYPE_CHUNKS_DEFERRED = 4;     // mode 0E, chunks at their offsets, locked
    static constexpr int TYPE_ACTIVATE = 5;            // mode 0F, one step (callers give no data)

    FlashSEPFirmware(const int& flashType, const std::uint8_t* image, const unsigned int& length,
                     const unsigned int& chunkSize)
        : m_flashType(flashType), m_image(image), m_length(length), m_chunkSize(chunkSize) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;
    // The INFORMATION field of the sense data of the last failed step.
    unsigned int reportedOffset() const { return m_reportedOffset; }

    // Pauses of the transfer; tests replace them to run without waiting.
    using Pause = void (*)(int milliseconds);
    static void setPause(Pause pause);

private:
    bool step(SCSIDevice& device, ScsiRequest& request, std::uint32_t offset, std::uint32_t length);
    bool sendChunks(SCSIDevice& device, ScsiRequest& request);
    bool sendSRecords(SCSIDevice& device, ScsiRequest& request);

    int m_flashType;
    const std::uint8_t* m_image;
    unsigned int m_length;
    unsigned int m_chunkSize;
    unsigned int m_reportedOffset = 0;
};

#endif
