// Host software-volume signatures on a logical drive about to be deleted: the
// blocks whose first four bytes read "HBlk" are found at two fixed places and
// at places derived from the drive's capacity cut down to two geometries, and
// retired by overwriting the signature. Blocks are read and written raw
// through the drive's own BMIC access (which forwards to its controller).
#ifndef ARRAYCONFIG_COMMANDS_SIGNATURE_BLOCKS_H
#define ARRAYCONFIG_COMMANDS_SIGNATURE_BLOCKS_H

#include <array>
#include <cstdint>

namespace Core {
class Device;
}

class SWVRLogicalDrive {
public:
    // Four block numbers; 0 means no block.
    using SignatureList = std::array<std::uint32_t, 4>;

    // Blocks per cylinder of the two geometries the capacity is cut to.
    static constexpr std::uint32_t WIN2K_CYLINDER_BLOCKS = 16065;
    static constexpr std::uint32_t NT_CYLINDER_BLOCKS = 2048;
    static constexpr std::uint32_t CANDIDATE_UNITS = 6;

    // The logical drive: a device with the drive number and usable-block
    // attributes that carries a BMICDevice access mix-in. Not owned.
    explicit SWVRLogicalDrive(Core::Device* logicalDrive);

    std::uint32_t getWin2KDiskCapacity() const;
    std::uint32_t getNTDiskCapacity() const;

    void retireSignatures();
    bool hasSignatures();

    // The candidate block of a capacity for a unit-table index; 0 for none.
    static std::uint32_t candidatePosition(std::uint32_t capacity, std::uint32_t index);
    // True when a signature was found; the list holds its blocks.
    bool findSignatures(SignatureList& list);
    bool hasSignatureAt(std::uint32_t block);
    void retireSignatureAt(std::uint32_t block);

private:
    // Reads one block; false when the read failed.
    bool readBlock(std::uint32_t block, std::uint8_t* data);
    std::uint32_t usableBlocks() const;

    Core::Device* m_logicalDrive;
};

#endif
