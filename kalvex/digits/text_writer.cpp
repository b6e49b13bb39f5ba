#include "kalvex/digits/text_writer.h"

#include <exception>

#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr std::int32_t code_bad_argument = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t code_unsupported_radix = static_cast<std::int32_t>(0x80001003u);

}  // namespace

namespace DigitIO {

TextWriter::TextWriter(const std::wstring& path, const std::string& first_digits, bool convert, int radix,
                       kxr_HeldDigitFiles* held)
    : m_held(held) {
    // Arguments are checked before the file is created, so a refused writer
    // leaves no empty file behind.
    std::string::size_type point = std::string::npos;
    if (!first_digits.empty()) {
        point = first_digits.find('.');
        if (point == std::string::npos) throw km_exception(code_bad_argument, "No decimal place was found.");
    }
    if (convert) {
        if (radix == 10) {
            m_convert = kmh_CVN_raw_to_str_dec;
        } else if (radix == 16) {
            m_convert = kmh_CVN_raw_to_str_hex;
        } else {
            throw km_exception(code_unsupported_radix, "Unsupported Radix");
        }
    }
    m_file.create(path);
    if (point != std::string::npos) m_file.write(first_digits.data(), point + 1);
}

TextWriter::~TextWriter() noexcept(false) {
    // Given up while another failure unwinds: the digits are incomplete, and
    // the unfinished file goes with the writer.
    if (std::uncaught_exceptions() != 0) return;
    finish();
}

void TextWriter::finish() {
    if (m_fill != 0) flush();
    m_file.finish(m_held);
}

void TextWriter::write(char* digits, std::uint64_t count) {
    if (m_fill != 0 && digits != m_buffer) flush();
    if (m_convert != nullptr) m_convert(digits, count);
    m_file.write(digits, count);
}

}  // namespace DigitIO
