#pragma once
// Whether the main window's preview shows a picture.

#include <QImage>

// `windowShot` is the main window grabbed at 96 DPI, with the 320x240 test
// picture letterboxed in the preview (10 to 310 each way): a third of the
// points looked at must be lit, not the black of an empty preview.
bool ShowsAPicture(const QImage& windowShot);
