#include "ui/clickqframe.h"

ClickQFrame::ClickQFrame(QWidget *parent) : QFrame(parent) {}

void ClickQFrame::mouseReleaseEvent(QMouseEvent *)
{
    // The release reaches the frame that got the press, wherever it ends.
    emit clicked();
}
