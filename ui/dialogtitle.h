#pragma once

#include <QPoint>
#include <QWidget>

namespace Ui
{
class DialogTitle;
}

// The title strip of a frameless dialog: its title, a maximise/restore
// button and a close button. It drags the dialog and maximises it on a double
// click, except over the buttons at its right end.
class DialogTitle : public QWidget
{
    Q_OBJECT
public:
    explicit DialogTitle(QWidget *parent = nullptr);
    ~DialogTitle() override;

    void setTitleText(const QString &text);
    void setMaxButtonVisible(bool visible);
    // Records the dialog's maximised state; the maximise button shows it.
    void setMaximized(bool maximized);
    bool isMaximized() const { return m_maximized; }

signals:
    void maxWdtSig();
    void closeWdtSig();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void on_videoMaxBtn_clicked();
    void on_closeBtn_clicked();

private:
    // The buttons and their margin at the right end take no drags or double clicks.
    bool inDragArea(const QPoint &pos) const;

    Ui::DialogTitle *ui;
    bool m_maximized = false;
    bool m_pressed = false;
    QPoint m_dragPoint;
};
