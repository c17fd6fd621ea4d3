#pragma once
// The top-level window around the main window's client widget: title, icon,
// the menu bar and the keyboard shortcuts. The client follows the frame's size
// down to its minimum; menu choices and keys arrive as command ids, and closing
// or moving the frame is handed on, so that the client's owner decides.

#include <QKeySequence>
#include <QList>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// Command ids of the menu and the keys.
constexpr uint16_t IDM_ABOUT = 104;
constexpr uint16_t IDM_EXIT = 105;
constexpr uint16_t IDM_SHORTCUTS = 106;
constexpr uint16_t ID_OPEN = 32773;
constexpr uint16_t ID_ROTATE_CLOCKWISE = 32774;
constexpr uint16_t ID_ROTATE_ANTICLOCKWISE = 32775;
constexpr uint16_t ID_SAVE = 32776;
constexpr uint16_t ID_PLAY_PAUSE = 32778;
constexpr uint16_t ID_FULL_SCREEN = 32779;
constexpr uint16_t ID_QUICK_SAVE = 32780;
constexpr uint16_t ID_SAVE_ALL_REMAINING = 32781;
constexpr uint16_t ID_NEXT_MOVIE = 32782;
constexpr uint16_t ID_PREVIOUS_MOVIE = 32783;
constexpr uint16_t ID_JUMP_FORWARD = 32790;
constexpr uint16_t ID_JUMP_BACK = 32791;
constexpr uint16_t ID_JUMP_START = 32792;
constexpr uint16_t ID_JUMP_END = 32793;

// One entry of the menu bar. Entries with the same menu title make one menu;
// menus stand in the order their titles first appear, entries in table order.
struct MenuCommand {
    const char* menu;         // the menu's title with its & mnemonic
    const char* text;         // the entry's text; nullptr for a separator
    uint16_t commandId;
    QList<QKeySequence> keys; // every key that runs it; the first is shown in the menu
};

// The program's menus: File, Movie, Go, Help. A new command is one more row here.
const std::vector<MenuCommand>& MainMenuCommands();

class MainFrame : public QMainWindow {
public:
    struct Callbacks {
        std::function<void(uint16_t commandId)> onCommand;
        std::function<void()> onClose;
        std::function<void()> onMove;
    };

    // Takes `client` as its central widget, never smaller than `minimumClientSize`
    // and starting at `clientSize` (logical pixels). Builds the menus from `commands`.
    MainFrame(QWidget* client, QSize minimumClientSize, QSize clientSize, Callbacks callbacks,
              const std::vector<MenuCommand>& commands = MainMenuCommands());

    // The action that runs `commandId` (menu entry and keys at once), or nullptr.
    QAction* FindCommand(uint16_t commandId) const;
    // The same, only when it has keys.
    QAction* FindAccelerator(uint16_t commandId) const;
    // A disabled command ignores its keys and shows greyed in its menu.
    void SetCommandEnabled(uint16_t commandId, bool enabled);
    // The menu with this title (as in the table, & included), or nullptr.
    QMenu* FindMenu(const QString& title) const;

    // Full screen without the menu bar, and back; the keys keep working.
    void ToggleFullScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QAction* AddCommand(const MenuCommand& command);

    Callbacks callbacks;
};
