// The program's start and end, in their fixed order. Main thread.
#pragma once

namespace luma::app {

// Runs Lumawell with the process arguments and returns the event loop's exit code.
int run(int argc, char** argv);

} // namespace luma::app
