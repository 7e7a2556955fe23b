// A worker: one process pinned to one processor, running the load's
// transforms over and over in its own copy of the blocked transform's
// arena and twiddle slots, every result checked against its known digest.
//
// Time is cut into seconds on one axis for every worker: second s is
// [loadStart + s, loadStart + s + 1); the idle seconds before the load are
// negative, the cool-down seconds follow it.  At the end of each second,
// outside any transform, the worker takes a snapshot of its processor's
// conditions (support/conditions.hpp) and sends one Record to the watcher.
// In the load each second runs one task, the same on every worker: task
// s mod the number of tasks.  Only the transform call lies inside the
// timed interval (support::start_time, support::end_time); the check, the
// snapshot and the message fall between intervals.
#pragma once

#include "soak/tables.hpp"
#include "support/conditions.hpp"

#include <csignal>
#include <ctime>

namespace soak {

// What a worker tells the watcher at the end of a second.
struct Record {
    int worker; // its index among the chosen processors
    int second;
    int phase;
    int task; // index into the tasks, -1 outside the load
    bool last;
    int error;                // errno where the worker could not start (then last)
    unsigned long long done;  // transforms finished in the second
    unsigned long long wrong; // of them with a result unlike the known one
    double busy;              // seconds inside their timed intervals
    support::Snapshot shot;
};

// The transforms the program times: the blocked transform of each
// precision, chosen by size as blockbench chooses (programs/soakbench.hpp).
struct Transforms {
    void (*sp)(int p, int n);
    void (*dp)(int p, int n);
};

// The schedule every worker follows.
struct Schedule {
    timespec loadStart; // CLOCK_MONOTONIC
    int idleSeconds;
    int loadSeconds;
    int coolSeconds;
    int taskCount;
    Task tasks[maxTasks];
};

inline Phase phaseOf(const Schedule& s, int second)
{
    return second < 0 ? idle : second < s.loadSeconds ? load : cool;
}

// A test build's planted fault: from load second `second` on, the worker
// on processor `cpu` flips one bit in the results of `count` transforms.
struct Plant {
    int cpu = -1;
    int second = 0;
    int count = 0;
};

// Set by the signal that stops a worker: it ends after the transform it is in.
extern volatile std::sig_atomic_t stopWorker;

// One worker's whole run, from its first second to its last (or until
// stopWorker), each Record written to fd.  zones: the zones whose
// temperatures it reads (the first worker reads them all, the others none).
// Returns false when a Record could not be written (the watcher is gone).
bool runWorker(const Schedule& schedule, const Transforms& transforms, int worker, int cpu,
               const support::Zones& zones, int fd, const Plant& plant);

} // namespace soak
