#include "common/string.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Common {

namespace {

// One shared empty buffer for every default string: default strings are made
// by the thousand (map keys, list sentinels, attribute defaults) and none of
// them is ever written in place.
const std::shared_ptr<const std::string>& emptyText()
{
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}

// Character classes take an int that must be representable as unsigned char;
// bytes above 0x7F are negative chars.
char foldCase(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool sameBytes(const char* a, const char* b, size_t n, bool fold)
{
    if (!fold)
        return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

size_t findBytes(const std::string& text, const char* s, size_t pos, size_t n, bool fold)
{
    size_t length = text.size();
    if (n > length || pos > length - n)
        return string::npos;
    for (size_t start = pos; start <= length - n; ++start)
        if (sameBytes(text.data() + start, s, n, fold))
            return start;
    return string::npos;
}

size_t rfindBytes(const std::string& text, const char* s, size_t pos, size_t n, bool fold)
{
    size_t length = text.size();
    if (n > length)
        return string::npos;
    size_t last = length == 0 ? 0 : length - 1;
    size_t start = std::min(pos, last);
    if (start + n > length)
        start = length - n;
    for (;; --start) {
        if (sameBytes(text.data() + start, s, n, fold))
            return start;
        if (start == 0)
            return string::npos;
    }
}

// Folded lexicographic comparison; a text that ends first is the smaller.
bool foldedLess(const char* a, size_t aLength, const char* b, size_t bLength)
{
    size_t common = std::min(aLength, bLength);
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(foldCase(a[i]));
        unsigned char y = static_cast<unsigned char>(foldCase(b[i]));
        if (x != y)
            return x < y;
    }
    return aLength < bLength;
}

bool foldedEqual(const char* a, size_t aLength, const char* b, size_t bLength)
{
    return aLength == bLength && sameBytes(a, b, aLength, true);
}

std::string copyText(const char* s, size_t n)
{
    if (s == nullptr)
        return std::string();
    return n == string::npos ? std::string(s) : std::string(s, n);
}

}  // namespace

string::string() : m_text(emptyText()) {}

string::string(const char* s, size_t n) : m_text(emptyText()) { assign(s, n); }

string::string(const char* s, size_t pos, size_t n) : m_text(emptyText())
{
    if (s != nullptr)
        assign(s + pos, n);
}

string::string(const string& s, size_t pos, size_t n) : m_text(emptyText())
{
    size_t length = s.length();
    if (pos >= length)
        return;
    const char* start = s.c_str() + pos;
    size_t available = length - pos;
    if (n == npos)
        n = std::strlen(start);
    assign(start, std::min(n, available));
}

string::string(char c) : m_text(std::make_shared<const std::string>(1, c)) {}

string& string::operator=(const string& other)
{
    // shared_ptr assignment takes the other share before dropping its own, so
    // assigning a string to itself or to a sharer keeps the buffer alive.
    m_text = other.m_text;
    return *this;
}

void string::adopt(std::string&& text)
{
    // The old buffer goes only after the new one is complete, so a source
    // pointing into it (s.assign(s.c_str() + 1, n)) is read before it is freed.
    m_text = text.empty() ? emptyText() : std::make_shared<const std::string>(std::move(text));
}

string& string::assign(const char* s, size_t n)
{
    adopt(copyText(s, n));
    return *this;
}

string& string::operator=(const char* s) { return assign(s, npos); }

string& string::operator=(char c)
{
    char text[2] = {c, '\0'};
    return assign(text, npos);
}

void string::clear() { m_text = emptyText(); }

string& string::operator+=(const string& t)
{
    std::string joined;
    joined.reserve(length() + t.length());
    joined.append(*m_text).append(*t.m_text);
    adopt(std::move(joined));
    return *this;
}

string& string::operator+=(const char* s) { return *this += string(s); }

bool string::operator==(const string& t) const
{
    return m_text == t.m_text || *m_text == *t.m_text;
}

bool string::operator==(const char* s) const
{
    if (s == nullptr)
        return false;
    size_t length = m_text->size();
    return std::strlen(s) == length && std::memcmp(m_text->data(), s, length) == 0;
}

bool string::operator<(const string& t) const { return std::strcmp(c_str(), t.c_str()) < 0; }

bool string::operator<(const char* s) const { return std::strcmp(c_str(), s ? s : "") < 0; }

size_t string::find(const char* s, size_t pos, size_t n) const { return findBytes(*m_text, s, pos, n, false); }
size_t string::find(char c, size_t pos) const { return find(&c, pos, 1); }
size_t string::find(const char* s, size_t pos) const { return find(s, pos, std::strlen(s)); }
size_t string::find(const string& t, size_t pos) const { return find(t.c_str(), pos, t.length()); }

size_t string::rfind(const char* s, size_t pos, size_t n) const { return rfindBytes(*m_text, s, pos, n, false); }
size_t string::rfind(char c, size_t pos) const { return rfind(&c, pos, 1); }
size_t string::rfind(const char* s, size_t pos) const { return rfind(s, pos, std::strlen(s)); }
size_t string::rfind(const string& t, size_t pos) const { return rfind(t.c_str(), pos, t.length()); }

string& string::replace(size_t pos, size_t n, const string& r)
{
    size_t length = m_text->size();
    pos = std::min(pos, length);
    n = std::min(n, length - pos);
    std::string replaced;
    replaced.reserve(length - n + r.length());
    replaced.append(*m_text, 0, pos).append(*r.m_text).append(*m_text, pos + n, std::string::npos);
    adopt(std::move(replaced));
    return *this;
}

string& string::replace(size_t pos, size_t n, const char* s) { return replace(pos, n, string(s)); }

string operator+(const string& left, const char* right)
{
    string result(left);
    return result += right;
}

string operator+(const char* left, const string& right)
{
    string result(left);
    return result += right;
}

string operator+(const string& left, const string& right)
{
    string result(left);
    return result += right;
}

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

string trimLeft(const string& s)
{
    const char* text = s.c_str();
    while (*text != '\0' && isWhitespace(*text))
        ++text;
    return string(text);
}

string trimRight(const string& s)
{
    size_t end = s.length();
    while (end > 0 && isWhitespace(s[end - 1]))
        --end;
    return string(s.c_str(), end);
}

string trim(const string& s) { return trimRight(trimLeft(s)); }

string toUpper(const string& s)
{
    std::string upper(s.c_str(), s.length());
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return string(upper.data(), upper.size());
}

// ---- istring ----

istring::istring(const string& s) : m_text(s.c_str()) {}

istring& istring::operator=(const string& s)
{
    m_text = string(s.c_str());
    return *this;
}

istring& istring::operator=(const char* s)
{
    m_text = s;
    return *this;
}

istring& istring::operator=(char c)
{
    m_text = c;
    return *this;
}

istring& istring::operator+=(const istring& t)
{
    m_text += t.m_text;
    return *this;
}

istring& istring::operator+=(const string& t)
{
    m_text += t;
    return *this;
}

istring& istring::operator+=(const char* s)
{
    m_text += s;
    return *this;
}

bool istring::operator==(const istring& t) const { return *this == t.m_text; }

bool istring::operator==(const string& t) const
{
    return foldedEqual(c_str(), length(), t.c_str(), t.length());
}

bool istring::operator==(const char* s) const
{
    return s != nullptr && foldedEqual(c_str(), length(), s, std::strlen(s));
}

bool istring::operator<(const istring& t) const { return *this < t.m_text; }

bool istring::operator<(const string& t) const { return foldedLess(c_str(), length(), t.c_str(), t.length()); }

bool istring::operator<(const char* s) const
{
    const char* other = s ? s : "";
    return foldedLess(c_str(), length(), other, std::strlen(other));
}

size_t istring::find(const char* s, size_t pos, size_t n) const { return findBytes(*m_text.m_text, s, pos, n, true); }
size_t istring::find(char c, size_t pos) const { return find(&c, pos, 1); }
size_t istring::find(const char* s, size_t pos) const { return m_text.find(s, pos); }
size_t istring::find(const istring& t, size_t pos) const { return find(t.c_str(), pos, t.length()); }
size_t istring::find(const string& t, size_t pos) const { return find(t.c_str(), pos, t.length()); }

size_t istring::rfind(const char* s, size_t pos, size_t n) const { return rfindBytes(*m_text.m_text, s, pos, n, true); }
size_t istring::rfind(char c, size_t pos) const { return rfind(&c, pos, 1); }
size_t istring::rfind(const char* s, size_t pos) const { return rfind(s, pos, std::strlen(s)); }
size_t istring::rfind(const istring& t, size_t pos) const { return rfind(t.c_str(), pos, t.length()); }
size_t istring::rfind(const string& t, size_t pos) const { return rfind(t.c_str(), pos, t.length()); }

istring istring::substr(size_t pos, size_t n) const
{
    string part(m_text, pos, n);
    istring result;
    result.m_text = part;
    return result;
}

istring& istring::replace(size_t pos, size_t n, const istring& r)
{
    m_text.replace(pos, n, r.m_text);
    return *this;
}

istring& istring::replace(size_t pos, size_t n, const string& r)
{
    m_text.replace(pos, n, r);
    return *this;
}

istring& istring::replace(size_t pos, size_t n, const char* s)
{
    m_text.replace(pos, n, s);
    return *this;
}

istring operator+(const istring& left, const istring& right)
{
    istring result(left);
    return result += right;
}

istring operator+(const istring& left, const string& right)
{
    istring result(left);
    return result += right;
}

istring operator+(const string& left, const istring& right)
{
    istring result;
    result += left;
    return result += right;
}

istring operator+(const istring& left, const char* right)
{
    istring result(left);
    return result += right;
}

istring operator+(const char* left, const istring& right)
{
    istring result(left);
    return result += right;
}

}  // namespace Common
