#pragma once
// One save job's row of the job list pane as assistive technology and the
// keyboard see it: a list item read as the row's file and status lines,
// pressed as its remove or stop button. It follows its job, wherever the
// list scrolls it, by the job's id.

#include "ui/DrawnControl.h"

#include <cstdint>

class JobListControl;

class JobRowControl final : public DrawnControl {
public:
    // `list` owns the row.
    JobRowControl(const JobListControl* list, uint32_t jobId);

    uint32_t JobId() const { return jobId; }

    QAccessible::Role Role() const override { return QAccessible::ListItem; }
    QString Name() const override;
    QString Description() const override;
    QRectF Rect() const override;
    bool IsEnabled() const override { return true; }
    bool IsPressable() const override { return true; }
    QString ActionText() const override;
    void Press() override;
    void Reveal() override;

private:
    const JobListControl* list;
    uint32_t jobId;
};
