#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so that the window's
// shutdown (settings and tasks saved once) runs as for any other way of quitting.
void QuitEventLoopOnSignals();
