// The send fuse: while a hold lives, no request that changes a controller
// leaves the program. A check that must change nothing (the steps of a script
// judged before a clear) holds it, so that a step that forgot its dry form is
// refused before the driver library sees the request, and the check learns
// of it, instead of changing the controller.
//
// What a request does decides, not only which way its data flows: a request
// without data can pause the controller's background work, reset it, switch
// its ROM or commit its firmware, a request that brings data in can take or
// give back the controller's configuration lock (lock management answers
// with the outcome), and a library call outside the control call can tell
// the controller that a logical drive is being retired. So the fuse lets
// through only what it knows to leave the controller as it was: reads but
// lock management, the test of a unit's readiness, and the rescans a reading
// asks for (the driver's rescan request and the controller's own scan, which
// find the devices again and change none). Everything else is refused while
// a hold lives, also a request added later that no one thought of here.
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
// Whether a request of the library's control call (its control code,
// transfer mode and request record of the given length) may change the
// controller: false only for the requests that the fuse knows to read.
bool changesController(std::uint32_t code, std::uint32_t mode, const void* request, std::uint32_t length);
// Whether an object-information write of the class may change the
// controller: false only for the driver's rescan request.
bool objectInfoChangesController(std::uint32_t infoClass);

// Called by the send layer before a request goes out: true, and the refusal
// counted, when the request may change the controller while a hold lives.
bool refusesControl(std::uint32_t code, std::uint32_t mode, const void* request, std::uint32_t length);
bool refusesObjectInfo(std::uint32_t infoClass);

}  // namespace SendFuse

#endif
