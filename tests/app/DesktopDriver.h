#pragma once
// Drives the real X display the way a user does, with xdotool, while the
// window thread keeps handling events (dialogs run their own loops meanwhile).

#include <QApplication>

#include <chrono>
#include <functional>
#include <string>

namespace desktopdriver {

// The process's QApplication on this thread, made on first use, never destroyed.
QApplication& Application();

// Runs the event loop until `done` is true (true) or the timeout passes (false).
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
void PumpFor(std::chrono::milliseconds duration);

// Runs a shell command on another thread while this one handles events;
// returns its exit status.
int RunWhilePumping(const std::string& command, std::string* output = nullptr);

// xdotool with the given arguments; its exit status.
int Xdo(const std::string& arguments);

// Waits for a visible window with exactly this title and gives it the keyboard
// focus (there is no window manager to do it).
bool FocusWindow(const std::string& title);

// Focuses the window and presses the keys (xdotool key names, space separated).
bool PressKeys(const std::string& title, const std::string& keys);

// Moves the pointer to the screen position and clicks the left button.
bool ClickAt(int screenX, int screenY);

} // namespace desktopdriver
