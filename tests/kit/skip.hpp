// When a test cannot run here.  Every test that gives up goes through
// FFTBENCH_SKIP with one of these reasons:
//   Lack::tool, Lack::privilege  the machine lacks a program the test runs or
//       a right it needs (dropping to nobody, a private mount namespace):
//       outside CI the test skips and says why; in CI (FFTBENCH_CI set to
//       anything but 0), where everything is installed and allowed, the same
//       is a failure.
//   Lack::build  the case does not apply to this build (an emulated or a
//       sanitizer build): it skips everywhere, CI included.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testing_support {

enum class Lack { tool, privilege, build };

inline bool inCi()
{
    const char* ci = std::getenv("FFTBENCH_CI");
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "0") != 0;
}

inline bool skipFails(Lack lack) { return lack != Lack::build && inCi(); }

} // namespace testing_support

// Ends the test: a skip, or in CI a failure, naming `reason` (anything that
// streams into a gtest message).
#define FFTBENCH_SKIP(lack, reason)                                                                \
    do {                                                                                           \
        if (::testing_support::skipFails(lack))                                                    \
            FAIL() << reason << " (FFTBENCH_CI is set: CI must run this test)";                    \
        GTEST_SKIP() << reason;                                                                    \
    } while (false)
