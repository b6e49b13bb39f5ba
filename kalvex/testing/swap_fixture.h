// Real folders for swap-file tests: one set on a disk-backed file system and
// one on the program's private tmpfs, fresh per test and removed afterwards,
// and descriptors over them with small buffers, so that a few MiB cross
// several batches.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/testing/private_tmpfs.h"

namespace kalvex_test {

enum class Medium { disk, tmpfs };

inline const char* medium_name(Medium medium) {
    return medium == Medium::disk ? "disk" : "tmpfs";
}

// The base of the disk-backed folders: the build tree (always on disk) when the
// test target names it, else the system's temporary folder.
inline std::filesystem::path medium_base(Medium medium) {
    if (medium == Medium::tmpfs) {
        return private_tmpfs();
    }
#ifdef KALVEX_SWAP_TEST_DISK
    return std::filesystem::path(KALVEX_SWAP_TEST_DISK);
#else
    return std::filesystem::temp_directory_path();
#endif
}

class Folders {
public:
    Folders(Medium medium, int count) {
        std::filesystem::create_directories(medium_base(medium));
        std::string pattern = (medium_base(medium) / "kalvex-swap-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        for (int i = 0; i < count; ++i) {
            const auto folder = root_ / ("drive" + std::to_string(i));
            std::filesystem::create_directory(folder);
            paths_.push_back(folder.wstring());
        }
    }
    ~Folders() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::wstring& operator[](std::size_t i) const { return paths_[i]; }
    std::size_t size() const { return paths_.size(); }
    // Every regular file below the root.
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

private:
    std::filesystem::path root_;
    std::vector<std::wstring> paths_;
};

struct GroupShape {
    std::int32_t type;
    int paths;
};

// A descriptor with one folder per path, in order, its blocks computed and
// its buffers cut to buffer_blocks rows, allocated and ready.
inline std::unique_ptr<km_R03_rfd> make_descriptor(const std::vector<GroupShape>& shape, const Folders& folders,
                                                   std::uint64_t buffer_blocks = 2) {
    auto descriptor = std::make_unique<km_R03_rfd>();
    std::size_t next = 0;
    for (std::size_t g = 0; g < shape.size(); ++g) {
        if (descriptor->add_group(shape[g].type) != nullptr) {
            std::abort();
        }
        for (int p = 0; p < shape[g].paths; ++p) {
            if (descriptor->add_path(g, folders[next++]) != nullptr) {
                std::abort();
            }
        }
    }
    descriptor->compute_blocks();
    for (auto& group : descriptor->groups) {
        group->buffer_blocks = buffer_blocks;
    }
    descriptor->alloc_buffers(nullptr);
    return descriptor;
}

inline int path_count(const std::vector<GroupShape>& shape) {
    int n = 0;
    for (const GroupShape& group : shape) {
        n += group.paths;
    }
    return n;
}

}  // namespace kalvex_test
