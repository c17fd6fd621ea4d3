#pragma once
// The main window's drawn controls for the keyboard and assistive technology:
// the five buttons, named, then the job list with its rows.

class DrawnControls;
class Pivora;

// Adds them to `controls`; call once the window's parts exist.
void AddMainWindowControls(DrawnControls& controls, const Pivora& pivora);
