// Attribute values made of several parts in one text, and the small text conversions of
// controller data: hexadecimal texts, revision fields, IPv4 and hardware addresses.
#ifndef ARRAYCONFIG_COMMON_COMPOUND_VALUES_H
#define ARRAYCONFIG_COMMON_COMPOUND_VALUES_H

#include <cstddef>
#include <cstdint>

#include "common/containers.h"
#include "common/string.h"

// Separates the parts of a compound attribute value inside its one text.
extern const char COMPOUND_ATTRIBUTE_VALUE_DELIMITER[];

namespace Common {

class CompoundAttributeValue {
public:
    typedef Common::list<Common::string> Parts;
    typedef Parts::iterator iterator;

    explicit CompoundAttributeValue(bool allowDuplicates);
    CompoundAttributeValue(const Common::string& text, bool allowDuplicates);

    void parse(const Common::string& text);
    void add(const Common::string& part);
    void addAll(const CompoundAttributeValue& other);
    void addAll(const Common::string& text);
    void removeAll(const CompoundAttributeValue& other);
    void removeAll(const Common::string& text);
    bool contains(const Common::string& part) const;
    // Same number of parts and every part of this value present in the other; order is
    // not considered.
    bool equals(const CompoundAttributeValue& other) const;
    size_t size() const;
    iterator begin();
    iterator end();
    void clear();
    // An empty delimiter means COMPOUND_ATTRIBUTE_VALUE_DELIMITER.
    Common::string toString(const Common::string& delimiter = Common::string()) const;

private:
    Parts m_parts;
    int m_allowDuplicates;
};

// Value of two hexadecimal characters, modulo 256; nothing is validated.
unsigned char hexPairToByte(const Common::string& pair);
// Each pair of characters from the start becomes one byte; zero bytes are kept. An
// unpaired last digit becomes a byte of its own, as if a "0" stood before it.
Common::string hexStringToBytes(const Common::string& hex);
// Keeps the bytes "0" to "9" and "." of an 8-byte revision field, in order.
Common::string revisionBytesToText(const unsigned char revision[8]);
unsigned char roundToNearestFive(unsigned char value);
// A zero argument counts as 1. Returns 0, which is never a least common multiple, when
// the result does not fit in 32 bits.
uint32_t leastCommonMultiple(uint32_t a, uint32_t b);
// Reads "%d.%d.%d.%d" with each number 0 to 255; a number out of that range, however
// long, is a parse error. `address` is undefined when the result is false.
bool parseIPv4(unsigned char address[4], const Common::string& text);
Common::string formatIPv4(const unsigned char address[4]);
// The value's four bytes in memory order, least significant first.
Common::string formatIPv4Value(uint32_t value);
Common::string formatMACAddress(const unsigned char address[6]);

// Results of parseHex32.
const int HEX32_OK = 0;
const int HEX32_EMPTY = 1;
const int HEX32_TOO_LONG = 2;
const int HEX32_NOT_HEX = 4;
// At most 8 digits, so the value cannot overflow. On HEX32_NOT_HEX the value holds the
// digits after the last non-hexadecimal character.
int parseHex32(const Common::string& text, uint32_t& value);

// Index of the first entry equal to `text`, or the number of entries when none is.
size_t findTextIndex(const char* const* first, const char* const* last, const char* text);
Common::string zeroColonTriple();

}  // namespace Common

#endif
