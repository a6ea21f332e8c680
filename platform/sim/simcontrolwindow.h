#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace platform::sim
{

class SimCamera;

// A small window beside the program, present only with the simulated camera:
// plug and unplug it, leave it in drive mode, switch a few faults on.
class SimControlWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SimControlWindow(SimCamera *camera, QWidget *parent = nullptr);

    // Shows this window beside `window` whenever that one is shown.
    void followWindow(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Moves the window beside the followed one, inside the screen.
    void placeBeside();

    SimCamera *m_camera;
    QLabel *m_status = nullptr;
    QLineEdit *m_drive = nullptr;
    QPointer<QWidget> m_followed;
};

} // namespace platform::sim
