// Long work in the window thread: the window paints itself whole and takes
// the window system's events meanwhile, while the user's input is dropped.
#pragma once

// Takes every pending event: paints, exposures after a restore, resizes and
// close requests are handled, the user's input is dropped.
void TakeEventsDroppingInput();
