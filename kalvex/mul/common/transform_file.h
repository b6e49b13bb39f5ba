// A temporary transform file of a swap-mode product, created in the product's
// swap folders and discarded however the product ends (its member files are
// deleted when a stage throws, too). HNT and VST both keep their forward
// transforms in these.
#pragma once

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/swap/swap_file.h"

namespace km_MULv3 {

class TransformFile {
public:
    TransformFile(km_SFP_sfd& files, km_u64 bytes) : file(files.create_file(bytes, nullptr)) {}
    ~TransformFile() { km_SFP_sf_discard(file); }
    TransformFile(const TransformFile&) = delete;
    TransformFile& operator=(const TransformFile&) = delete;
    FileRegion region() const { return {file, 0}; }

private:
    km_SFP_sf* file;
};

}  // namespace km_MULv3
