#include "app/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

MainFrame::MainFrame(QWidget* client, QSize clientSize, Callbacks callbacks)
    : callbacks(std::move(callbacks))
{
    setWindowTitle("Pivora");
    QIcon icon;
    icon.addFile(":/icon/161-48.png");
    icon.addFile(":/icon/161-256.png");
    setWindowIcon(icon);

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(AddCommand("E&xit", IDM_EXIT));
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(AddCommand("&About ...", IDM_ABOUT));

    // The accelerator table: keys that run the same commands as the menu and
    // the buttons, whatever the buttons show.
    struct Accelerator {
        QKeySequence keys;
        uint16_t commandId;
    };
    const Accelerator accelerators[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Slash), IDM_ABOUT},
        {QKeySequence(Qt::ALT | Qt::Key_Question), IDM_ABOUT},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_OPEN},
        {QKeySequence(Qt::Key_Left), ID_ROTATE_ANTICLOCKWISE},
        {QKeySequence(Qt::Key_Right), ID_ROTATE_CLOCKWISE},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_SAVE},
        {QKeySequence(Qt::Key_Space), ID_PLAY_PAUSE},
    };
    for (const Accelerator& accelerator : accelerators) {
        QAction* action = AddCommand(QString(), accelerator.commandId);
        action->setShortcut(accelerator.keys);
        addAction(action);
    }

    client->setFixedSize(clientSize);
    setCentralWidget(client);
    // Not resizable: the frame always fits the fixed client and the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QAction* MainFrame::AddCommand(const QString& text, uint16_t commandId)
{
    auto* action = new QAction(text, this);
    action->setData(commandId);
    connect(action, &QAction::triggered, this, [this, commandId] {
        if (callbacks.onCommand) {
            callbacks.onCommand(commandId);
        }
    });
    return action;
}

QAction* MainFrame::FindAccelerator(uint16_t commandId) const
{
    for (QAction* action : actions()) {
        if (action->data().toUInt() == commandId && !action->shortcut().isEmpty()) {
            return action;
        }
    }
    return nullptr;
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The frame goes only when the client's owner destroys it.
    event->ignore();
    if (callbacks.onClose) {
        callbacks.onClose();
    }
}

void MainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (callbacks.onMove) {
        callbacks.onMove();
    }
}
