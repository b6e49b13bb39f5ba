// In-memory blocks handed to an operation, as the flash operations take their
// images and replies. A caller passes a block as its address and length in
// argument text; an operation must never read from an address merely because
// an argument names it, so the caller registers the block for the time of the
// call and the operation accepts only a block that was registered and holds
// the whole length. The device model keeps the registration so that a caller
// of any layer (the firmware step among them) reaches it without including an
// operation family.
#ifndef ARRAYCONFIG_CORE_OPERATION_BUFFERS_H
#define ARRAYCONFIG_CORE_OPERATION_BUFFERS_H

#include <cstdint>

namespace Core {
namespace OperationBuffers {

// The largest image any flash operation sends, and the most the script's
// firmware step reads into memory: one cap, so that no image the step reads is
// one the operations would refuse for its size. Controller, cache-module and
// enclosure images are a few megabytes; a bigger file is no image, and reading
// it whole would let a script name any file (a device, a huge log) and exhaust
// the memory of the run.
inline constexpr std::uint64_t MAX_IMAGE_BYTES = 64u * 1024u * 1024u;

// Registers [data, data + size) for its lifetime. Not copyable: the block is
// withdrawn exactly once, when the caller's call has returned. A block given
// as writable may also receive a reply; an image given read-only never does.
class Registration {
public:
    Registration(const void* data, std::uint64_t size);
    Registration(void* data, std::uint64_t size, bool writable);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    const void* m_data;
};

// The registered block that starts at address and holds at least size
// bytes; null for any other address, a longer size or address 0.
const std::uint8_t* find(std::uint64_t address, std::uint64_t size);

// The same for a block registered as writable; null for a read-only one.
std::uint8_t* findWritable(std::uint64_t address, std::uint64_t size);

}  // namespace OperationBuffers
}  // namespace Core

#endif
