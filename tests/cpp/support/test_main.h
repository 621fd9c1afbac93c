#pragma once

// The main of every C++ test program (test_main.cpp). After the last test it stops the process-wide
// asynchronous runtime, as the Python module's exit hook does, then runs the steps registered here, in order:
// every thread the program started ends before main returns, so none is still running while static objects
// are destroyed and the libraries clean up at exit. A test that failed and has not ended 30 s later (its teardown
// waiting for a task that never ends) ends the program with its name and first failure, rather than hanging.

#include <functional>

namespace support {

// Registers a step that ends something the tests started and kept for the whole program (stand-ins shared by
// every test, a client library's threads). Returns true, so that it can initialise a static.
bool at_test_program_end(std::function<void()> step);

}  // namespace support
