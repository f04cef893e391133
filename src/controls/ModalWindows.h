// A modal window and the windows it stands on. The window system keeps a
// dialog above the window it is told is its owner; a modal window opened
// from another modal one names that one, not merely its parent widget. A
// modal window minimised alone would leave its owners on screen but deaf to
// every key and click, so it goes down and comes back with them.
#pragma once

#include <memory>

class QObject;
class QWidget;

// The window that window was opened over: the window the window system holds
// as its owner, else the window of its parent widget; none for the top.
QWidget* OwnerOf(const QWidget& window);

// The window a window opened now opens over: the top modal window, else the
// active one, else (between one window closing and the next becoming active,
// while WatchModalWindows runs) the window last active that is still on
// screen; none when there is no such window.
QWidget* OpenerWindow();

// Before a window is run modally: the window it opens over is OpenerWindow(),
// else its parent's; the window system is told so. A window over no shown
// window is left as it is.
void KeepAboveOpener(QWidget& window);

// Minimises window together with its owners up to the program's top window.
// When the user restores any of them, all come back, window on top.
void MinimiseWithOwners(QWidget& window);

// Watches every window of the program from now on, whichever way it is
// closed or minimised (its own buttons, its title bar, the window manager):
// - a window with an owner that closes while it is active leaves its owner
//   (or the modal window still open) active, with the focus where it was:
//   the window manager may otherwise keep the focus for itself;
// - a modal window minimised takes its owners down with it
//   (MinimiseWithOwners);
// - a window of the program restored or activated while the top modal
//   window is minimised brings that window back on top with its owners.
// The watch lasts as long as the object returned.
std::unique_ptr<QObject> WatchModalWindows();
