#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// Two-way fork and join: a task starts one piece of work on a thread of its
// own, does another piece itself, then waits for the first. The pieces work on
// disjoint data, and the forking thread reads the forked piece's results only
// after the wait. A thread whose piece has been joined parks and runs a later
// fork's piece instead of a new thread being made for it (threads.cpp says
// why).
//
//     kmb_Thread thread;
//     kmb_THR_fork(thread, left_half, &left_arguments);
//     right_half_inline(&right_arguments);
//     kmb_THR_wait(thread);
//
// Exceptions must not leave a task function; tasks that can meet one catch it.

struct kmb_Thread;
using kmb_THR_task = void (*)(kmb_Thread& thread);

// One per forked piece, owned by the forking caller (usually on its stack) until
// the wait.
struct kmb_Thread {
    pthread_t handle;        // valid only when the thread was created
    void* data;              // the task's argument block
    std::uint32_t done;      // cleared by fork, set to 1 when the task has returned
    std::uint32_t ran_inline;  // 1 when no thread could be made and the task already ran
    std::uint32_t withdrawn;   // 1 when kmb_THR_withdraw took the task back unstarted
    kmb_THR_task task;
    void* worker;  // the parked thread running the task; null when the task has a thread of its own
};

// Starts the task on a new thread. When no thread can be created it prints
// "Warning: Unable to create thread." and runs the task itself before returning,
// so the work is done, only not in parallel.
void kmb_THR_fork(kmb_Thread& thread, kmb_THR_task task, void* data);
// The same with a blank line before the warning, for forks that may interrupt a
// status line.
void kmb_THR_fork_nl(kmb_Thread& thread, kmb_THR_task task, void* data);

// Waits for the task unless it ran inline or was withdrawn.
void kmb_THR_wait(kmb_Thread& thread);
// Takes a forked task back when no thread has started it yet: it never runs,
// and kmb_THR_wait returns at once. Returns whether the task is withdrawn;
// false, doing nothing, when it has started, ran inline or has a thread of its
// own, and kmb_THR_wait then waits for it as usual. For pieces of work that
// the forking thread knows need no more hands.
bool kmb_THR_withdraw(kmb_Thread& thread);
// Waits for the thread; a failed wait is a fatal stop.
void kmb_THR_join(kmb_Thread& thread);

// The number of online processors: the default thread count of a computation.
std::uint64_t kmb_SYS_processor_count();
// The number of threads on the machine that run or wait for a processor, the
// caller among them; -1 when it cannot be read.
int kmb_SYS_runnable_threads();

// Seams for tests, so that a refused thread creation, a failed wait and a
// crowded machine can be exercised. They hold pthread_create, pthread_join and
// kmb_SYS_runnable_threads; nothing else sets them. The count's seam may be
// changed while forks are in flight, and the change is seen within a
// millisecond.
using kmb_THR_create_function = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using kmb_THR_join_function = int (*)(pthread_t, void**);
using kmb_THR_count_function = int (*)();
extern kmb_THR_create_function kmb_THR_create_thread;
extern kmb_THR_join_function kmb_THR_join_thread;
extern std::atomic<kmb_THR_count_function> kmb_THR_runnable_threads;
// How many slices of a watch (a few dozen pauses each) the calling thread has
// spent waiting for a worker or an offer, so that a test can tell a thread
// that parked at once from one that watched without timing either.
std::uint64_t kmb_THR_watch_slices();
