// The send fuse: while a hold lives, no request that carries data to a
// controller (a BMIC or SCSI data-out request, a ROM variable write) leaves
// the program; reads, and the rescans a reading asks for, still go. A check that must change nothing (the steps
// of a script judged before a clear) holds it, so that a step that forgot its
// dry form is refused before the driver library sees the request, and the
// check learns of it, instead of writing to the controller.
#ifndef ARRAYCONFIG_COMMANDS_SEND_FUSE_H
#define ARRAYCONFIG_COMMANDS_SEND_FUSE_H

#include <cstddef>
#include <cstdint>

namespace SendFuse {

// The status a refused request gets in place of the library's: an internal
// error of the program, not an answer of the controller.
constexpr std::uint32_t STATUS_REFUSED_BY_FUSE = 0x8000F05E;

class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // The requests the fuse refused since this hold began.
    std::size_t refusals() const;

private:
    std::size_t m_refusedBefore;
};

// Whether a hold lives.
bool held();
// Called by the send layer before a request with data for the controller goes
// out: true, and the refusal counted, while a hold lives.
bool refuses();
// The data-carrying transfer modes of the library's control call.
bool carriesData(std::uint32_t mode);

}  // namespace SendFuse

#endif
