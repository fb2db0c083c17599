#pragma once
// Named steps of imports and exports at which a test can end the program as
// abruptly as a power cut, to prove that the next start finds every job whole.
// Inert unless the environment variable TIDEWICK_TEST_CRASH_AT names the step.

namespace tw {

inline constexpr const char* kCrashAtVariable = "TIDEWICK_TEST_CRASH_AT";

// Kills the process (SIGKILL) when TIDEWICK_TEST_CRASH_AT equals step.
void bundleCrashPoint(const char* step);

}  // namespace tw
