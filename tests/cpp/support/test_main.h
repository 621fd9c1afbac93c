#pragma once

// The main of every C++ test program (test_main.cpp). After the last test it stops the process-wide
// asynchronous runtime, as the Python module's exit hook does, then runs the steps registered here, in order:
// every thread the program started ends before main returns, so none is still running while static objects
// are destroyed and the libraries clean up at exit.
//
// Every test case has a deadline, kept by a thread of its own that needs nothing of the case's threads: a case (its
// fixture's set-up and tear-down included) that has not ended 60 s after it began, or 30 s after its first failure
// (half the limit, when the limit is shorter), fails there. The program then names the case and its first failure, ends
// the processes the test started (its children and theirs, a stopped one included) and exits with status 1: a case
// blocked for good in a blocking call is a named failure within a minute, whether the program runs one case or all of
// them. A suite's set-up and tear-down and the program's end have the same limit. KESTRELON_TEST_DEADLINE=<seconds>
// sets the limit (0: none, as under a debugger); a build with a sanitizer has five times as long.

#include <functional>

namespace support {

// Registers a step that ends something the tests started and kept for the whole program (stand-ins shared by
// every test, a client library's threads). Returns true, so that it can initialise a static.
bool at_test_program_end(std::function<void()> step);

}  // namespace support
