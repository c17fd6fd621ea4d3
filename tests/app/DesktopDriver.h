#pragma once
// Drives the real X display the way a user does, with xdotool, while the
// window thread keeps handling events (dialogs run their own loops meanwhile).

#include "tests/support/EventLoop.h"

#include <string>

namespace desktopdriver {

// Whether the tests run on a real X display (xcb); on Qt's offscreen platform
// xdotool has no window to type into or click on.
bool OnRealDisplay();

// Runs a shell command on another thread while this one handles events;
// returns its exit status. A modal window still open two seconds after the
// command ended is a test failure, and is closed so that the test goes on.
int RunWhilePumping(const std::string& command, std::string* output = nullptr);

// xdotool with the given arguments; its exit status.
int Xdo(const std::string& arguments);

// Shell command that waits for a visible window matching `criteria` (xdotool
// search options, such as --name '^Pivora$') and sets $w to the first one.
// xdotool gives up when a window it is looking at vanishes in the middle of
// the search (the toolkit's short-lived windows at start-up), so the search
// is tried again then, for up to about 60 seconds.
std::string FindWindowCommand(const std::string& criteria);

// Shell command that waits for a visible window with exactly this title, or
// this title after a movie's name and " — " (the main window with a movie),
// and gives it the keyboard focus (there is no window manager to do it).
std::string FocusCommand(const std::string& title);
bool FocusWindow(const std::string& title);

// Focuses the window and presses the keys (xdotool key names, space separated).
bool PressKeys(const std::string& title, const std::string& keys);

// Moves the pointer to the screen position and clicks the left button.
bool ClickAt(int screenX, int screenY);

} // namespace desktopdriver
