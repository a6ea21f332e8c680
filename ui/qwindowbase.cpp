/*
 * Builds the top-level frame: the title bar over the content widget in a margin-free vertical
 * layout, plus a loading overlay covering the whole window. Tab clicks, platform device
 * notifications and the content widget's show and hide requests for the overlay are all wired
 * here. Each resize keeps the overlay the same size as the window, and a close is refused when the
 * content widget declines it.
 */
#include "ui/qwindowbase.h"

#include "platform/platform.h"
#include "ui/clickqframe.h"
#include "ui/loadingform.h"
#include "ui/titlebar.h"
#include "ui/widget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QResizeEvent>
#include <QVBoxLayout>

QWindowBase::QWindowBase(QWidget *parent) : QFrame(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_titleBar = new TitleBar(this);
    m_contents = new Widget(this);
    m_contents->setObjectName(QStringLiteral("Contents"));

    m_mainLayout = new QVBoxLayout;
    m_mainLayout->addWidget(m_titleBar);
    m_mainLayout->addWidget(m_contents);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);

    setObjectName(QStringLiteral("MainWindow"));
    setStyleSheet(QStringLiteral("#MainWindow{border:1px solid blue;}"));
    setLayout(m_mainLayout);
    setFixedSize(1000, 800);

    registerDevice();

    // Created last, so it lies above every other child.
    m_loadingForm = new LoadingForm(this);
    // This matches the fixed 1000 x 800 set above; resizeEvent keeps the overlay matching any
    // later size.
    m_loadingForm->setFixedSize(size());
    m_loadingForm->hide();

    // The title bar has already connected each tab to its own highlight, so a
    // click re-styles the tab first and switches the page after.
    connect(m_titleBar->deviceTab(), &ClickQFrame::clicked, m_contents, &Widget::changeToDevice);
    connect(m_titleBar->updateTab(), &ClickQFrame::clicked, m_contents, &Widget::changeToUpdate);
    connect(m_titleBar->helpTab(), &ClickQFrame::clicked, m_contents, &Widget::changeToHelp);
    connect(this, &QWindowBase::usbDeviceUpOrDown, m_contents, &Widget::usbEventProc);
    connect(m_contents, &Widget::showLoadingForm, m_loadingForm, &QWidget::show);
    connect(m_contents, &Widget::hideLoadingForm, m_loadingForm, &QWidget::hide);
}

void QWindowBase::registerDevice()
{
    // Device notifications reach the window through the platform layer; they
    // are forwarded as usbDeviceUpOrDown(flag, vid, pid).
    platform::DeviceNotifications &notifications = platform::backend().notifications();
    // The return value of registerWindow is treated as a count of failures. One error line is
    // logged per failure, and none when it returns zero or less.
    for (int failed = notifications.registerWindow(this); failed > 0; --failed)
        qCritical() << "error" << Qt::endl;
    connect(&notifications, &platform::DeviceNotifications::deviceChanged, this,
            &QWindowBase::usbDeviceUpOrDown);
}

void QWindowBase::resizeEvent(QResizeEvent *event)
{
    emit windowResize(event->size().width(), event->size().height(), event->oldSize().width(),
                      event->oldSize().height());
    if (m_loadingForm) {
        // The translucent black fill (alpha 32 of 255) dims the window under the overlay. It is
        // applied here rather than in the constructor, so it takes effect once a resize event
        // arrives.
        m_loadingForm->setAutoFillBackground(true);
        QPalette palette = m_loadingForm->palette();
        palette.setColor(QPalette::All, QPalette::Window, QColor(0, 0, 0, 32));
        m_loadingForm->setPalette(palette);
        m_loadingForm->setFixedSize(size());
    }
    QFrame::resizeEvent(event);
}

void QWindowBase::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open whenever confirmClose returns false.
    if (m_contents && !m_contents->confirmClose()) {
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
}
