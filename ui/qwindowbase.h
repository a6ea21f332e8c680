#pragma once

#include <QFrame>

class LoadingForm;
class TitleBar;
class Widget;
class QVBoxLayout;

// The program's only top-level window: frameless, fixed 1000 x 800, the title
// bar above the main page, and the loading overlay over both.
class QWindowBase : public QFrame
{
    Q_OBJECT
public:
    explicit QWindowBase(QWidget *parent = nullptr);

    Widget *contents() const { return m_contents; }
    TitleBar *titleBar() const { return m_titleBar; }
    LoadingForm *loadingForm() const { return m_loadingForm; }

signals:
    void windowResize(int newW, int newH, int oldW, int oldH);
    void usbDeviceUpOrDown(int flag, QString vid, QString pid);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void registerDevice();

    Widget *m_contents = nullptr;
    TitleBar *m_titleBar = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    LoadingForm *m_loadingForm = nullptr;
};
