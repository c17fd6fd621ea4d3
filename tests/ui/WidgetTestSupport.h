#pragma once
// Helpers for the drawing and widget tests: a GUI application, the log file,
// and pixel checks on painted images.

#include <QColor>
#include <QImage>

#include <ostream>
#include <string>

namespace widgettest {

// Creates the one QApplication of the test program on first use.
void EnsureApplication();

// Length of the log file now, and the text appended to it since `offset`.
size_t LogSize();
std::string LogSince(size_t offset);

// A white ARGB32 image to paint into.
QImage BlankImage(int width, int height, QColor fill = Qt::white);

// Pixel colour without alpha, for comparisons.
QColor At(const QImage& image, int x, int y);

} // namespace widgettest

// Readable colours in test failures.
inline void PrintTo(const QColor& color, std::ostream* out)
{
    *out << "rgb(" << color.red() << ", " << color.green() << ", " << color.blue() << ")";
}
