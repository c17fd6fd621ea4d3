/*
 * Builds a fixed-size modal dialog with the program's icon on the left and, to its right, the
 * name, a line on what the program does, a credits line and an OK button. Run shows it and reduces
 * whatever ended it to kOk or kCancel.
 */
#include "app/AboutBox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {
// Edge of the square in pixels that the 256-pixel icon image is scaled down to fit.
constexpr int kIconEdge = 32;
} // namespace

AboutBox::AboutBox(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QCoreApplication::translate("Pivora", "About Pivora"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setObjectName("icon161");
    icon->setPixmap(QIcon(":/icon/161-256.png").pixmap(kIconEdge, kIconEdge));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel("Pivora 2.0.1", this);
    auto* purpose = new QLabel(
        QCoreApplication::translate("Pivora", "Turns movies by quarter turns and saves rotated MP4 copies."), this);
    auto* credits = new QLabel(QCoreApplication::translate("Pivora", "Built with Qt, FFmpeg, x264 and cubeb."), this);
    credits->setObjectName("1008");

    auto* ok = new QPushButton(QCoreApplication::translate("Pivora", "OK"), this);
    ok->setDefault(true);
    // done(kOk) makes exec return kOk itself, which Run passes through unchanged.
    connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });

    auto* layout = new QGridLayout(this);
    // The dialog keeps the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(icon, 0, 0, 3, 1);
    layout->addWidget(name, 0, 1);
    layout->addWidget(purpose, 1, 1);
    layout->addWidget(credits, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons, 3, 1);
}

int AboutBox::Run()
{
    // Escape and the close button reject the dialog, which is the Cancel id.
    setResult(kCancel);
    const int result = exec();
    // reject gives QDialog::Rejected (0), not kCancel, so every result other than kOk is mapped to
    // kCancel.
    return result == kOk ? kOk : kCancel;
}
