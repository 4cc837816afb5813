#pragma once

namespace talomir {

// A desktop log-out or `kill` (SIGTERM, SIGHUP) ends the program through its
// normal shut-down, so that temporary files and folders of the run are removed:
// every event loop is left, and any loop started afterwards (the frame's own,
// a message box of the start-up) ends at once. Call once the application object
// exists.
void quitOnTerminationSignals();

}  // namespace talomir
