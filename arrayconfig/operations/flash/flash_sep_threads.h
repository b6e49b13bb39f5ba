// The work of flashing one enclosure processor (SEP): the download in the
// product's mode and, for mode-EF products, the reset that activates it and
// the search for the processor once it is back.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_SEP_THREADS_H
#define ARRAYCONFIG_OPERATIONS_FLASH_SEP_THREADS_H

#include <cstdint>

#include "commands/scsi_command.h"
#include "common/pointers.h"
#include "common/string.h"
#include "common/synchronization.h"
#include "core/device.h"
#include "core/operation_return.h"
#include "schema/sep.h"

namespace Operations {

// The waits of the SEP flash (after a reset, before an expander's reset);
// tests replace them to run without waiting. Null restores the real sleep.
using SEPFlashSleep = void (*)(int milliseconds);
void setSEPFlashSleep(SEPFlashSleep sleep);
void sepFlashSleep(int milliseconds);

class SEPFlashThreadable : public Common::Synchronization::Threadable {
public:
    SEPFlashThreadable(const Common::shared_ptr<Core::Device>& device, const Common::string& productId,
                       const std::uint8_t* image, std::uint32_t imageSize, bool behindController);
    ~SEPFlashThreadable() override;

    void operator()() override {}
    virtual void resetDevice() {}
    virtual void rediscover() {}
    // Whether resetDevice and rediscover do anything: only mode-EF objects.
    virtual bool resets() const { return false; }

    const Common::string& productId() const { return m_productId; }
    Core::OperationReturn result;

protected:
    Schema::SEP* sep() const;
    void publishUniqueId();

    Common::shared_ptr<Core::Device> m_device;
    Common::string m_productId;
    const std::uint8_t* m_image;
    std::uint32_t m_imageSize;
    bool m_behindController;
};

class Mode7SEPFlashThreadable : public SEPFlashThreadable {
public:
    using SEPFlashThreadable::SEPFlashThreadable;
    void operator()() override;
};

class ModeESEPFlashThreadable : public SEPFlashThreadable {
public:
    using SEPFlashThreadable::SEPFlashThreadable;
    void operator()() override;
    std::uint32_t chunkSize = 0;
};

class ModeEFSEPFlashThreadable : public SEPFlashThreadable {
public:
    ModeEFSEPFlashThreadable(const Common::shared_ptr<Core::Device>& device, const Common::string& productId,
                             const std::uint8_t* image, std::uint32_t imageSize, bool behindController);
    void operator()() override;
    void resetDevice() override;
    void rediscover() override;
    bool resets() const override { return true; }

    // "port:box" of the primary path, else of the alternate one.
    Common::string locationLabel() const;

private:
    bool matches(const std::uint8_t* identify) const;

    Common::string m_wwid;
    float m_firmwareRevision = 0.0f;
    Common::string m_port;
    std::uint8_t m_box = 0;
};

// Sends one command to the SEP through its own pass-through; a failure is
// published into result. Nothing is sent once result has failed.
bool sendSEPCommand(ScsiCommand& command, Schema::SEP& sep, Core::OperationReturn& result);

}  // namespace Operations

#endif
