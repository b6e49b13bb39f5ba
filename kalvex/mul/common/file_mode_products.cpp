/*
 * Squares or multiplies numbers held in file regions by running the transform stages in order,
 * with the intermediate results in temporary files. All stages share the caller's one buffer, one
 * after another.
 */
#include "kalvex/mul/common/file_mode_products.h"

#include "kalvex/bignum/step_file.h"

namespace km_MULv3 {

// One transform file is enough: the last stage takes T as both of its transform regions.
void sqr_file_by_stages(const abstract_ftp& parameters, km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end,
                        FileRegion A, km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status) {
    kmf_StepFile T(files, parameters.transform_bytes, nullptr);
    parameters.forward_c32(T.region(), A, AL, buffer, bytes, status);
    parameters.sqr_inverse_c32(T.region(), T.region(), C, start, end, buffer, bytes, status);
}

void mul_file_by_stages(const abstract_ftp& parameters, km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end,
                        FileRegion A, km_pL AL, FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                        kmb_StatusLine* status) {
    kmf_StepFile T(files, parameters.transform_bytes, nullptr);
    parameters.forward_c32(T.region(), A, AL, buffer, bytes, status);
    {
        // The second operand's transform goes as soon as the product holds it.
        kmf_StepFile U(files, parameters.transform_bytes, nullptr);
        parameters.forward_c32(U.region(), B, BL, buffer, bytes, status);
        // The product replaces the first transform in T, so the inverse needs T alone. Both
        // transform files exist together only up to here, a peak of twice transform_bytes.
        parameters.pointwise_mul(T.region(), U.region(), buffer, bytes, status);
    }
    parameters.inverse_c32(T.region(), C, start, end, buffer, bytes, status);
}

}  // namespace km_MULv3
