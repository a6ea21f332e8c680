#pragma once

#include <QWidget>

// The main page: device, settings and help pages in one stack.
class Widget : public QWidget
{
    Q_OBJECT
public:
    explicit Widget(QWidget *parent = nullptr);

public slots:
    void changeToDevice();
    void changeToUpdate();
    void changeToHelp();
    void usbEventProc(int flag, QString vid, QString pid);

signals:
    void showLoadingForm();
    void hideLoadingForm();
    void uvcDeviceDown();
};
