// The door through which the program's end-to-end tests reach a host: the
// headless runner with its options (the real editor under a script, with
// the boards and sinks a command line would choose). Tests of the program
// include this, never a host header of their own.
#pragma once

#include "host/headless/runner.hpp"
