#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

class DialogTitle;

// Base of the dialogs that draw their own frame: a frameless dialog with a
// white body inside a 1-pixel border, a title strip with maximise/restore and
// close, dragging by the strip, and resizing from the edges and corners.
class DialogEx : public QDialog
{
    Q_OBJECT
public:
    enum ResizeRegion {
        Top = 0,
        Bottom = 1,
        Left = 2,
        Right = 3,
        TopLeft = 4,
        BottomLeft = 5,
        TopRight = 6,
        BottomRight = 7,
        None = 9,
    };

    explicit DialogEx(QWidget *parent = nullptr);
    ~DialogEx() override;

    void setMaxButtonVisible(bool visible);
    DialogTitle *titleStrip() const { return m_title; }

    // The zone of `globalPos` for a dialog covering `globalRect`: within 3
    // pixels either side of the lines `border` pixels inside its edges.
    static ResizeRegion regionAt(const QPoint &globalPos, const QRect &globalRect, int border);

signals:
    void sigCloseGuideDialog();

public slots:
    void OnMaxWindow();
    virtual void OnCloseWindow();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect globalFrame() const;
    void updateRegion(const QPoint &globalPos);
    void resizeTo(const QPoint &globalPos);

    bool m_bMax = false;
    QRect m_rcNormal;
    bool m_bResizable = true;
    ResizeRegion m_region = None;
    bool m_pressed = false;
    QPoint m_dragPoint;
    int m_nBorder = 1;
    DialogTitle *m_title = nullptr;
};
