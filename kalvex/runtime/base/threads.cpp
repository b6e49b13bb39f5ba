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

void start_task(kmb_Thread& thread, kmb_THR_task task, void* data, bool blank_line_first) {
    thread.data = data;
    thread.task = task;
    thread.done = 0;
    thread.ran_inline = 0;
    if (kmb_THR_create_thread(&thread.handle, nullptr, thread_entry, &thread) == 0) return;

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
    int error = kmb_THR_join_thread(thread.handle, nullptr);
    if (error != 0) kmb_ERR_thread_wait_failed(error);
}

std::uint64_t kmb_SYS_processor_count() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // An unknown count still leaves the thread that asks.
    return count > 0 ? static_cast<std::uint64_t>(count) : 1;
}
