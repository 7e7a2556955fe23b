// soakbench's frame: options, the log and its lock, the memory check, the
// workers (one process per chosen processor), the watcher that gathers
// their seconds into the series and the summary, and the exit status.
#pragma once

#include "soak/worker.hpp"

namespace soak {

// The whole program.  Returns the exit status: harness::statusOk when every
// result was right, statusWrongResult when one was not, statusLogUnopened
// when the soak could not run (an option, the log, the memory, a worker) or
// was stopped, statusWriteFailed when the log or the console could not be
// written; the highest that applies.  (Without the build's fused
// multiply-add the program never gets here: support/cpucheck.hpp.)
int soakMain(int argc, const char* const* argv, const Transforms& transforms);

} // namespace soak
