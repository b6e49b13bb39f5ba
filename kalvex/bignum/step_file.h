// A swap file that lives for one step: created in the step's swap folders and
// discarded however the step ends, by its result or by an exception out of the
// swap layer (its member files go with it). A handle moves with what holds it,
// such as a transform handed out of the function that made it; an empty one
// owns nothing.
#pragma once

#include <cstddef>
#include <utility>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/swap/swap_file.h"

class kmf_StepFile {
public:
    kmf_StepFile() = default;
    // A null name: a unique temporary name (km_SFP_sfd::create_file).
    kmf_StepFile(km_SFP_sfd& files, km_u64 bytes, const wchar_t* name) : file_(files.create_file(bytes, name)) {}
    ~kmf_StepFile() { discard(); }
    kmf_StepFile(kmf_StepFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    kmf_StepFile& operator=(kmf_StepFile&& other) noexcept {
        if (this != &other) {
            discard();
            file_ = std::exchange(other.file_, nullptr);
        }
        return *this;
    }
    kmf_StepFile(const kmf_StepFile&) = delete;
    kmf_StepFile& operator=(const kmf_StepFile&) = delete;

    // Ends the step's file before the handle goes, so that the disk it takes
    // is free for what follows.
    void discard() {
        km_SFP_sf_discard(file_);
        file_ = nullptr;
    }
    km_SFP_sf* get() const { return file_; }
    km_MULv3::FileRegion region() const { return {file_, 0}; }
    // Empty: never made, discarded, or moved from.
    bool operator==(std::nullptr_t) const { return file_ == nullptr; }

private:
    km_SFP_sf* file_ = nullptr;
};
