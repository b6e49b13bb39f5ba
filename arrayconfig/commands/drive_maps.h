#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "commands/device_access.h"
#include "common/pointers.h"

// A set of drives as controller payloads describe it: a bitmap with one bit
// per physical-drive index or logical-drive number (bit n is bit n mod 8 of
// byte n / 8), or an array with one element per drive. Payload records hold a
// set in up to three forms: 32 drives, 128 drives, and an extended form that
// the record locates through an offset member, used above 128 physical or 32
// logical drives. The templates below bind a DriveMap to one set of one
// payload record and move it in and out of the record.
//
// The offset members come from the controller. A set is read or written only
// where it lies wholly inside the bytes the payload holds; one that does not
// fit is skipped (readFrom and writeTo answer false and change nothing).
class DriveMap {
public:
    // A set larger than any transfer could never be read from a payload; the
    // size a controller's limits ask for is capped here.
    static constexpr std::uint64_t MAX_SET_SIZE = 0x10000;

    // The empty set: no bytes at all.
    DriveMap();
    DriveMap(const DriveMap&) = default;
    DriveMap& operator=(const DriveMap&) = default;
    virtual ~DriveMap() = default;

    // False for a bit beyond the map.
    bool isSet(std::uint64_t n) const;
    // Does nothing for a bit beyond the map.
    void set(std::uint64_t n, bool value = true);
    // All bytes zero, the size kept.
    void clear();
    // Bits of a bitmap, elements of an array.
    virtual std::uint64_t entryCount() const;

    std::uint64_t byteSize() const { return m_size; }
    const unsigned char* bytes() const { return m_bits.get(); }
    unsigned char* bytes() { return m_bits.get(); }

    // Set arithmetic over the first min(sizes) bytes.
    DriveMap& operator|=(const DriveMap& other);
    DriveMap& operator&=(const DriveMap& other);
    // Removes the members of `other` (this &= ~other).
    DriveMap& remove(const DriveMap& other);
    std::uint64_t count() const;
    bool empty() const { return count() == 0; }

protected:
    // A zero-filled set of `size` bytes (capped), found in its record as given.
    DriveMap(std::uint64_t size, std::uint64_t offset, bool isScalar, std::uint8_t pointerWidth);
    void resize(std::uint64_t size);

    // Where the set starts in a record of `length` bytes; false when the
    // offset member or the set itself does not lie inside the record.
    bool locate(const unsigned char* record, std::size_t length, std::uint64_t& at) const;
    bool readBytes(const unsigned char* record, std::size_t length);
    bool writeBytesAt(unsigned char* record, std::size_t length, std::uint64_t at) const;
    // Zeroes `count` bytes at `at`, as far as they lie inside the record.
    static void zeroRange(unsigned char* record, std::size_t length, std::uint64_t at, std::uint64_t count);

    Common::copy_ptr<unsigned char> m_bits;
    std::uint64_t m_offset;
    std::uint64_t m_size;
    bool m_isScalar;
    std::uint8_t m_pointerWidth;
};

// A bitmap of physical-drive indexes: 16 bytes, or (max + 7) / 8 on a
// controller with more than 128.
class PhysicalDriveMap : public DriveMap {
public:
    explicit PhysicalDriveMap(const BMICDevice& device);
};

// A bitmap of logical-drive numbers: 4 bytes, or (max + 7) / 8 on a
// controller with more than 32.
class LogicalDriveMap : public DriveMap {
public:
    explicit LogicalDriveMap(const BMICDevice& device);
};

namespace DriveMapLayout {
constexpr std::uint16_t FIXED_PHYSICAL_DRIVES = 128;
constexpr std::uint16_t FIXED_LOGICAL_DRIVES = 32;
inline bool extendedPhysical(const BMICDevice& device) { return device.maxPhysicalDrives() > FIXED_PHYSICAL_DRIVES; }
inline bool extendedLogical(const BMICDevice& device) { return device.maxLogicalDrives() > FIXED_LOGICAL_DRIVES; }
inline std::uint64_t bitmapBytes(std::uint64_t drives) { return (drives + 7) / 8; }
}  // namespace DriveMapLayout

// A DriveMap bound to one set of payload record P. The layout (fixed or
// extended) is fixed by the controller's limits at construction.
template <typename PayloadPointer>
class DriveMapTemplateBase;

template <typename P>
class DriveMapTemplateBase<Common::copy_ptr<P>> : public DriveMap {
public:
    // Copies the set out of the record; false (and the map unchanged) when it
    // does not lie inside the payload.
    bool readFrom(const Common::copy_ptr<P>& payload) {
        return readBytes(reinterpret_cast<const unsigned char*>(payload.get()), payload.size());
    }

    // Clears the forms the layout does not carry, then stores the set; false
    // (and the record unchanged) when the set does not lie inside it.
    virtual bool writeTo(Common::copy_ptr<P>& payload) {
        auto* record = reinterpret_cast<unsigned char*>(payload.get());
        std::uint64_t at = 0;
        if (!locate(record, payload.size(), at)) return false;
        clearRanges(payload);
        if (!locate(record, payload.size(), at)) return false;
        return writeBytesAt(record, payload.size(), at);
    }

    // Zeroes in the record the forms that the current layout does not carry.
    virtual void clearRanges(Common::copy_ptr<P>& payload) = 0;

    bool isExtended() const { return m_extended; }

protected:
    DriveMapTemplateBase(bool extended, std::uint64_t size, std::uint64_t offset, bool isScalar,
                         std::uint8_t pointerWidth)
        : DriveMap(size, offset, isScalar, pointerWidth), m_extended(extended) {}

    // The bits of an existing set, over the bytes both hold.
    void copyBits(const DriveMap& source) {
        std::memcpy(bytes(), source.bytes(), std::min(byteSize(), source.byteSize()));
    }
    static unsigned char* recordOf(Common::copy_ptr<P>& payload) {
        return reinterpret_cast<unsigned char*>(payload.get());
    }

    bool m_extended;
};

// Bitmap of physical drives in three forms: a 32-drive form at O1 (only ever
// cleared), the L2-byte map at O2, and the extended map through the W-byte
// offset member at O3.
template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2,
          std::uint64_t O3, std::uint8_t W>
class PhysicalDriveDriveMapTemplate3;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2, std::uint64_t O3,
          std::uint8_t W>
class PhysicalDriveDriveMapTemplate3<Common::copy_ptr<P>, O1, L1, O2, L2, O3, W>
    : public DriveMapTemplateBase<Common::copy_ptr<P>> {
    using Base = DriveMapTemplateBase<Common::copy_ptr<P>>;

public:
    explicit PhysicalDriveDriveMapTemplate3(const BMICDevice& device)
        : Base(DriveMapLayout::extendedPhysical(device),
               DriveMapLayout::extendedPhysical(device) ? DriveMapLayout::bitmapBytes(device.maxPhysicalDrives()) : L2,
               DriveMapLayout::extendedPhysical(device) ? O3 : O2, false,
               DriveMapLayout::extendedPhysical(device) ? W : 0) {}
    PhysicalDriveDriveMapTemplate3(const DriveMap& source, const BMICDevice& device)
        : PhysicalDriveDriveMapTemplate3(device) {
        this->copyBits(source);
    }

    void clearRanges(Common::copy_ptr<P>& payload) override {
        DriveMap::zeroRange(Base::recordOf(payload), payload.size(), O1, L1);
        if (this->m_extended) DriveMap::zeroRange(Base::recordOf(payload), payload.size(), O2, L2);
    }
};

// Bitmap of logical drives: the L1-byte map at O1, moved as one integer, or
// the extended map through the W-byte offset member at O2.
template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class LogicalDriveDriveMapTemplate2;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class LogicalDriveDriveMapTemplate2<Common::copy_ptr<P>, O1, L1, O2, W>
    : public DriveMapTemplateBase<Common::copy_ptr<P>> {
    using Base = DriveMapTemplateBase<Common::copy_ptr<P>>;

public:
    explicit LogicalDriveDriveMapTemplate2(const BMICDevice& device)
        : Base(DriveMapLayout::extendedLogical(device),
               DriveMapLayout::extendedLogical(device) ? DriveMapLayout::bitmapBytes(device.maxLogicalDrives()) : L1,
               DriveMapLayout::extendedLogical(device) ? O2 : O1, !DriveMapLayout::extendedLogical(device),
               DriveMapLayout::extendedLogical(device) ? W : 0) {}
    LogicalDriveDriveMapTemplate2(const DriveMap& source, const BMICDevice& device)
        : LogicalDriveDriveMapTemplate2(device) {
        this->copyBits(source);
    }

    void clearRanges(Common::copy_ptr<P>& payload) override {
        if (this->m_extended) DriveMap::zeroRange(Base::recordOf(payload), payload.size(), O1, L1);
    }
};

// Array of two forms whose elements are `FixedWidth` bytes in the fixed form
// (L1 bytes at O1) and `ExtendedWidth` bytes in the extended form (max
// elements through the W-byte offset member at O2). Its extended layout
// clears the fixed form.
template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W, bool Physical,
          std::uint64_t FixedWidth, std::uint64_t ExtendedWidth>
class DriveArrayTemplate2 : public DriveMapTemplateBase<Common::copy_ptr<P>> {
    using Base = DriveMapTemplateBase<Common::copy_ptr<P>>;

public:
    std::uint64_t entryCount() const override {
        return this->m_size / (this->m_extended ? ExtendedWidth : FixedWidth);
    }

    void clearRanges(Common::copy_ptr<P>& payload) override {
        if (this->m_extended) DriveMap::zeroRange(Base::recordOf(payload), payload.size(), O1, L1);
    }

protected:
    static bool extended(const BMICDevice& device) {
        return Physical ? DriveMapLayout::extendedPhysical(device) : DriveMapLayout::extendedLogical(device);
    }
    static std::uint64_t maximum(const BMICDevice& device) {
        return Physical ? device.maxPhysicalDrives() : device.maxLogicalDrives();
    }
    DriveArrayTemplate2(const BMICDevice& device, std::uint64_t fixedSize)
        : Base(extended(device), extended(device) ? maximum(device) * ExtendedWidth : fixedSize,
               extended(device) ? O2 : O1, false, extended(device) ? W : 0) {}
};

// A byte per physical drive: min(max, L1) bytes at O1, or max bytes through
// the offset member at O2. A record whose offset member is set carries the
// array there as well.
template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class PhysicalDriveByteArrayTemplate2;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class PhysicalDriveByteArrayTemplate2<Common::copy_ptr<P>, O1, L1, O2, W>
    : public DriveArrayTemplate2<P, O1, L1, O2, W, true, 1, 1> {
    using Base = DriveArrayTemplate2<P, O1, L1, O2, W, true, 1, 1>;

public:
    explicit PhysicalDriveByteArrayTemplate2(const BMICDevice& device)
        : Base(device, std::min<std::uint64_t>(device.maxPhysicalDrives(), L1)) {}
    PhysicalDriveByteArrayTemplate2(const DriveMap& source, const BMICDevice& device)
        : PhysicalDriveByteArrayTemplate2(device) {
        this->copyBits(source);
    }

    void clearRanges(Common::copy_ptr<P>& payload) override {
        auto* record = Base::recordOf(payload);
        if (this->m_extended) {
            DriveMap::zeroRange(record, payload.size(), O1, L1);
            return;
        }
        const std::uint64_t held = offsetMember(payload);
        if (held != 0) DriveMap::zeroRange(record, payload.size(), held, this->m_size);
    }

    bool writeTo(Common::copy_ptr<P>& payload) override {
        const std::uint64_t held = offsetMember(payload);
        if (held == 0) return Base::writeTo(payload);
        auto* record = Base::recordOf(payload);
        if (held + this->m_size > payload.size() || (!this->m_extended && O1 + this->m_size > payload.size()))
            return false;
        clearRanges(payload);
        this->writeBytesAt(record, payload.size(), held);
        if (!this->m_extended) this->writeBytesAt(record, payload.size(), O1);
        return true;
    }

private:
    // The W-byte little-endian offset member at O2; 0 when it lies outside
    // the payload.
    static std::uint64_t offsetMember(const Common::copy_ptr<P>& payload) {
        if (O2 + W > payload.size()) return 0;
        const auto* record = reinterpret_cast<const unsigned char*>(payload.get());
        std::uint64_t value = 0;
        for (std::uint8_t i = 0; i < W; ++i) value |= static_cast<std::uint64_t>(record[O2 + i]) << (8 * i);
        return value;
    }
};

// A byte per logical drive (fixed) or a 16-bit word (extended).
template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class LogicalDriveByteWordArrayTemplate2;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class LogicalDriveByteWordArrayTemplate2<Common::copy_ptr<P>, O1, L1, O2, W>
    : public DriveArrayTemplate2<P, O1, L1, O2, W, false, 1, 2> {
    using Base = DriveArrayTemplate2<P, O1, L1, O2, W, false, 1, 2>;

public:
    explicit LogicalDriveByteWordArrayTemplate2(const BMICDevice& device) : Base(device, L1) {}
    LogicalDriveByteWordArrayTemplate2(const DriveMap& source, const BMICDevice& device)
        : LogicalDriveByteWordArrayTemplate2(device) {
        this->copyBits(source);
    }
};

// A 32-bit word per logical drive in both forms.
template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class LogicalDriveDWordArrayTemplate2;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint8_t W>
class LogicalDriveDWordArrayTemplate2<Common::copy_ptr<P>, O1, L1, O2, W>
    : public DriveArrayTemplate2<P, O1, L1, O2, W, false, 4, 4> {
    using Base = DriveArrayTemplate2<P, O1, L1, O2, W, false, 4, 4>;

public:
    explicit LogicalDriveDWordArrayTemplate2(const BMICDevice& device) : Base(device, L1) {}
    LogicalDriveDWordArrayTemplate2(const DriveMap& source, const BMICDevice& device)
        : LogicalDriveDWordArrayTemplate2(device) {
        this->copyBits(source);
    }
};

// Arrays of three forms per physical drive: a first form at O1 (only ever
// cleared), the L2 bytes at O2, and max elements through the offset member
// at O3.
template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2, std::uint64_t O3,
          std::uint8_t W, std::uint64_t FixedWidth, std::uint64_t ExtendedWidth>
class PhysicalDriveArrayTemplate3 : public DriveMapTemplateBase<Common::copy_ptr<P>> {
    using Base = DriveMapTemplateBase<Common::copy_ptr<P>>;

public:
    explicit PhysicalDriveArrayTemplate3(const BMICDevice& device)
        : Base(DriveMapLayout::extendedPhysical(device),
               DriveMapLayout::extendedPhysical(device) ? device.maxPhysicalDrives() * ExtendedWidth : L2,
               DriveMapLayout::extendedPhysical(device) ? O3 : O2, false,
               DriveMapLayout::extendedPhysical(device) ? W : 0) {}

    std::uint64_t entryCount() const override {
        return this->m_size / (this->m_extended ? ExtendedWidth : FixedWidth);
    }

    void clearRanges(Common::copy_ptr<P>& payload) override {
        DriveMap::zeroRange(Base::recordOf(payload), payload.size(), O1, L1);
        if (this->m_extended) DriveMap::zeroRange(Base::recordOf(payload), payload.size(), O2, L2);
    }
};

template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2,
          std::uint64_t O3, std::uint8_t W>
class PhysicalDriveByteByteWordArrayTemplate3;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2, std::uint64_t O3,
          std::uint8_t W>
class PhysicalDriveByteByteWordArrayTemplate3<Common::copy_ptr<P>, O1, L1, O2, L2, O3, W>
    : public PhysicalDriveArrayTemplate3<P, O1, L1, O2, L2, O3, W, 1, 2> {
public:
    using PhysicalDriveArrayTemplate3<P, O1, L1, O2, L2, O3, W, 1, 2>::PhysicalDriveArrayTemplate3;
    PhysicalDriveByteByteWordArrayTemplate3(const DriveMap& source, const BMICDevice& device)
        : PhysicalDriveByteByteWordArrayTemplate3(device) {
        this->copyBits(source);
    }
};

template <typename PayloadPointer, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2,
          std::uint64_t O3, std::uint8_t W>
class PhysicalDriveDWordDWordQWordArrayTemplate3;

template <typename P, std::uint64_t O1, std::uint64_t L1, std::uint64_t O2, std::uint64_t L2, std::uint64_t O3,
          std::uint8_t W>
class PhysicalDriveDWordDWordQWordArrayTemplate3<Common::copy_ptr<P>, O1, L1, O2, L2, O3, W>
    : public PhysicalDriveArrayTemplate3<P, O1, L1, O2, L2, O3, W, 4, 8> {
public:
    using PhysicalDriveArrayTemplate3<P, O1, L1, O2, L2, O3, W, 4, 8>::PhysicalDriveArrayTemplate3;
    PhysicalDriveDWordDWordQWordArrayTemplate3(const DriveMap& source, const BMICDevice& device)
        : PhysicalDriveDWordDWordQWordArrayTemplate3(device) {
        this->copyBits(source);
    }
};

// Arrays with an extended form only: no entries on a controller without
// extended limits, max elements through the W-byte member at O otherwise.
template <typename P, std::uint64_t O, std::uint8_t W, bool Physical, std::uint64_t Width>
class ExtendedOnlyArrayTemplate : public DriveMapTemplateBase<Common::copy_ptr<P>> {
    using Base = DriveMapTemplateBase<Common::copy_ptr<P>>;

public:
    explicit ExtendedOnlyArrayTemplate(const BMICDevice& device)
        : Base(extended(device), extended(device) ? maximum(device) * Width : 0, extended(device) ? O : 0,
               !extended(device), extended(device) ? W : 0) {}

    std::uint64_t entryCount() const override { return this->m_size / Width; }
    void clearRanges(Common::copy_ptr<P>&) override {}

    // An empty map moves nothing, wherever its record is.
    bool writeTo(Common::copy_ptr<P>& payload) override { return this->m_size == 0 || Base::writeTo(payload); }

private:
    static bool extended(const BMICDevice& device) {
        return Physical ? DriveMapLayout::extendedPhysical(device) : DriveMapLayout::extendedLogical(device);
    }
    static std::uint64_t maximum(const BMICDevice& device) {
        return Physical ? device.maxPhysicalDrives() : device.maxLogicalDrives();
    }
};

template <typename PayloadPointer, std::uint64_t O, std::uint8_t W>
class PhysicalDriveByteArrayTemplate1;
template <typename P, std::uint64_t O, std::uint8_t W>
class PhysicalDriveByteArrayTemplate1<Common::copy_ptr<P>, O, W> : public ExtendedOnlyArrayTemplate<P, O, W, true, 1> {
public:
    using ExtendedOnlyArrayTemplate<P, O, W, true, 1>::ExtendedOnlyArrayTemplate;
};

template <typename PayloadPointer, std::uint64_t O, std::uint8_t W>
class PhysicalDriveWordArrayTemplate1;
template <typename P, std::uint64_t O, std::uint8_t W>
class PhysicalDriveWordArrayTemplate1<Common::copy_ptr<P>, O, W> : public ExtendedOnlyArrayTemplate<P, O, W, true, 2> {
public:
    using ExtendedOnlyArrayTemplate<P, O, W, true, 2>::ExtendedOnlyArrayTemplate;
};

template <typename PayloadPointer, std::uint64_t O, std::uint8_t W>
class LogicalDriveWordArrayTemplate1;
template <typename P, std::uint64_t O, std::uint8_t W>
class LogicalDriveWordArrayTemplate1<Common::copy_ptr<P>, O, W> : public ExtendedOnlyArrayTemplate<P, O, W, false, 2> {
public:
    using ExtendedOnlyArrayTemplate<P, O, W, false, 2>::ExtendedOnlyArrayTemplate;
};
