#include "kalvex/runtime/base/threads.h"

#include <unistd.h>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

kmb_THR_create_function kmb_THR_create_thread = pthread_create;
kmb_THR_join_function kmb_THR_join_thread = pthread_join;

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
struct Worker {
    pthread_t handle{};
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t change = PTHREAD_COND_INITIALIZER;
    kmb_Thread* task = nullptr;  // set by the fork, cleared when the task has returned
    Worker* next_idle = nullptr;
};

pthread_mutex_t idle_lock = PTHREAD_MUTEX_INITIALIZER;
Worker* idle_workers = nullptr;

void* worker_entry(void* record) {
    Worker& worker = *static_cast<Worker*>(record);
    pthread_mutex_lock(&worker.lock);
    for (;;) {
        while (worker.task == nullptr) pthread_cond_wait(&worker.change, &worker.lock);
        kmb_Thread& thread = *worker.task;
        pthread_mutex_unlock(&worker.lock);
        run_task(thread);
        pthread_mutex_lock(&worker.lock);
        worker.task = nullptr;
        pthread_cond_broadcast(&worker.change);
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

// Tests that replace thread creation or the wait see one thread created and
// one joined per fork, as the seams promise; the parked threads serve every
// other run.
bool seams_replaced() { return kmb_THR_create_thread != pthread_create || kmb_THR_join_thread != pthread_join; }

void start_task(kmb_Thread& thread, kmb_THR_task task, void* data, bool blank_line_first) {
    thread.data = data;
    thread.task = task;
    thread.done = 0;
    thread.ran_inline = 0;
    thread.worker = nullptr;
    if (seams_replaced()) {
        if (kmb_THR_create_thread(&thread.handle, nullptr, thread_entry, &thread) == 0) return;
    } else if (Worker* worker = take_worker()) {
        pthread_mutex_lock(&worker->lock);
        worker->task = &thread;
        pthread_cond_broadcast(&worker->change);
        pthread_mutex_unlock(&worker->lock);
        thread.worker = worker;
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
    if (thread.ran_inline) return;
    kmb_THR_join(thread);
}

void kmb_THR_join(kmb_Thread& thread) {
    if (auto* worker = static_cast<Worker*>(thread.worker)) {
        pthread_mutex_lock(&worker->lock);
        while (worker->task != nullptr) pthread_cond_wait(&worker->change, &worker->lock);
        pthread_mutex_unlock(&worker->lock);
        thread.worker = nullptr;
        pthread_mutex_lock(&idle_lock);
        worker->next_idle = idle_workers;
        idle_workers = worker;
        pthread_mutex_unlock(&idle_lock);
        return;
    }
    int error = kmb_THR_join_thread(thread.handle, nullptr);
    if (error != 0) kmb_ERR_thread_wait_failed(error);
}

std::uint64_t kmb_SYS_processor_count() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // An unknown count still leaves the thread that asks.
    return count > 0 ? static_cast<std::uint64_t>(count) : 1;
}
