// The file-mode square and product that HNT and VST both run through
// temporary transform files, created in the product's swap folders and
// discarded however the product ends (their member files are deleted when a
// stage throws, too).
#pragma once

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/swap/swap_file.h"

namespace km_MULv3 {

// The window (start, end) of A^2, or of A * B, into C through temporary
// transform files of the parameters' size: each operand's forward transform,
// then the pointwise square or product and the inverse, by the parameters'
// own stages. The transform files go however the product ends.
void sqr_file_by_stages(const abstract_ftp& parameters, km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end,
                        FileRegion A, km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status);
void mul_file_by_stages(const abstract_ftp& parameters, km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end,
                        FileRegion A, km_pL AL, FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                        kmb_StatusLine* status);

}  // namespace km_MULv3
