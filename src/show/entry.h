// The program entry of the show: start-up, frame loop and shutdown.
#pragma once

// Runs the whole show in the current directory; returns the exit status
// (failures end the process themselves).
int korvane_main();
