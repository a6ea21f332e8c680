#pragma once

#include <QFrame>

// A frame that reports any mouse-button release over it as clicked().
class ClickQFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ClickQFrame(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
