/*
 * Keeps a process-wide table of memory blocks keyed by start address, and turns an address and
 * length back into a pointer only when the table holds a matching block. Registration objects add
 * and withdraw the entries, while both find functions share one lookup. A single mutex covers
 * every access to the table.
 */
#include "core/operation_buffers.h"

#include <map>
#include <mutex>

namespace Core {
namespace OperationBuffers {

namespace {

// Several enclosure-processor flash threads may look up one image at once.
std::mutex g_mutex;
struct Block {
    std::uint64_t size;
    bool writable;
};
std::map<std::uintptr_t, Block> g_blocks;

// Runs with g_mutex already held and must not lock it again, as std::mutex is not recursive. Only
// a start address matches: with 4096 bytes registered at 0x1000, asking for 512 there succeeds,
// but asking at 0x1010 gives null.
const Block* lookUp(std::uint64_t address, std::uint64_t size)
{
    const auto block = g_blocks.find(static_cast<std::uintptr_t>(address));
    if (address == 0 || block == g_blocks.end() || block->second.size < size)
        return nullptr;
    return &block->second;
}

}  // namespace

Registration::Registration(const void* data, std::uint64_t size) : m_data(data)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null block adds no entry, and the destructor skips it likewise.
    if (data != nullptr)
        g_blocks[reinterpret_cast<std::uintptr_t>(data)] = Block{size, false};
}

Registration::Registration(void* data, std::uint64_t size, bool writable) : m_data(data)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (data != nullptr)
        g_blocks[reinterpret_cast<std::uintptr_t>(data)] = Block{size, writable};
}

Registration::~Registration()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (m_data != nullptr)
        g_blocks.erase(reinterpret_cast<std::uintptr_t>(m_data));
}

const std::uint8_t* find(std::uint64_t address, std::uint64_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (lookUp(address, size) == nullptr)
        return nullptr;
    return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

std::uint8_t* findWritable(std::uint64_t address, std::uint64_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Block* block = lookUp(address, size);
    if (block == nullptr || !block->writable)
        return nullptr;
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

}  // namespace OperationBuffers
}  // namespace Core
