#include "kalvex/runtime/base/threads.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

kmb_THR_create_function kmb_THR_create_thread = pthread_create;
kmb_THR_join_function kmb_THR_join_thread = pthread_join;
std::atomic<kmb_THR_count_function> kmb_THR_runnable_threads{kmb_SYS_runnable_threads};

namespace {

void run_task(kmb_Thread& thread) {
    thread.task(thread);
    thread.done = 1;
}

void* thread_entry(void* record) {
    run_task(*static_cast<kmb_Thread*>(record));
    return nullptr;
}

// A thread that, once its task is joined, parks until the next fork hands it
// another. A newly created thread is placed by the scheduler from load
// averages that still count the forking thread's sleeping siblings, and in a
// fork-join tree it often lands on a busy core and shares it for tens of
// milliseconds while another core idles; a parked thread that is woken goes
// to an idle core at once. The task still runs on a thread of its own, so
// every caller's fork and join mean what they meant.
//
// Before parking, a worker whose task has returned, and a joining thread whose
// worker is still running, watch for a short while (spin_limit) for the next
// task or the end of the task. A product's passes fork and join their workers
// every few hundred microseconds, and waking a parked thread costs the forking
// thread a system call and, on a virtual machine, tens of microseconds more
// before the woken thread runs: forking seven parked workers took 130-220
// microseconds of a 60,000-word product's 400-600 microsecond pass, against
// 5-40 when they watch.
//
// A fork offers its task to the worker; the worker claims it before running
// it, and a forking thread that no longer needs a task may take it back while
// it is still only offered (kmb_THR_withdraw). The claim and the taking back
// are one exchange each on the state, so exactly one of them happens.
enum WorkerState : int { worker_free, task_offered, task_running };

struct Worker {
    pthread_t handle{};
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t change = PTHREAD_COND_INITIALIZER;
    // Set by the fork before it offers the task; read by the worker once it
    // has claimed the offer.
    std::atomic<kmb_Thread*> task{nullptr};
    std::atomic<int> state{worker_free};
    // Each set, under the lock, by a side that is about to wait on change.
    std::atomic<bool> worker_parked{false};
    std::atomic<bool> joiner_parked{false};
    Worker* next_idle = nullptr;
};

pthread_mutex_t idle_lock = PTHREAD_MUTEX_INITIALIZER;
Worker* idle_workers = nullptr;

// Long enough to bridge the gap between two passes of a product, short
// enough that a worker whose caller has moved on to other work soon gives its
// core back. 50 microseconds left most of a product's workers parked between
// its passes.
constexpr std::chrono::microseconds spin_limit{200};

// How stale the count of runnable threads may be. Reading it costs about 7
// microseconds; once a millisecond that is nothing beside the watches it
// saves, and a pass of a product lasts a few hundred microseconds.
constexpr std::chrono::milliseconds crowd_check_interval{1};

std::atomic<std::chrono::steady_clock::rep> next_crowd_check{0};
std::atomic<bool> crowded{false};

// When more threads are runnable than the machine has processors, a thread
// waits for a core somewhere, and a watching thread holds one that it could
// have. Yielding does not hand it over: it lets only threads queued on the
// same processor run, whereas a thread that parks lets its idle processor
// pull one from a busy one. So on a crowded machine a watch gives way at
// once, the thread parks, and a fork wakes it as it would with no watch at
// all. Eight identity tests run as eight processes on six cores spent 2 to 3 %
// more CPU time with the watch than without it, all of it in watches; with
// this check as much as without the watch. On a machine with idle
// processors the count is read once a millisecond and the watch goes on.
bool machine_crowded(std::chrono::steady_clock::time_point now) {
    const auto ticks = now.time_since_epoch().count();
    auto due = next_crowd_check.load(std::memory_order_relaxed);
    if (ticks >= due &&
        next_crowd_check.compare_exchange_strong(due, ticks + std::chrono::steady_clock::duration(
                                                                  crowd_check_interval).count())) {
        static const std::uint64_t processors = kmb_SYS_processor_count();
        const int runnable = kmb_THR_runnable_threads.load()();
        crowded.store(runnable > 0 && static_cast<std::uint64_t>(runnable) > processors, std::memory_order_relaxed);
    }
    return crowded.load(std::memory_order_relaxed);
}

thread_local std::uint64_t watch_slices = 0;

// Watches until ready() or until spin_limit has passed, or the machine is
// crowded; tells whether ready() holds.
template <class Ready>
bool watch(Ready ready) {
    if (ready()) return true;
    auto now = std::chrono::steady_clock::now();
    const auto until = now + spin_limit;
    for (;;) {
        if (machine_crowded(now)) return ready();
        ++watch_slices;
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            __builtin_ia32_pause();
        }
        now = std::chrono::steady_clock::now();
        if (now >= until) return ready();
        // A thread of another branch, or of another program, that waits for
        // this core gets it at once.
        sched_yield();
    }
}

void wake(Worker& worker, const std::atomic<bool>& parked) {
    if (!parked.load()) return;
    pthread_mutex_lock(&worker.lock);
    pthread_cond_broadcast(&worker.change);
    pthread_mutex_unlock(&worker.lock);
}

// Waits for an offer and claims it. A worker woken for an offer that was
// taken back before it could claim it watches again: the forking thread that
// took it back is about to fork the next pass of its work.
kmb_Thread& next_task(Worker& worker) {
    for (;;) {
        if (!watch([&] { return worker.state.load(std::memory_order_acquire) == task_offered; })) {
            pthread_mutex_lock(&worker.lock);
            worker.worker_parked.store(true);
            if (worker.state.load() != task_offered) pthread_cond_wait(&worker.change, &worker.lock);
            worker.worker_parked.store(false);
            pthread_mutex_unlock(&worker.lock);
        }
        int offered = task_offered;
        if (worker.state.compare_exchange_strong(offered, task_running)) {
            return *worker.task.load(std::memory_order_relaxed);
        }
    }
}

void* worker_entry(void* record) {
    Worker& worker = *static_cast<Worker*>(record);
    for (;;) {
        run_task(next_task(worker));
        worker.state.store(worker_free);
        wake(worker, worker.joiner_parked);
    }
}

// A forked child process has only the thread that forked: the parked threads
// it inherited the records of do not exist in it.
void forget_workers() {
    pthread_mutex_init(&idle_lock, nullptr);
    idle_workers = nullptr;
}

Worker* take_worker() {
    static const int registered = pthread_atfork(nullptr, nullptr, forget_workers);
    (void)registered;
    pthread_mutex_lock(&idle_lock);
    Worker* worker = idle_workers;
    if (worker != nullptr) idle_workers = worker->next_idle;
    pthread_mutex_unlock(&idle_lock);
    if (worker != nullptr) return worker;
    worker = new Worker;
    if (kmb_THR_create_thread(&worker->handle, nullptr, worker_entry, worker) != 0) {
        delete worker;
        return nullptr;
    }
    return worker;
}

void return_worker(Worker& worker) {
    pthread_mutex_lock(&idle_lock);
    worker.next_idle = idle_workers;
    idle_workers = &worker;
    pthread_mutex_unlock(&idle_lock);
}

// Tests that replace thread creation or the wait see one thread created and
// one joined per fork, as the seams promise; the parked threads serve every
// other run.
bool seams_replaced() { return kmb_THR_create_thread != pthread_create || kmb_THR_join_thread != pthread_join; }

void start_task(kmb_Thread& thread, kmb_THR_task task, void* data, bool blank_line_first) {
    thread.data = data;
    thread.task = task;
    thread.done = 0;
    thread.ran_inline = 0;
    thread.withdrawn = 0;
    thread.worker = nullptr;
    if (seams_replaced()) {
        if (kmb_THR_create_thread(&thread.handle, nullptr, thread_entry, &thread) == 0) return;
    } else if (Worker* worker = take_worker()) {
        thread.worker = worker;
        worker->task.store(&thread, std::memory_order_relaxed);
        worker->state.store(task_offered);
        wake(*worker, worker->worker_parked);
        return;
    }

    thread.ran_inline = 1;
    if (blank_line_first) kmb_CON_print("\n");
    kmb_CON_red();
    kmb_CON_print("Warning: Unable to create thread.");
    kmb_CON_print("\n");
    kmb_CON_white();
    run_task(thread);
}

}  // namespace

void kmb_THR_fork(kmb_Thread& thread, kmb_THR_task task, void* data) { start_task(thread, task, data, false); }

void kmb_THR_fork_nl(kmb_Thread& thread, kmb_THR_task task, void* data) { start_task(thread, task, data, true); }

void kmb_THR_wait(kmb_Thread& thread) {
    if (thread.ran_inline || thread.withdrawn) return;
    kmb_THR_join(thread);
}

bool kmb_THR_withdraw(kmb_Thread& thread) {
    if (thread.withdrawn) return true;
    auto* worker = static_cast<Worker*>(thread.worker);
    if (worker == nullptr) return false;
    int offered = task_offered;
    if (!worker->state.compare_exchange_strong(offered, worker_free)) return false;
    // The worker goes on waiting for an offer, wherever it is in its wait.
    thread.worker = nullptr;
    thread.withdrawn = 1;
    return_worker(*worker);
    return true;
}

void kmb_THR_join(kmb_Thread& thread) {
    if (auto* worker = static_cast<Worker*>(thread.worker)) {
        if (!watch([&] { return worker->state.load(std::memory_order_acquire) == worker_free; })) {
            pthread_mutex_lock(&worker->lock);
            worker->joiner_parked.store(true);
            while (worker->state.load() != worker_free) pthread_cond_wait(&worker->change, &worker->lock);
            worker->joiner_parked.store(false);
            pthread_mutex_unlock(&worker->lock);
        }
        thread.worker = nullptr;
        return_worker(*worker);
        return;
    }
    int error = kmb_THR_join_thread(thread.handle, nullptr);
    if (error != 0) kmb_ERR_thread_wait_failed(error);
}

int kmb_SYS_runnable_threads() {
    // The fourth field of the load line, "runnable/existing", counts every
    // thread that runs or waits for a processor, the caller among them.
    const int file = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (file < 0) return -1;
    char line[128];
    const ssize_t length = read(file, line, sizeof line - 1);
    close(file);
    if (length <= 0) return -1;
    line[length] = '\0';
    const char* field = line;
    for (int skipped = 0; skipped < 3; ++skipped) {
        field = std::strchr(field, ' ');
        if (field == nullptr) return -1;
        ++field;
    }
    char* end = nullptr;
    const long runnable = std::strtol(field, &end, 10);
    if (end == field || *end != '/' || runnable <= 0 || runnable > INT_MAX) return -1;
    return static_cast<int>(runnable);
}

std::uint64_t kmb_SYS_processor_count() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // An unknown count still leaves the thread that asks.
    return count > 0 ? static_cast<std::uint64_t>(count) : 1;
}

std::uint64_t kmb_THR_watch_slices() { return watch_slices; }
