// Sequential and strided throughput of one swap file on one folder (one
// RAID-0 path, direct I/O where the file system takes it), beside fio on the
// same folder with direct I/O and the same transfer and total sizes. Built
// with the tests, never run by them; fio must be installed.
//
//     kalvex_swap_bench <folder> [total MiB = 512] [strided piece KiB = 1024]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/runtime/base/stopwatch.h"
#include "kalvex/swap/raid_file.h"

namespace {

constexpr std::uint64_t mib = 1u << 20;
// Strided pieces are this many piece lengths apart.
constexpr std::uint64_t stride_factor = 4;

// Times one whole transfer: the clock runs around a single write or read call that starts at
// offset 0, and the same memory is the source when writing and the destination when reading. The
// caller turns the seconds into a rate.
double seconds_of(km_SFP_sf& file, bool writing, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                  unsigned char* memory) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    if (writing) {
        file.write(0, stride, length, count, memory);
    } else {
        file.read(0, stride, length, count, memory);
    }
    return kmb_TIM_elapsed(start);
}

// fio's rate in bytes per second for one job; 0 when it could not be run.
double fio_rate(const std::string& folder, const char* mode, std::uint64_t block, std::uint64_t gap,
                std::uint64_t total, std::uint64_t bytes) {
    // Built with snprintf: GCC 12 misreads chains of string concatenation as
    // overlapping copies (-Wrestrict).
    char gap_text[32] = "";
    // For sequential modes fio takes a number after the mode as the bytes to skip after each
    // block. With 1 MiB pieces every 4 MiB the gap is 3 MiB, giving "write:3145728"; a gap of 0
    // leaves the mode plain.
    if (gap != 0) {
        std::snprintf(gap_text, sizeof gap_text, ":%" PRIu64, gap);
    }
    std::vector<char> command(folder.size() + 512);
    std::snprintf(command.data(), command.size(),
                  "fio --name=kalvex --filename='%s/fio_bench.bin' --size=%" PRIu64 " --io_size=%" PRIu64
                  " --bs=%" PRIu64 " --rw=%s%s --direct=1 --ioengine=psync --end_fsync=1 --output-format=json "
                  "2>/dev/null",
                  folder.c_str(), total, bytes, block, mode, gap_text);
    FILE* pipe = popen(command.data(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    std::string output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        output.append(chunk, n);
    }
    pclose(pipe);
    const std::string side = std::strncmp(mode, "read", 4) == 0 ? "\"read\" : {" : "\"write\" : {";
    const std::size_t at = output.find(side);
    // fio reports a read and a write section for the job, so the rate is searched for from the
    // start of the wanted one. A missing section passes npos on, and empty output, as when fio is
    // not installed, ends in the same test.
    const std::size_t bw = at == std::string::npos ? at : output.find("\"bw_bytes\"", at);
    if (bw == std::string::npos) {
        return 0;
    }
    return std::strtod(output.c_str() + output.find(':', bw) + 1, nullptr);
}

void row(const char* label, double ours, double fio) {
    std::printf("%-18s %10.1f MiB/s %10.1f MiB/s %8.2f\n", label, ours / mib, fio / mib, fio > 0 ? ours / fio : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [total MiB] [strided piece KiB]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::uint64_t total = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 512) * mib;
    const std::uint64_t piece = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024) * 1024;
    const std::uint64_t stride = stride_factor * piece;
    // Whole strides only: 512 MiB with 1 MiB pieces gives a stride of 4 MiB and 128 pieces, and a
    // remainder shorter than a stride is left out.
    const std::uint64_t count = total / stride;

    km_R03_rfd descriptor;
    descriptor.add_group(km_R03_raid0);
    // A null result means the path was taken. Otherwise the text says why, for instance that
    // another run holds the folder's marker.
    if (const char* refused = descriptor.add_path(0, std::filesystem::path(folder).wstring())) {
        std::fprintf(stderr, "%s\n", refused);
        return 1;
    }
    descriptor.compute_blocks();
    descriptor.alloc_buffers(nullptr);
    const std::uint64_t batch = descriptor.groups[0]->buffer_blocks * descriptor.groups[0]->block;

    std::vector<unsigned char> memory(total);
    for (std::uint64_t i = 0; i < total; ++i) {
        // Varying bytes, since some file systems compress zeros or store them as holes; byte 1,
        // for example, becomes 187.
        memory[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    }
    double ours[4];
    {
        // The inner scope destroys the swap file object before fio's first job starts, so the two
        // do not compete for the drive.
        std::unique_ptr<km_SFP_sf> file(descriptor.create_file(total, L"kxr_bench.sf"));
        // The sequential write fills the whole file first, so both reads and the strided write
        // work on ranges that already hold data.
        ours[0] = total / seconds_of(*file, true, total, total, 1, memory.data());
        ours[1] = total / seconds_of(*file, false, total, total, 1, memory.data());
        // Only the bytes moved count, not the gaps: 128 MiB with the default sizes.
        ours[2] = count * piece / seconds_of(*file, true, stride, piece, count, memory.data());
        ours[3] = count * piece / seconds_of(*file, false, stride, piece, count, memory.data());
    }
    // A braced list is evaluated in order, so fio's write job runs before the read of the same
    // file.
    const double theirs[4] = {
        fio_rate(folder, "write", batch, 0, total, total),
        fio_rate(folder, "read", batch, 0, total, total),
        fio_rate(folder, "write", piece, stride - piece, total, count * piece),
        fio_rate(folder, "read", piece, stride - piece, total, count * piece),
    };
    // Removing a file that does not exist is no error, so this also holds when fio never ran.
    std::filesystem::remove(folder + "/fio_bench.bin");

    std::printf("Swap files on %s: %" PRIu64 " MiB, sequential in %" PRIu64 " MiB batches (fio bs the same),\n"
                "strided %" PRIu64 " KiB pieces every %" PRIu64 " KiB\n\n",
                folder.c_str(), total / mib, batch / mib, piece / 1024, stride / 1024);
    std::printf("%-18s %16s %16s %8s\n", "pass", "kalvex", "fio", "ratio");
    row("sequential write", ours[0], theirs[0]);
    row("sequential read", ours[1], theirs[1]);
    row("strided write", ours[2], theirs[2]);
    row("strided read", ours[3], theirs[3]);
    return 0;
}
