// Text digit files: the integer part, "." and one character per digit, with
// no header and no line end. The file is written under its unfinished name
// (unfinished_file.h) and named when the writer is destroyed normally.
#pragma once

#include <cstdint>
#include <string>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/unfinished_file.h"

namespace DigitIO {

class TextWriter : public DigitWriter {
public:
    // convert true: the caller passes raw digits of the radix (10 or 16), which
    // write() turns into characters in the caller's array. An empty
    // first_digits writes no integer part. With held, finish leaves the
    // naming to held's owner.
    TextWriter(const std::wstring& path, const std::string& first_digits, bool convert, int radix,
               kxr_HeldDigitFiles* held = nullptr);
    ~TextWriter() noexcept(false) override;

    void write(char* digits, std::uint64_t count) override;
    void finish() override;

private:
    UnfinishedFile m_file;
    kxr_HeldDigitFiles* m_held;
    kmh_CVN_to_str m_convert = nullptr;
};

}  // namespace DigitIO
