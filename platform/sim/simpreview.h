#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

// What the simulated camera's picture depends on. Each image property is the
// position of its value within its range, 0.0 to 1.0, with 0.5 a neutral setting.
struct SimPictureSettings {
    double brightness = 0.5;
    double contrast = 0.5;
    double saturation = 0.5;
    double sharpness = 0.5;
    bool mirror = false;
    bool light = false;
    bool live = true; // false while the camera is not a capture device: a black picture
};

// One frame of the simulated camera's test picture: colour bars, a grey ramp
// and a ball that moves with the frame number, adjusted by the settings.
QImage renderSimPicture(const SimPictureSettings &settings, const QSize &size, int frame);

// A moving test picture drawn over a host widget (the page's video widget),
// refreshed about 25 times a second from the settings the source returns.
class SimPreview : public QWidget
{
    Q_OBJECT
public:
    SimPreview(std::function<SimPictureSettings()> source, QWidget *host);

    void start();
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nextFrame();

    std::function<SimPictureSettings()> m_source;
    QTimer m_timer;
    QImage m_image;
    int m_frame = 0;
};
