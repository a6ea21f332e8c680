/*
 * Implements the title strip from a designer form: its button slots re-emit as maxWdtSig and
 * closeWdtSig, and its mouse handlers drag the top-level window. A press inside the drag area
 * records the global point, and each move with the left button held shifts the window by the
 * change since the last point. Any release ends the drag, and setMaximized stops dragging while
 * the dialog is maximised.
 */
#include "ui/dialogtitle.h"
#include "ui_dialogtitle.h"

#include <QMouseEvent>

namespace
{
constexpr int kButtonZone = 70;
}

DialogTitle::DialogTitle(QWidget *parent) : QWidget(parent), ui(new Ui::DialogTitle)
{
    ui->setupUi(this);
    // Names for the style sheet, given after the slots were connected by the
    // designer names.
    ui->frame->setObjectName(QStringLiteral("FrameTitle"));
    ui->titleFrame->setObjectName(QStringLiteral("FrameTitle"));
    ui->label->setObjectName(QStringLiteral("FrameTitleLbl"));
    ui->closeBtn->setObjectName(QStringLiteral("TitleClose"));
    ui->videoMaxBtn->setObjectName(QStringLiteral("TitleMaxRestore"));
    setWindowFlags(Qt::FramelessWindowHint);
}

DialogTitle::~DialogTitle()
{
    delete ui;
}

void DialogTitle::setTitleText(const QString &text)
{
    ui->label->setText(text);
}

void DialogTitle::setMaxButtonVisible(bool visible)
{
    ui->videoMaxBtn->setVisible(visible);
}

void DialogTitle::setMaximized(bool maximized)
{
    m_maximized = maximized;
    ui->videoMaxBtn->setChecked(maximized);
}

void DialogTitle::on_videoMaxBtn_clicked()
{
    emit maxWdtSig();
}

void DialogTitle::on_closeBtn_clicked()
{
    emit closeWdtSig();
}

// The strip keeps its mouse events: they never reach the dialog's edge
// resizing beneath it.

bool DialogTitle::inDragArea(const QPoint &pos) const
{
    // A 500-wide strip takes drags and double clicks for x below 430, leaving the last 70 pixels
    // to the buttons.
    return pos.x() + kButtonZone < width();
}

void DialogTitle::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (inDragArea(event->pos()))
        emit maxWdtSig();
}

void DialogTitle::mousePressEvent(QMouseEvent *event)
{
    if (inDragArea(event->pos())) {
        m_dragPoint = event->globalPos();
        m_pressed = true;
    }
}

void DialogTitle::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressed && !m_maximized) {
        QWidget *top = window();
        top->move(top->pos() + (event->globalPos() - m_dragPoint));
        // Moving the reference point on each event makes each shift relative to the previous
        // event, not to the press.
        m_dragPoint = event->globalPos();
    }
}

void DialogTitle::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}
