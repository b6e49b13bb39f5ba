#include "kalvex/mul/hnt/recursion.h"

#include <algorithm>

#include "kalvex/mul/hnt/leaf.h"
#include "kalvex/mul/hnt/transform.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/shared_parts.h"
#include "kalvex/runtime/base/threads.h"

namespace km_HNT {
namespace {

// Below this depth a leaf transform finishes the transform in one call.
constexpr unsigned first_split_depth = 9;
// A radix block of elements and the two scratch elements stay within this.
constexpr km_u64 radix_block_bytes = 1'572'863;
// Element words of work below which a batch or transform stays on one thread.
// Low enough that the small products of a computation's lower merges spread
// over their thread budgets too, which sat idle at 249,999: with this and the
// two like it (a sixteenth each) in the block products and the column passes,
// Pi to 2^23 digits on 8 threads computes in 0.85 s instead of 0.95 s, and its
// multi-core efficiency reads 59 % instead of 50 % (medians of ten runs each).
constexpr km_u64 smallest_threaded_words = 15'624;

km_u64 root_exponent(km_u64 n, unsigned depth) { return (32 * n) >> (depth - 2); }

// A run of transforms: count of them at distance apart, offsets first + i step.
struct Job {
    km_u32* T;
    km_u64 n;
    km_u64 stride;
    km_u64 distance;
    unsigned depth;
    km_u64 first;
    km_u64 step;
    km_u64 count;
    km_u32* scratch;
    int thread_depth;
    bool inverse;
};

void run_job(const Job& job);
bool run_split_together(const Job& job, unsigned workers);

void job_task(kmb_Thread& thread) { run_job(*static_cast<const Job*>(thread.data)); }

void run_serial(const Job& job) {
    for (km_u64 i = 0; i < job.count; ++i) {
        km_u32* T = job.T + i * job.distance;
        const km_u64 offset = job.first + i * job.step;
        // Transforms without offset take the forms whose last layers have no
        // twiddles.
        if (offset == 0) {
            if (job.inverse) {
                inverse(T, job.n, job.stride, job.depth, job.scratch);
            } else {
                forward(T, job.n, job.stride, job.depth, job.scratch);
            }
        } else if (job.inverse) {
            inverse_offset(T, job.n, job.stride, job.depth, offset, job.scratch);
        } else {
            forward_offset(T, job.n, job.stride, job.depth, offset, job.scratch);
        }
    }
}

// One transform split into columns and rows, each run as a job of its own
// with the whole thread depth (the jobs split their counts).
void run_single(const Job& job) {
    const km_u64 n = job.n;
    const unsigned depth = job.depth;
    if (depth <= 4 || job.thread_depth == 0 || depth * (n << depth) <= smallest_threaded_words) {
        run_serial(job);
        return;
    }
    const unsigned r = split_levels(depth, n, job.stride);
    const km_u64 columns = km_u64{1} << (depth - r);
    const Job column_job{job.T,  n,       job.stride * columns, job.stride, r, job.first, root_exponent(n, depth),
                         columns, job.scratch, job.thread_depth, job.inverse};
    const Job row_job{job.T,   n,       job.stride, job.stride * columns, depth - r, job.first << r, 0,
                      km_u64{1} << r, job.scratch, job.thread_depth, job.inverse};
    if (job.inverse) {
        run_job(row_job);
        run_job(column_job);
    } else {
        run_job(column_job);
        run_job(row_job);
    }
}

// A run of fewer transforms than workers (the four of the last inverse
// batch): every transform is split into its columns and rows as run_single
// splits it, and the columns of all of them, then the rows of all of them
// (rows first for the inverse), are shared by all the workers in two passes.
// Halving the run instead into single transforms with a worker or two each
// took three forks and two passes per transform, each pass of two workers:
// at 60,000 words on 8 threads those eight two-worker passes took about half
// of the inverse. Every column and row is computed by the same call as before,
// so the elements are the same; worker w still works in the w-th scratch
// area. Returns false, having done nothing, when a split has fewer columns or
// rows than the workers can share.
bool run_split_together(const Job& job, unsigned workers) {
    const km_u64 n = job.n;
    const unsigned depth = job.depth;
    if (depth <= 4) {
        return false;
    }
    const unsigned r = split_levels(depth, n, job.stride);
    const km_u64 columns = km_u64{1} << (depth - r);
    const km_u64 rows = km_u64{1} << r;
    if (job.count * std::min(columns, rows) < workers) {
        return false;
    }
    const km_u64 root = root_exponent(n, depth);
    // The columns (element j of a transform's column k is k + j columns) or
    // the rows of all the transforms, transform i's before transform i + 1's.
    auto pass = [&](bool of_columns) {
        const km_u64 each = of_columns ? columns : rows;
        kmb_THR_share(job.count * each, workers, [&](unsigned worker, km_u64 first, km_u64 end) {
            for (km_u64 p = first; p < end; ++p) {
                const km_u64 i = p / each;
                const km_u64 k = p % each;
                const km_u64 offset = job.first + i * job.step;
                Job part{job.T + i * job.distance, n, job.stride, 0, depth - r, offset << r, 0, 1,
                         job.scratch + (2 * n + 2) * worker, 0, job.inverse};
                if (of_columns) {
                    part.T += k * job.stride;
                    part.stride = job.stride * columns;
                    part.depth = r;
                    part.first = offset + k * root;
                } else {
                    part.T += k * job.stride * columns;
                }
                run_serial(part);
            }
        });
    };
    pass(!job.inverse);
    pass(job.inverse);
    return true;
}

void run_job(const Job& job) {
    if (job.thread_depth == 0 || job.count * (job.n << job.depth) <= smallest_threaded_words) {
        run_serial(job);
        return;
    }
    if (job.count == 1) {
        run_single(job);
        return;
    }
    // Up to 2^thread_depth workers: as many as halving the run would give
    // while a half keeps more than smallest_threaded_words words. A run that
    // halves down to single transforms with thread depth to spare shares the
    // columns and rows of all its transforms (run_split_together), or, when
    // they are too few, splits in halves so that those transforms can split
    // in turn.
    unsigned workers = 1;
    km_u64 part = job.count;
    int depth_left = job.thread_depth;
    for (; depth_left > 0 && part > 1 && part * (job.n << job.depth) > smallest_threaded_words; --depth_left) {
        workers *= 2;
        part -= part / 2;
    }
    if (part == 1 && depth_left > 0 && run_split_together(job, workers << depth_left)) {
        return;
    }
    // Transforms of 16 elements or fewer do not split (run_single runs them
    // whole), so forking halves down to single ones would only add forks.
    if (part > 1 || depth_left == 0 || job.depth <= 4) {
        kmb_THR_share(job.count, workers, [&job](unsigned worker, km_u64 first, km_u64 end) {
            Job piece = job;
            piece.T = job.T + first * job.distance;
            piece.first = job.first + first * job.step;
            piece.count = end - first;
            piece.scratch = job.scratch + (2 * job.n + 2) * worker;
            piece.thread_depth = 0;
            run_serial(piece);
        });
        return;
    }
    const km_u64 half = job.count / 2;
    Job forked = job;
    forked.count = half;
    forked.thread_depth = job.thread_depth - 1;
    Job here = forked;
    here.count = job.count - half;
    here.T = job.T + half * job.distance;
    here.first = job.first + half * job.step;
    here.scratch = job.scratch + ((2 * job.n + 2) << (job.thread_depth - 1));
    kmb_Thread thread{};
    kmb_THR_fork(thread, job_task, &forked);
    run_job(here);
    kmb_THR_wait(thread);
}

int limited(int thread_depth, unsigned depth) { return std::min(thread_depth, static_cast<int>(depth)); }

}  // namespace

unsigned split_levels(unsigned depth, km_u64 n, km_u64) {
    if (depth <= 3) {
        invalid_parameters();
    }
    if (depth <= 5) {
        return 2;
    }
    const km_u64 element_bytes = 4 * (n + 1);
    if (10 * element_bytes > radix_block_bytes) {
        return 2;
    }
    unsigned levels = 3;
    for (unsigned c = 3; c <= depth / 2; ++c) {
        if (element_bytes * ((km_u64{1} << c) + 2) <= radix_block_bytes) {
            levels = c;
        }
    }
    return levels;
}

void forward_offset(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch) {
    if (depth < first_split_depth) {
        if (depth > 0) {
            forward_leaf_offset(T, n, stride, depth, offset, scratch);
        }
        return;
    }
    const unsigned r = split_levels(depth, n, stride);
    const km_u64 columns = km_u64{1} << (depth - r);
    const km_u64 f = root_exponent(n, depth);
    for (km_u64 j = 0; j < columns; ++j) {
        forward_offset(T + j * stride, n, stride * columns, r, offset + j * f, scratch);
    }
    for (km_u64 i = 0; i < (km_u64{1} << r); ++i) {
        forward_offset(T + i * stride * columns, n, stride, depth - r, offset << r, scratch);
    }
}

void inverse_offset(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch) {
    if (depth < first_split_depth) {
        if (depth > 0) {
            inverse_leaf_offset(T, n, stride, depth, offset, scratch);
        }
        return;
    }
    const unsigned r = split_levels(depth, n, stride);
    const km_u64 columns = km_u64{1} << (depth - r);
    const km_u64 f = root_exponent(n, depth);
    for (km_u64 i = 0; i < (km_u64{1} << r); ++i) {
        inverse_offset(T + i * stride * columns, n, stride, depth - r, offset << r, scratch);
    }
    for (km_u64 j = 0; j < columns; ++j) {
        inverse_offset(T + j * stride, n, stride * columns, r, offset + j * f, scratch);
    }
}

void forward(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) {
    if (depth < first_split_depth) {
        if (depth > 0) {
            forward_leaf(T, n, stride, depth, scratch);
        }
        return;
    }
    const unsigned r = split_levels(depth, n, stride);
    const km_u64 columns = km_u64{1} << (depth - r);
    const km_u64 f = root_exponent(n, depth);
    for (km_u64 j = 0; j < columns; ++j) {
        forward_offset(T + j * stride, n, stride * columns, r, j * f, scratch);
    }
    for (km_u64 i = 0; i < (km_u64{1} << r); ++i) {
        forward(T + i * stride * columns, n, stride, depth - r, scratch);
    }
}

void inverse(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) {
    if (depth < first_split_depth) {
        if (depth > 0) {
            inverse_leaf(T, n, stride, depth, scratch);
        }
        return;
    }
    const unsigned r = split_levels(depth, n, stride);
    const km_u64 columns = km_u64{1} << (depth - r);
    const km_u64 f = root_exponent(n, depth);
    for (km_u64 i = 0; i < (km_u64{1} << r); ++i) {
        inverse(T + i * stride * columns, n, stride, depth - r, scratch);
    }
    for (km_u64 j = 0; j < columns; ++j) {
        inverse_offset(T + j * stride, n, stride * columns, r, j * f, scratch);
    }
}

void forward_columns(km_u32* T, km_u64 n, km_u64 distance, km_u64 stride, unsigned depth, km_u64 first,
                     km_u64 step, km_u64 count, km_u32* scratch, int thread_depth) {
    run_job({T, n, stride, distance, depth, first, step, count, scratch, thread_depth, false});
}

void inverse_columns(km_u32* T, km_u64 n, km_u64 distance, km_u64 stride, unsigned depth, km_u64 first,
                     km_u64 step, km_u64 count, km_u32* scratch, int thread_depth) {
    run_job({T, n, stride, distance, depth, first, step, count, scratch, thread_depth, true});
}

void forward_batch(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                   int thread_depth) {
    if (count == 0) {
        invalid_parameters();
    }
    run_job({T, n, stride, stride << depth, depth, 0, 0, count, scratch, limited(thread_depth, depth), false});
}

void inverse_batch(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                   int thread_depth) {
    if (count == 0) {
        invalid_parameters();
    }
    run_job({T, n, stride, stride << depth, depth, 0, 0, count, scratch, limited(thread_depth, depth), true});
}

void forward_batch_checked(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                           int thread_depth) {
    check_transform(n, stride, depth);
    forward_batch(T, n, stride, depth, scratch, count, thread_depth);
}

void inverse_batch_checked(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                           int thread_depth) {
    check_transform(n, stride, depth);
    inverse_batch(T, n, stride, depth, scratch, count, thread_depth);
}

void forward_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth) {
    forward_offset_parallel(T, n, stride, depth, 0, scratch, thread_depth);
}

void inverse_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth) {
    inverse_offset_parallel(T, n, stride, depth, 0, scratch, thread_depth);
}

void forward_offset_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch,
                             int thread_depth) {
    run_job({T, n, stride, 0, depth, offset, 0, 1, scratch, limited(thread_depth, depth), false});
}

void inverse_offset_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch,
                             int thread_depth) {
    run_job({T, n, stride, 0, depth, offset, 0, 1, scratch, limited(thread_depth, depth), true});
}

}  // namespace km_HNT
