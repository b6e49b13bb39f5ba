#include "commands/send_fuse.h"

#include "commands/vexmar_requests.h"

namespace SendFuse {

namespace {

// The layer runs on one thread (see command_cache.h).
int g_holds = 0;
std::size_t g_refused = 0;

}  // namespace

Hold::Hold() : m_refusedBefore(g_refused)
{
    ++g_holds;
}

Hold::~Hold()
{
    --g_holds;
}

std::size_t Hold::refusals() const
{
    return g_refused - m_refusedBefore;
}

bool held()
{
    return g_holds > 0;
}

bool refuses()
{
    if (!held())
        return false;
    ++g_refused;
    return true;
}

bool carriesData(std::uint32_t mode)
{
    return mode == VexmarControl::MODE_WRITE || mode == VexmarControl::MODE_EXTENDED_WRITE;
}

}  // namespace SendFuse
