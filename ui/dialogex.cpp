/*
 * Implements a frameless dialog that paints a white body inside an m_nBorder frame and hosts a
 * DialogTitle strip, whose maximise and close signals drive OnMaxWindow and OnCloseWindow. Mouse
 * moves without a held button call updateRegion to pick an edge zone and set the cursor. A left
 * press fixes the zone and sets m_pressed, so later moves call resizeTo until the release. Zone
 * tracking and resizing stop while the strip reports the dialog maximised.
 */
#include "ui/dialogex.h"

#include "ui/dialogtitle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace
{
// With a border of 1 and a left edge at x 100, the left line is 101, and x 98 to 104 count as on
// it.
constexpr int kBand = 3; // pixels either side of an edge line
constexpr int kTitleHeight = 30;

bool onLine(int coordinate, int line)
{
    return qAbs(coordinate - line) <= kBand;
}
} // namespace

DialogEx::DialogEx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogBK"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // Layouts in subclasses keep clear of the 1-pixel frame; OnMaxWindow drops these margins to 0
    // and puts them back.
    setContentsMargins(m_nBorder, m_nBorder, m_nBorder, m_nBorder);
    m_title = new DialogTitle(this);
    m_title->move(m_nBorder, m_nBorder);
    connect(m_title, &DialogTitle::maxWdtSig, this, &DialogEx::OnMaxWindow);
    connect(m_title, &DialogTitle::closeWdtSig, this, &DialogEx::OnCloseWindow);
}

DialogEx::~DialogEx()
{
    delete m_title;
}

void DialogEx::setMaxButtonVisible(bool visible)
{
    m_title->setMaxButtonVisible(visible);
}

void DialogEx::showEvent(QShowEvent *event)
{
    // The strip copies the window title at each show, so a title changed while the dialog is shown
    // appears only on the next show.
    m_title->setTitleText(windowTitle());
    activateWindow();
    // Once marked fixed-size the dialog stays non-resizable, because nothing in this file sets
    // m_bResizable back to true.
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed || minimumSize() == maximumSize()) {
        m_bResizable = false;
        m_title->setMaxButtonVisible(false);
    }
    QDialog::showEvent(event);
}

void DialogEx::resizeEvent(QResizeEvent *event)
{
    // When maximised the margins are 0 and the strip spans the top; otherwise a 400-wide dialog
    // gets a strip at (1,1) that is 398 wide.
    if (m_bMax)
        m_title->setGeometry(0, 0, width(), kTitleHeight);
    else
        m_title->setGeometry(m_nBorder, m_nBorder, width() - 2 * m_nBorder, kTitleHeight);
    QDialog::resizeEvent(event);
}

void DialogEx::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // The white fill leaves the outer m_nBorder ring to the base painting: a 400 by 300 dialog
    // fills (1,1), 398 by 298.
    if (m_bMax)
        path.addRect(rect());
    else
        path.addRect(m_nBorder, m_nBorder, width() - 2 * m_nBorder, height() - 2 * m_nBorder);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, QBrush(QColor(0xff, 0xff, 0xff)));
}

void DialogEx::OnMaxWindow()
{
    if (m_bResizable) {
        if (m_bMax) {
            setContentsMargins(m_nBorder, m_nBorder, m_nBorder, m_nBorder);
            m_bMax = false;
            showNormal();
            // The geometry saved at maximise is put back after showNormal, so the dialog returns
            // to its earlier place and size.
            setGeometry(m_rcNormal);
            m_title->setMaximized(false);
        } else {
            m_bMax = true;
            m_rcNormal = geometry();
            setContentsMargins(0, 0, 0, 0);
            showMaximized();
            m_title->setMaximized(true);
        }
    }
    update();
}

void DialogEx::OnCloseWindow()
{
    if (m_bMax)
        OnMaxWindow();
    emit sigCloseGuideDialog();
    reject();
}

DialogEx::ResizeRegion DialogEx::regionAt(const QPoint &globalPos, const QRect &globalRect,
                                          int border)
{
    const int left = globalRect.left() + border;
    const int top = globalRect.top() + border;
    const int right = globalRect.right() - border;
    const int bottom = globalRect.bottom() - border;
    const bool onLeft = onLine(globalPos.x(), left);
    const bool onRight = onLine(globalPos.x(), right);
    const bool onTop = onLine(globalPos.y(), top);
    const bool onBottom = onLine(globalPos.y(), bottom);
    // Corners are tested before single edges, so a point near both lines of a corner gets that
    // corner. For frame (100,100)-(499,399) with border 1, the lines are x 101 and 498 and y 101
    // and 398, so (103,396) is BottomLeft.
    if (onLeft && onTop)
        return TopLeft;
    if (onRight && onBottom)
        return BottomRight;
    if (onLeft && onBottom)
        return BottomLeft;
    if (onRight && onTop)
        return TopRight;
    if (onLeft)
        return Left;
    if (onRight)
        return Right;
    if (onTop)
        return Top;
    if (onBottom)
        return Bottom;
    return None;
}

QRect DialogEx::globalFrame() const
{
    return QRect(mapToGlobal(rect().topLeft()), mapToGlobal(rect().bottomRight()));
}

void DialogEx::updateRegion(const QPoint &globalPos)
{
    m_region = regionAt(globalPos, globalFrame(), m_nBorder);
    if (minimumSize() == maximumSize() || !m_bResizable)
        m_region = None;
    switch (m_region) {
    case TopLeft:
    case BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case BottomLeft:
    case TopRight:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Left:
    case Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Top:
    case Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case None:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void DialogEx::resizeTo(const QPoint &globalPos)
{
    const QRect current = globalFrame();
    QRect target = current;
    const int x = globalPos.x();
    const int y = globalPos.y();
    // The chosen edge goes border pixels beyond the pointer, which keeps the pointer on the zone's
    // line: dragging Top to y 91 with border 1 sets the top to 90.
    switch (m_region) {
    case Top:
        target.setTop(y - m_nBorder);
        break;
    case Bottom:
        target.setBottom(y + m_nBorder);
        break;
    case Left:
        target.setLeft(x - m_nBorder);
        break;
    case Right:
        target.setRight(x + m_nBorder);
        break;
    case TopLeft:
        target.setTopLeft(QPoint(x - m_nBorder, y - m_nBorder));
        break;
    case TopRight:
        target.setTopRight(QPoint(x + m_nBorder, y - m_nBorder));
        break;
    case BottomLeft:
        target.setBottomLeft(QPoint(x - m_nBorder, y + m_nBorder));
        break;
    case BottomRight:
        target.setBottomRight(QPoint(x + m_nBorder, y + m_nBorder));
        break;
    case None:
        return;
    }
    // Beyond the size limits the moving edge stays where it is.
    if (!(target.width() > minimumWidth() && target.width() < maximumWidth()))
        target.setLeft(current.left());
    // Both tests are strict, so a size exactly at a limit also counts as beyond it.
    if (!(target.height() > minimumHeight() && target.height() < maximumHeight()))
        target.setTop(current.top());
    // Size comes first, then position, so for a top or left drag the move keeps the opposite edge
    // in place.
    resize(target.size());
    move(target.topLeft());
}

void DialogEx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The zone is taken at the press too: without mouse tracking no move
        // arrives before it, and the drag would otherwise use a stale zone.
        if (!m_title->isMaximized())
            updateRegion(event->globalPos());
        m_pressed = true;
        m_dragPoint = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void DialogEx::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QDialog::mouseReleaseEvent(event);
}

void DialogEx::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_title->isMaximized()) {
        if (m_pressed)
            resizeTo(event->globalPos());
        else
            updateRegion(event->globalPos());
    }
    QDialog::mouseMoveEvent(event);
}

void DialogEx::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QDialog::leaveEvent(event);
}
