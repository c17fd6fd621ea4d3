/*
 * Supports the widget tests with one process-wide QApplication, log reads measured by byte offset
 * so a test sees only what it appended, and helpers that paint into images and compare opaque
 * pixel colours.
 */
#include "tests/ui/WidgetTestSupport.h"

#include "tests/support/TestSupport.h"
#include "util/Utils.h"

#include <QApplication>

#include <memory>

namespace widgettest {

void EnsureApplication()
{
    // Static because QApplication keeps references to argc and argv for its whole life; the
    // application object is never deleted, so it lasts the whole test run.
    static int argc = 1;
    static char name[] = "pivora_ui_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    (void)app;
}

size_t LogSize() { return testsupport::ReadFile(LogFilePath()).size(); }

std::string LogSince(size_t offset)
{
    const std::string log = testsupport::ReadFile(LogFilePath());
    // An offset at or past the end, such as one taken before the file existed, gives empty text.
    return offset < log.size() ? log.substr(offset) : std::string();
}

QImage BlankImage(int width, int height, QColor fill)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QColor At(const QImage& image, int x, int y)
{
    QColor c = image.pixelColor(x, y);
    // Alpha is forced to 255 so two colours compare on red, green and blue only.
    c.setAlpha(255);
    return c;
}

} // namespace widgettest
