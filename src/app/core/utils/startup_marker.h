#pragma once
// Start-up timing for measurements made from outside the program.
//
// With TIDEWICK_STARTUP_MARKER set, every mark prints one line to the
// standard error stream:
//
//   tidewick-startup: <name> <ms> ms monotonic_ns=<ns> cpu_ms=<cpu>
//
// <ms> counts from the start of the process: from the CLOCK_MONOTONIC time in
// nanoseconds that a launcher puts in the variable just before it starts the
// program, or, when the variable holds a small number such as "1", from the
// start time the kernel keeps for the process (10 ms steps). <ns> is
// CLOCK_MONOTONIC at the mark, for tools that keep their own clock; <cpu> the
// processor time the process has used so far, all threads together.
// Without the variable a mark costs one test of a flag.

namespace tw::startup {

bool markersEnabled();

// Prints the mark's line when markers are enabled; name is one word.
void mark(const char* name);

}  // namespace tw::startup
