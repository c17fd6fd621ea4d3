// Renders the widgets and the artwork into PNG files for a person to look at:
//   ui_widget_shots OUTPUT_FOLDER
// buttons.png: the five main-window buttons normal, under the pointer and disabled;
// artwork.png: every picture and the program icon; pane.png: the job list pane
// with a few jobs beside its scroll bar; pane-scrolled.png: twelve jobs scrolled
// to the bottom.

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "transcode/TranscodeJob.h"
#include "tests/ui/PaneTestJobs.h"
#include "ui/D2DManager.h"
#include "ui/JobListPane.h"
#include "ui/JobListScrollBar.h"
#include "ui/RoundButton.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fill colour behind the buttons and the pane, so their transparent edges show against a plain
// grey.
const QColor kWindowBackground(211, 211, 211);

// Enlarges the image by a whole-number zoom with nearest-pixel scaling, so each source pixel
// becomes a sharp zoom×zoom block. It writes the result as a PNG to folder/name and prints the
// path, or reports the failure on stderr and returns false.
bool Save(const QImage& image, const std::string& folder, const char* name, int zoom)
{
    const std::string path = folder + "/" + name;
    const QImage shown = image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!shown.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

QImage Buttons(HWND window)
{
    const uint16_t pictures[] = {153, 158, 147, 151, 152};
    // Five buttons 60 pixels apart from x 15 end at 15+4·60+50 = 305, inside the 315 width. Three
    // rows of 60 after a 10-pixel top margin make 190 rows.
    QImage image(315, 3 * 60 + 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(kWindowBackground);
    QPainter painter(&image);
    // The rows are the normal look, the look under the pointer, and the disabled look; only row 2
    // passes false for the flag look != 2.
    for (int look = 0; look < 3; ++look) {
        for (int i = 0; i < 5; ++i) {
            const float x = 15.0f + 60.0f * static_cast<float>(i);
            const float y = 10.0f + 60.0f * static_cast<float>(look);
            RoundButton button(window, x, y, ToPixelsX(50), ToPixelsY(50), [] {}, ToPixelsY(32), look != 2,
                               pictures[i]);
            if (look == 1) {
                // A mouse move to the button's centre (x+25, y+25, half its 50-pixel size) gives
                // it its under-the-pointer look before it is painted.
                button.HandleMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(static_cast<int>(x) + 25,
                                                                               static_cast<int>(y) + 25));
            }
            button.Paint(painter);
        }
    }
    return image;
}

QImage Artwork()
{
    const uint16_t ids[] = {147, 151, 152, 153, 154, 155, 156, 157, 158};
    // Ten 56-pixel slots after an 8-pixel margin: nine hold the bitmaps and the tenth holds the
    // 48-pixel icon. The height of 64 leaves 8 above and below 48.
    QImage image(10 * 56 + 8, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // A checkerboard shows where the pictures are transparent.
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            // x and y are multiples of 8, so (x+y)/8 changes parity from each cell to its
            // neighbour, alternating the two greys.
            painter.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(255, 255, 255) : QColor(220, 220, 220));
        }
    }
    int x = 8;
    for (uint16_t id : ids) {
        // An id with no bitmap leaves bare checkerboard, but x still advances, so later pictures
        // keep their slots.
        if (const QImage* picture = GetBitmap(id)) {
            painter.drawImage(x, 8, *picture);
        }
        x += 56;
    }
    painter.drawImage(QRect(x, 8, 48, 48), QImage(QStringLiteral(":/icon/161-256.png")));
    return image;
}

// The pane with a few jobs, or with twelve scrolled to the bottom.
QImage Pane(HWND window, bool scrolled)
{
    panetest::JobListWithRecords jobs;
    jobs.Add("/home/ann/Movies/holiday.mp4", 1000, false);
    jobs.Add("/home/ann/Movies/birthday party in the garden with everyone.mov", 457, false);
    jobs.Add("/media/card/DCIM/100/clip0001.mp4", 0, true);
    jobs.Add("/home/ann/Movies/concert.avi", 0, false);
    jobs.Add("wedding.3gp", 0, false);
    // In the scrolled shot, seven more jobs bring the list to twelve.
    for (int i = 0; scrolled && i < 7; ++i) {
        jobs.Add("/home/ann/Movies/extra" + std::to_string(i) + ".mp4", 999, false);
    }

    JobListPane pane(window, ToPixelsX(321), ToPixelsY(10), ToPixelsX(301), ToPixelsY(361), jobs.List());
    JobListScrollBar scrollBar(window, &pane, ToPixelsX(622), ToPixelsY(10), ToPixelsX(20), ToPixelsY(361));
    // The range is set from the pane's jobs first, because scrolling to the bottom depends on it.
    scrollBar.UpdateRange();
    if (scrolled) {
        scrollBar.OnScroll(SB_BOTTOM);
    }

    // 651×381 reaches past the scroll bar's right edge at 622+20 = 642 and the pane's bottom at
    // 10+361 = 371.
    QImage image(static_cast<int>(ToPixelsX(651)), static_cast<int>(ToPixelsY(381)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(kWindowBackground);
    QPainter painter(&image);
    pane.HandleMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(607, 73));   // pointer over row 1's X
    pane.Paint(painter);
    // The scroll bar is a separate Qt control, so it is rendered into the same painter at its own
    // position, not by the pane's Paint.
    scrollBar.Control()->render(&painter, scrollBar.Control()->pos());
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    // Drawing resources, the 96 dpi scale and the render target are set up before any widget is
    // made, and released after the last image.
    CreateSharedDrawingResources();
    SetDesktopDpi(96.0f, 96.0f);
    EnsureRenderTarget();
    MessageWindow window;
    window.resize(static_cast<int>(ToPixelsX(651)), static_cast<int>(ToPixelsY(381)));
    // The message window serves as the main window only while the shots are drawn, and is cleared
    // before resources are released.
    g_hwndMain = &window;

    const std::string folder = argv[1];
    // Each later Save is evaluated before && ok, so one failed write does not skip the rest; any
    // failure makes the exit code 1.
    bool ok = Save(Buttons(&window), folder, "buttons.png", 2);
    ok = Save(Artwork(), folder, "artwork.png", 2) && ok;
    ok = Save(Pane(&window, false), folder, "pane.png", 1) && ok;
    ok = Save(Pane(&window, true), folder, "pane-scrolled.png", 1) && ok;
    g_hwndMain = nullptr;
    ReleaseDrawingResources();
    return ok ? 0 : 1;
}
