#pragma once
// Anything the main window asks to draw itself during its paint.

class QPainter;

class Paintable {
public:
    // Draws into the main window's painter; runs on the window thread only.
    virtual void Paint(QPainter& renderTarget) = 0;
    virtual ~Paintable() = default;
};
