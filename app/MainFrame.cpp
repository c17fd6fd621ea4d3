/*
 * Sets up the program's main window. A table of MenuCommand entries becomes the menu bar: each
 * entry is a QAction that carries its command id in data() and reports through the onCommand
 * callback. Lookups by id search the frame's own actions. Closing and moving are handed on to the
 * callbacks, and closing never destroys the frame.
 */
#include "app/MainFrame.h"

#include <QAction>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QtGlobal>

namespace {
// The menus' titles; every text of the table is translated where it is shown.
constexpr char kFileMenu[] = QT_TRANSLATE_NOOP("Pivora", "&File");
constexpr char kMovieMenu[] = QT_TRANSLATE_NOOP("Pivora", "&Movie");
constexpr char kGoMenu[] = QT_TRANSLATE_NOOP("Pivora", "&Go");
constexpr char kHelpMenu[] = QT_TRANSLATE_NOOP("Pivora", "&Help");
} // namespace

// Built once, on the first call. An entry with a null text is a separator, and an entry may have
// several keys: About has two.
const std::vector<MenuCommand>& MainMenuCommands()
{
    static const std::vector<MenuCommand> commands = {
        {kFileMenu, QT_TRANSLATE_NOOP("Pivora", "&Open…"), ID_OPEN, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {kFileMenu, QT_TRANSLATE_NOOP("Pivora", "&Save…"), ID_SAVE, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {kFileMenu, QT_TRANSLATE_NOOP("Pivora", "&Quick save"), ID_QUICK_SAVE,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {kFileMenu, QT_TRANSLATE_NOOP("Pivora", "Save &all remaining with this turn"), ID_SAVE_ALL_REMAINING,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}},
        {kFileMenu, nullptr, 0, {}},
        {kFileMenu, QT_TRANSLATE_NOOP("Pivora", "E&xit"), IDM_EXIT, {}},
        {kMovieMenu, QT_TRANSLATE_NOOP("Pivora", "&Play/Pause"), ID_PLAY_PAUSE, {QKeySequence(Qt::Key_Space)}},
        {kMovieMenu, QT_TRANSLATE_NOOP("Pivora", "Turn &clockwise"), ID_ROTATE_CLOCKWISE,
         {QKeySequence(Qt::Key_Right)}},
        {kMovieMenu, QT_TRANSLATE_NOOP("Pivora", "Turn &anti-clockwise"), ID_ROTATE_ANTICLOCKWISE,
         {QKeySequence(Qt::Key_Left)}},
        {kMovieMenu, nullptr, 0, {}},
        {kMovieMenu, QT_TRANSLATE_NOOP("Pivora", "&Full screen"), ID_FULL_SCREEN, {QKeySequence(Qt::Key_F11)}},
        {kGoMenu, QT_TRANSLATE_NOOP("Pivora", "&Next movie"), ID_NEXT_MOVIE, {QKeySequence(Qt::Key_PageDown)}},
        {kGoMenu, QT_TRANSLATE_NOOP("Pivora", "&Previous movie"), ID_PREVIOUS_MOVIE, {QKeySequence(Qt::Key_PageUp)}},
        {kGoMenu, nullptr, 0, {}},
        {kGoMenu, QT_TRANSLATE_NOOP("Pivora", "&Forward 5 seconds"), ID_JUMP_FORWARD,
         {QKeySequence(Qt::CTRL | Qt::Key_Right)}},
        {kGoMenu, QT_TRANSLATE_NOOP("Pivora", "&Back 5 seconds"), ID_JUMP_BACK,
         {QKeySequence(Qt::CTRL | Qt::Key_Left)}},
        {kGoMenu, QT_TRANSLATE_NOOP("Pivora", "To the &start"), ID_JUMP_START,
         {QKeySequence(Qt::Key_Home)}},
        {kGoMenu, QT_TRANSLATE_NOOP("Pivora", "To the &end"), ID_JUMP_END,
         {QKeySequence(Qt::Key_End)}},
        {kHelpMenu, QT_TRANSLATE_NOOP("Pivora", "&Keyboard shortcuts"), IDM_SHORTCUTS, {QKeySequence(Qt::Key_F1)}},
        {kHelpMenu, QT_TRANSLATE_NOOP("Pivora", "&About Pivora"), IDM_ABOUT,
         {QKeySequence(Qt::ALT | Qt::Key_Slash), QKeySequence(Qt::ALT | Qt::Key_Question)}},
    };
    return commands;
}

MainFrame::MainFrame(QWidget* client, QSize minimumClientSize, QSize clientSize, Callbacks callbacks,
                     const std::vector<MenuCommand>& commands)
    : callbacks(std::move(callbacks))
{
    setWindowTitle("Pivora");
    QIcon icon;
    icon.addFile(":/icon/161-48.png");
    icon.addFile(":/icon/161-256.png");
    setWindowIcon(icon);

    // A menu is created the first time its title appears, so menus follow the order of first
    // appearance and one menu's entries need not be next to each other.
    for (const MenuCommand& command : commands) {
        QMenu* menu = FindMenu(command.menu);
        if (menu == nullptr) {
            menu = menuBar()->addMenu(QCoreApplication::translate("Pivora", command.menu));
        }
        if (command.text == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* action = AddCommand(command);
        menu->addAction(action);
        // Also the frame's own, so that the keys work while the menu bar is hidden.
        addAction(action);
    }

    client->setMinimumSize(minimumClientSize);
    setCentralWidget(client);
    // The menu bar's height is added so that the client area itself gets clientSize.
    resize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());
}

QAction* MainFrame::AddCommand(const MenuCommand& command)
{
    auto* action = new QAction(QCoreApplication::translate("Pivora", command.text), this);
    // FindCommand later finds the action by this id; separators, with id 0, never become actions.
    action->setData(command.commandId);
    action->setShortcuts(command.keys);
    // The id is copied, so the lambda holds no reference into the table.
    const uint16_t commandId = command.commandId;
    connect(action, &QAction::triggered, this, [this, commandId] {
        if (callbacks.onCommand) {
            callbacks.onCommand(commandId);
        }
    });
    return action;
}

QMenu* MainFrame::FindMenu(const QString& title) const
{
    for (QAction* entry : menuBar()->actions()) {
        // The menus show their titles in the user's language.
        if (entry->menu() != nullptr && entry->text() == QCoreApplication::translate("Pivora", title.toUtf8())) {
            return entry->menu();
        }
    }
    return nullptr;
}

QAction* MainFrame::FindCommand(uint16_t commandId) const
{
    // Searches the actions added to the frame in the constructor and returns the first with this
    // id, or nullptr, for example for 0.
    for (QAction* action : actions()) {
        if (action->data().toUInt() == commandId) {
            return action;
        }
    }
    return nullptr;
}

QAction* MainFrame::FindAccelerator(uint16_t commandId) const
{
    QAction* action = FindCommand(commandId);
    // Only commands with at least one key count as accelerators.
    return action != nullptr && !action->shortcut().isEmpty() ? action : nullptr;
}

void MainFrame::SetCommandEnabled(uint16_t commandId, bool enabled)
{
    // An unknown id is ignored.
    if (QAction* action = FindCommand(commandId)) {
        action->setEnabled(enabled);
    }
}

void MainFrame::ToggleFullScreen()
{
    // The menu bar is hidden in full screen; the keys still work because every action also belongs
    // to the frame.
    if (isFullScreen()) {
        menuBar()->show();
        showNormal();
    } else {
        menuBar()->hide();
        showFullScreen();
    }
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The frame goes only when the client's owner destroys it.
    event->ignore();
    // Whether the window goes away is up to onClose; without that callback, closing does nothing.
    if (callbacks.onClose) {
        callbacks.onClose();
    }
}

void MainFrame::moveEvent(QMoveEvent* event)
{
    // The base handler runs first, so onMove sees the new position.
    QMainWindow::moveEvent(event);
    if (callbacks.onMove) {
        callbacks.onMove();
    }
}
