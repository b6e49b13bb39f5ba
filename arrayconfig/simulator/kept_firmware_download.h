#pragma once
#include <cstddef>
#include <cstdint>

#include "completion.h"
#include "json_values.h"
#include "scsi_commands.h"

// The download of a firmware image to a device whose fixture entry holds a
// `firmware` member ({"board_id": n}) and whose firmware the state file
// keeps: WRITE BUFFER modes 05 (whole image), 07 (steps, saved), 0E (steps,
// deferred) and 0F (activate), each step checked the same way, the image
// checked like a controller's (magic, format, length, both CRCs, board) and
// its version made the entry's INQUIRY revision. The download in progress is
// kept in `firmware.pending` between runs.
namespace StandIn::KeptFirmwareDownload {

struct Rules {
    const char* magic;     // 8 characters
    std::size_t maxImage;  // a download past it is refused
    // Enclosure processors collect the steps of one download in the order
    // they come: a mode-07 step at offset 0 continues a download of its
    // mode, as chunked transfers name no offset; a mode-0E step at offset 0
    // starts it anew, as a transfer tried again after a failure does; a
    // whole-image step (05) is checked as it stands. Other devices place
    // each step at its offset, offset 0 starting a new download, and take
    // the image once its header and announced body are in.
    bool stepsInOrder;
};

struct Outcome {
    Completion completion;
    bool changed = false;  // the entry changed and must be kept
};

// One piece of a download placed at its offset (in bytes); `blocks` allows
// zero padding up to a whole 512-byte block after the announced body.
struct Piece {
    std::uint8_t mode;
    std::size_t offset;
    const std::uint8_t* data;
    std::size_t length;
    bool blocks = false;
};

// True for a WRITE BUFFER in one of the download modes.
bool isWriteBuffer(const ScsiCall& call);

// Adds a piece to the entry's download; an image refused, or a piece out of
// place, answers the flash error and drops the download.
Outcome place(Json& entry, const Rules& rules, const Piece& piece);

// A WRITE BUFFER download step (isWriteBuffer). Mode 0F adopts the deferred
// version; with nothing deferred it answers 5/24/00, changing nothing, unless
// `nothingDeferredIsGood`, when it answers good and the caller does what the
// device does then.
Outcome writeBuffer(Json& entry, const Rules& rules, const ScsiCall& call, bool nothingDeferredIsGood);

}  // namespace StandIn::KeptFirmwareDownload
