#pragma once
// The About box: the program's icon, name and version, two lines about it, and OK.

#include <QDialog>

class AboutBox : public QDialog {
public:
    // Results of Run, as the buttons that end the box.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit AboutBox(QWidget* owner);

    // Shows the box modally; kOk for the OK button, kCancel for Escape or closing it.
    int Run();
};
