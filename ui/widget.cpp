#include "ui/widget.h"

Widget::Widget(QWidget *parent) : QWidget(parent) {}

void Widget::changeToDevice() {}

void Widget::changeToUpdate() {}

void Widget::changeToHelp() {}

void Widget::usbEventProc(int flag, QString vid, QString pid)
{
    Q_UNUSED(flag)
    Q_UNUSED(vid)
    Q_UNUSED(pid)
}
