// A digit file opened for reading by its extension: the text reader for
// ".txt", the compressed reader for ".kxd". Apart from both readers, whose
// headers it includes: the compressed reader is one kind of digit reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kalvex/digits/digit_readers.h"

namespace DigitIO {

std::unique_ptr<DigitReader> open_reader(const std::wstring& path, bool raw, std::uint64_t buffer_bytes);

}  // namespace DigitIO
