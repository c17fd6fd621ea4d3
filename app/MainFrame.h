#pragma once
// The top-level window around the main window's client widget: title, icon,
// the menu bar and the keyboard accelerators. The client area keeps its fixed
// size; menu choices and accelerators arrive as command ids, and closing or
// moving the frame is handed on, so that the client's owner decides.

#include <QMainWindow>

#include <cstdint>
#include <functional>

class QAction;

// Command ids of the menu and the accelerators.
constexpr uint16_t IDM_ABOUT = 104;
constexpr uint16_t IDM_EXIT = 105;
constexpr uint16_t ID_OPEN = 32773;
constexpr uint16_t ID_ROTATE_CLOCKWISE = 32774;
constexpr uint16_t ID_ROTATE_ANTICLOCKWISE = 32775;
constexpr uint16_t ID_SAVE = 32776;
constexpr uint16_t ID_PLAY_PAUSE = 32778;

class MainFrame : public QMainWindow {
public:
    struct Callbacks {
        std::function<void(uint16_t commandId)> onCommand;
        std::function<void()> onClose;
        std::function<void()> onMove;
    };

    // Takes `client` as its central widget, sized `clientSize` (logical pixels) for good.
    MainFrame(QWidget* client, QSize clientSize, Callbacks callbacks);

    // The first accelerator that runs `commandId`, or nullptr.
    QAction* FindAccelerator(uint16_t commandId) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QAction* AddCommand(const QString& text, uint16_t commandId);

    Callbacks callbacks;
};
