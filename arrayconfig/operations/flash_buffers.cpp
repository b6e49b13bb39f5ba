#include "operations/flash_buffers.h"

#include <map>
#include <mutex>

namespace Operations {
namespace FlashBuffers {

namespace {

// Several enclosure-processor flash threads may look up one image at once.
std::mutex g_mutex;
std::map<std::uintptr_t, std::uint64_t> g_blocks;

}  // namespace

Registration::Registration(const void* data, std::uint64_t size) : m_data(data)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (data != nullptr)
        g_blocks[reinterpret_cast<std::uintptr_t>(data)] = size;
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
    const auto block = g_blocks.find(static_cast<std::uintptr_t>(address));
    if (address == 0 || block == g_blocks.end() || block->second < size)
        return nullptr;
    return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

}  // namespace FlashBuffers
}  // namespace Operations
