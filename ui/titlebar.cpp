/*
 * Builds the title strip: the logo, three clickable tab frames, the minimise, maximise and close
 * buttons, and a version label stacked under the buttons. The current tab is marked by renaming
 * its frame and caption to object names that the bar's style sheet colours, re-polishing them, and
 * swapping its icon. A left-button drag on the bar moves the top-level window, restoring it first
 * if it is maximised; a double click acts like a maximise click.
 */
#include "ui/titlebar.h"

#include "ui/clickqframe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

const QString kMaxPicture = QStringLiteral(":/images/btn_max.png");
const QString kRestorePicture = QStringLiteral(":/images/btn_restore.png");
constexpr int kTabIconSize = 24;

// Tab pictures: suffix 2 for the current tab, 1 for the others.
QString tabPicture(const char *stem, bool current)
{
    // For example, stem "abc" gives ":/images/abc2.png" for the current tab and
    // ":/images/abc1.png" for the others.
    return QStringLiteral(":/images/%1%2.png").arg(QString::fromUtf8(stem)).arg(current ? 2 : 1);
}

void setNameAndRepolish(QWidget *widget, const QString &name)
{
    widget->setObjectName(name);
    // Changing the object name alone does not re-apply the ID-selector rules; unpolish followed by
    // polish forces the style sheet to be evaluated again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setScaledPicture(QLabel *label, const QString &picture)
{
    // The picture is stretched to the label's current size, so the label must be sized before this
    // call; a later resize does not rescale it.
    label->setPixmap(
        QPixmap(picture).scaled(label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

TitleBar::TitleBar(QWidget *parent) : QFrame(parent)
{
    setFixedHeight(60);
    setProperty("titleBar", true);
    setObjectName(QStringLiteral("titleBar"));
    setStyleSheet(QStringLiteral(
        "#titleBar{background-color:rgb(74, 143, 247)}#selected{background-color:white} "
        "#unselected{background-color:rgb(74, 143, 247)} #text_selected{color:rgb(74, 143, "
        "247)} #text_unselected{color:white}"));

    m_logoLabel = new QLabel(this);
    m_logoLabel->setFixedSize(160, 58);
    setScaledPicture(m_logoLabel, QStringLiteral(":/images/new_logo_3.png"));

    // makeTab stores the icon and caption labels through the pointers, which selectTab needs
    // below.
    m_deviceTab = makeTab(&m_deviceIcon, &m_deviceText, tr("Device"));
    m_updateTab = makeTab(&m_updateIcon, &m_updateText, tr("Allocation"));
    m_helpTab = makeTab(&m_helpIcon, &m_helpText, tr("Help"));
    // This also gives every tab its first icon, since makeTab leaves the icon labels empty.
    selectTab(DeviceTab);

    m_minimizeButton = makeWindowButton(QStringLiteral("minimizeButton"),
                                        QStringLiteral(":/images/btn_min.png"), tr("min"));
    m_maximizeButton = makeWindowButton(QStringLiteral("maximizeButton"), kMaxPicture, tr("max"));
    m_closeButton = makeWindowButton(QStringLiteral("closeButton"),
                                     QStringLiteral(":/images/btn_close.png"), tr("close"));

    auto *buttons = new QWidget(this);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setSpacing(0);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_minimizeButton);
    buttonLayout->addWidget(m_maximizeButton);
    buttonLayout->addWidget(m_closeButton);

    // The version is the same text in every language.
    auto *version = new QLabel(QStringLiteral("version:1.3.0  "), this);
    version->setStyleSheet(QStringLiteral("color:white"));

    auto *rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(0, 0, 5, 0);
    rightColumn->addWidget(buttons, 0, Qt::AlignRight | Qt::AlignTop);
    rightColumn->addWidget(version, 0, Qt::AlignRight);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_logoLabel);
    layout->addWidget(m_deviceTab);
    layout->addWidget(m_updateTab, 0, Qt::AlignCenter);
    layout->addWidget(m_helpTab);
    layout->addStretch(1);
    layout->addLayout(rightColumn);

    connect(m_minimizeButton, SIGNAL(clicked(bool)), this, SLOT(onClicked()));
    connect(m_maximizeButton, SIGNAL(clicked(bool)), this, SLOT(onClicked()));
    connect(m_closeButton, SIGNAL(clicked(bool)), this, SLOT(onClicked()));
    connect(m_deviceTab, &ClickQFrame::clicked, this, &TitleBar::selectDeviceTab);
    connect(m_updateTab, &ClickQFrame::clicked, this, &TitleBar::selectUpdateTab);
    connect(m_helpTab, &ClickQFrame::clicked, this, &TitleBar::selectHelpTab);
}

ClickQFrame *TitleBar::makeTab(QLabel **icon, QLabel **caption, const QString &text)
{
    auto *tab = new ClickQFrame(this);
    // The tab layout keeps its default margins, so the 24-pixel icon and the caption fit inside
    // the fixed 80 x 58 frame.
    tab->setFixedSize(80, 58);
    *icon = new QLabel(tab);
    (*icon)->setFixedSize(kTabIconSize, kTabIconSize);
    *caption = new QLabel(text, tab);
    (*caption)->setAlignment(Qt::AlignCenter);
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->setSpacing(0);
    tabLayout->addWidget(*icon, 0, Qt::AlignHCenter);
    tabLayout->addWidget(*caption);
    return tab;
}

QPushButton *TitleBar::makeWindowButton(const QString &name, const QString &picture,
                                        const QString &toolTip)
{
    auto *button = new QPushButton(this);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;} "
                                         "QPushButton:hover{border:1px solid rgba(0,0,0,0.2)}"));
    const QPixmap pixmap(picture);
    // A missing picture gives a null pixmap; the button then falls back to 24 x 24 instead of a
    // zero size.
    const QSize size = pixmap.isNull() ? QSize(24, 24) : pixmap.size();
    button->setIcon(QIcon(pixmap));
    button->setFixedSize(size);
    button->setIconSize(size);
    return button;
}

void TitleBar::selectDeviceTab()
{
    selectTab(DeviceTab);
}

void TitleBar::selectUpdateTab()
{
    selectTab(UpdateTab);
}

void TitleBar::selectHelpTab()
{
    selectTab(HelpTab);
}

void TitleBar::selectTab(Tab current)
{
    struct TabParts {
        ClickQFrame *frame;
        QLabel *icon;
        QLabel *caption;
        const char *stem;
    };
    // The order matches the Tab enum, so comparing index i with current picks the highlighted
    // entry. Each stem is the file-name prefix passed to tabPicture.
    const TabParts tabs[] = {{m_deviceTab, m_deviceIcon, m_deviceText, "设备"},
                             {m_updateTab, m_updateIcon, m_updateText, "更新"},
                             {m_helpTab, m_helpIcon, m_helpText, "帮助"}};
    for (int i = 0; i < 3; ++i)
        setNameAndRepolish(tabs[i].frame, i == current ? QStringLiteral("selected")
                                                       : QStringLiteral("unselected"));
    for (int i = 0; i < 3; ++i)
        setNameAndRepolish(tabs[i].caption, i == current ? QStringLiteral("text_selected")
                                                         : QStringLiteral("text_unselected"));
    for (int i = 0; i < 3; ++i)
        setScaledPicture(tabs[i].icon, tabPicture(tabs[i].stem, i == current));
}

void TitleBar::setMaximizeButton(bool maximized)
{
    m_maximizeButton->setIcon(QIcon(QPixmap(maximized ? kRestorePicture : kMaxPicture)));
    m_maximizeButton->setToolTip(maximized ? tr("restore") : tr("max"));
}

void TitleBar::onClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    QWidget *top = window();
    // sender() is null or not a button when the slot is called directly; such calls do nothing.
    if (!button || !top->isWindow())
        return;
    if (button == m_minimizeButton) {
        top->showMinimized();
    } else if (button == m_maximizeButton) {
        // Afterwards the icon and tooltip name the action the next click will take: restore while
        // maximised, maximise otherwise.
        if (!top->isMaximized()) {
            setMaximizeButton(true);
            top->showMaximized();
        } else {
            setMaximizeButton(false);
            top->showNormal();
        }
    } else if (button == m_closeButton) {
        top->close();
    }
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_maximizeButton->click();
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOrigin = event->globalPos();
    }
    QFrame::mousePressEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

int TitleBar::restoredLeft(int cursorX, int maxWidth, int normalWidth)
{
    // Example: cursorX 600, maxWidth 1920, normalWidth 1000 gives offset 600 and a left edge of
    // 600 - 312 = 288, keeping the cursor about 31% along. A non-positive cursorX is taken to lie
    // on a screen ending at x 0, so maxWidth is added to get its offset from that screen's left
    // edge.
    const int offset = cursorX > 0 ? cursorX : cursorX + maxWidth;
    return cursorX - offset * normalWidth / maxWidth;
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *top = window();
    // A release over a tab never reaches the bar, so the flag alone may be
    // stale: the left button must still be held.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        if (top->isMaximized()) {
            const int maxWidth = top->width();
            const QPoint cursor = event->globalPos();
            top->showNormal();
            // This lets the restore take effect, so the top->width() below reads the normal width
            // rather than the maximised one.
            QApplication::processEvents();
            top->move(restoredLeft(cursor.x(), maxWidth, top->width()), cursor.y());
            setMaximizeButton(false);
        }
        // The window moves by the cursor's travel since the last event, and then the origin is
        // reset. For example, origin (100,10) with the cursor at (130,12) shifts the window by
        // (30,2).
        top->move(top->pos() + (event->globalPos() - m_dragOrigin));
        m_dragOrigin = event->globalPos();
    }
    QFrame::mouseMoveEvent(event);
}
