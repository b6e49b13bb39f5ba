/*
 * Picks the reader class from the text after the path's last dot, matching lowercase spellings
 * only; an unknown extension or a path with no dot throws instead of returning null.
 */
#include "kalvex/digits/reader_opening.h"

#include "kalvex/digits/compressed_reader.h"
#include "kalvex/runtime/base/exceptions.h"

namespace DigitIO {

std::unique_ptr<DigitReader> open_reader(const std::wstring& path, bool raw, std::uint64_t buffer_bytes) {
    const std::wstring::size_type dot = path.rfind(L'.');
    if (dot == std::wstring::npos) throw km_exception(0, "No Extension found.", {}, path);
    const std::wstring extension = path.substr(dot);
    if (extension == L".txt") return std::make_unique<TextReader>(path, raw, 0);
    // Only the compressed reader receives buffer_bytes.
    if (extension == L".kxd") return std::make_unique<KXDReader>(path, raw, buffer_bytes);
    throw km_exception(0, "Unrecognized Extension", {}, path);
}

}  // namespace DigitIO
