#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit, so that the window's shutdown (settings
// and tasks saved once) runs as for any other way of quitting. `quit` runs on the event loop's
// thread for each signal; without one the event loop is told to quit.
void QuitEventLoopOnSignals(std::function<void()> quit = {});
