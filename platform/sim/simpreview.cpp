/*
 * Draws a synthetic camera picture and shows it as a live preview. renderSimPicture paints the
 * test scene into an image of at least 8 by 8 pixels. It then passes every pixel through
 * sharpening, saturation, contrast, brightness and an optional warm tint, and flips the result
 * left to right when asked. SimPreview covers its host widget and follows the host's size through
 * an event filter. On each 40 ms tick it asks its source for fresh settings, renders at half its
 * own size and repaints; nothing appears until start is called.
 */
#include "platform/sim/simpreview.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace
{

int clampByte(double v)
{
    // Rounds half up, then clamps: 254.6 gives 255, 300 gives 255, and -3.2 truncates to -2 and
    // gives 0.
    return std::clamp(static_cast<int>(v + 0.5), 0, 255);
}

void drawScene(QImage &image, int frame)
{
    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    static const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                                  Qt::magenta, Qt::red,    Qt::blue, QColor(40, 40, 40)};
    // The top two thirds hold the bars and the ball; the bottom third holds the grey ramp and the
    // frame counter.
    const int barHeight = h * 2 / 3;
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * w / 8, 0, w / 8 + 1, barHeight), bars[i]);
    for (int x = 0; x < w; ++x) {
        const int g = x * 255 / std::max(1, w - 1);
        p.setPen(QColor(g, g, g));
        p.drawLine(x, barHeight, x, h);
    }

    // A ball bouncing left and right, and an arrow on the left that shows the mirror.
    const double t = frame / 25.0;
    const int r = h / 8;
    // The sine stays within -1..1, so the centre swings between r + 4 and w - r - 4 and the ball
    // stays inside the image. At 25 frames a second t advances by 1 each second.
    const int cx = static_cast<int>(w / 2 + (w / 2 - r - 4) * qSin(t * 1.3));
    const int cy = static_cast<int>(barHeight / 2 + (barHeight / 2 - r - 4) * qCos(t * 0.9));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 140, 0));
    p.drawEllipse(QPoint(cx, cy), r, r);
    p.setBrush(Qt::black);
    const QPoint arrow[] = {QPoint(8, barHeight / 2), QPoint(8 + r, barHeight / 2 - r / 2),
                            QPoint(8 + r, barHeight / 2 + r / 2)};
    p.drawPolygon(arrow, 3);
    p.setPen(Qt::black);
    QFont font = p.font();
    // Text size follows the picture height but never drops below 8 pixels.
    font.setPixelSize(std::max(8, h / 14));
    p.setFont(font);
    p.drawText(QRect(0, barHeight, w, h - barHeight), Qt::AlignCenter,
               QStringLiteral("camkeeper %1").arg(frame));
}

// The average of pixel x of `row` and its four neighbours (edges repeated),
// for the sharpness adjustment; `above` and `below` are the adjacent rows.
QRgb softened(const QRgb *above, const QRgb *row, const QRgb *below, int x, int width)
{
    const QRgb c = row[x];
    // Left and right neighbours are clamped to the row, and the caller clamps the rows above and
    // below the same way, so edge pixels repeat themselves.
    const QRgb n[] = {row[std::max(0, x - 1)], row[std::min(width - 1, x + 1)], above[x], below[x]};
    int rs = qRed(c), gs = qGreen(c), bs = qBlue(c);
    for (QRgb v : n) {
        rs += qRed(v);
        gs += qGreen(v);
        bs += qBlue(v);
    }
    return qRgb(rs / 5, gs / 5, bs / 5);
}

} // namespace

QImage renderSimPicture(const SimPictureSettings &settings, const QSize &size, int frame)
{
    // At least 8 by 8 keeps w / 8 and h / 8 above zero in drawScene, so even a tiny widget yields
    // a drawable image.
    QImage scene(size.expandedTo(QSize(8, 8)), QImage::Format_RGB32);
    scene.fill(Qt::black);
    // A picture that is not live comes back black with no adjustment applied.
    if (!settings.live)
        return scene;
    drawScene(scene, frame);

    // Each setting maps so that 0.5 is neutral: brightness 0.75 gives +50 levels, contrast 0.5 a
    // factor of 1, sharpness 0.5 a factor of 0 that leaves pixels unchanged.
    const double brightness = (settings.brightness - 0.5) * 200.0; // -100..100 levels
    const double contrast = settings.contrast * 2.0;               // 0..2
    const double saturation = settings.saturation * 2.0;           // 0..2
    const double sharpness = (settings.sharpness - 0.5) * 4.0;     // -2..2
    const double warm = settings.light ? 40.0 : 0.0;

    // Rows are read directly: a call per pixel costs more than the filter.
    const int width = scene.width();
    const int height = scene.height();
    auto row = [&scene](int y) { return reinterpret_cast<const QRgb *>(scene.constScanLine(y)); };
    // The blur reads the untouched scene while results go to a separate image; adjusting in place
    // would feed already sharpened pixels into their neighbours' averages.
    QImage out(scene.size(), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const QRgb *above = row(std::max(0, y - 1));
        const QRgb *current = row(y);
        const QRgb *below = row(std::min(height - 1, y + 1));
        for (int x = 0; x < width; ++x) {
            const QRgb c = current[x];
            const QRgb s = softened(above, current, below, x, width);
            double rgb[3] = {double(qRed(c)), double(qGreen(c)), double(qBlue(c))};
            const double soft[3] = {double(qRed(s)), double(qGreen(s)), double(qBlue(s))};
            for (int i = 0; i < 3; ++i)
                rgb[i] += sharpness * (rgb[i] - soft[i]);
            const double luma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
            for (int i = 0; i < 3; ++i) {
                // Saturation scales each channel's distance from the luma, so 0 gives grey;
                // contrast then scales around mid-grey 128 before brightness is added.
                double v = luma + saturation * (rgb[i] - luma);
                v = (v - 128.0) * contrast + 128.0 + brightness;
                rgb[i] = v;
            }
            // With the light on, red gains 40 and green 24 while blue is left alone.
            line[x] =
                qRgb(clampByte(rgb[0] + warm), clampByte(rgb[1] + warm * 0.6), clampByte(rgb[2]));
        }
    }
    return settings.mirror ? out.mirrored(true, false) : out;
}

SimPreview::SimPreview(std::function<SimPictureSettings()> source, QWidget *host)
    : QWidget(host), m_source(std::move(source))
{
    // paintEvent always covers the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(host->rect());
    host->installEventFilter(this);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, &SimPreview::nextFrame);
}

void SimPreview::start()
{
    // Rendering before show gives the first paint a picture.
    nextFrame();
    show();
    m_timer.start();
}

void SimPreview::nextFrame()
{
    // Rendered at half size and scaled up when painted, which keeps the cost low.
    m_image = renderSimPicture(m_source(), size() / 2, m_frame++);
    update();
}

void SimPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_image.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), m_image);
}

bool SimPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Passing the event on afterwards leaves the host's own handling of the resize intact.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
