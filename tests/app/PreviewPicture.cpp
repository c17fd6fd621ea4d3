/*
 * Samples a 26 by 20 grid of window points 10 pixels apart and calls the preview a picture when
 * more than a third of them (174 of 520) have red, green and blue summing above 90.
 */
#include "tests/app/PreviewPicture.h"

#include <QColor>

bool ShowsAPicture(const QImage& windowShot)
{
    int lit = 0;
    int looked = 0;
    for (int y = 60; y < 260; y += 10) {
        for (int x = 30; x < 290; x += 10) {
            const QColor c = windowShot.pixelColor(x, y);
            lit += c.red() + c.green() + c.blue() > 90 ? 1 : 0;
            ++looked;
        }
    }
    return lit > looked / 3;
}
