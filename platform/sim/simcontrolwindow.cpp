/*
 * A small tool window for driving a SimCamera by hand. Its buttons call plug, unplug and
 * enterDrive directly, its check boxes and combo box write straight into the camera's faults, and
 * a status area shows the state, versions and drive folder. The status is refreshed only on
 * stateChanged. followWindow keeps the window beside another window and shows it whenever that
 * window is shown.
 */
#include "platform/sim/simcontrolwindow.h"

#include "platform/sim/simcamera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace platform::sim
{

namespace
{
// The status text below has exactly this many lines.
constexpr int kStatusLines = 4;
}

SimControlWindow::SimControlWindow(SimCamera *camera, QWidget *parent)
    : QWidget(parent, Qt::Window), m_camera(camera)
{
    setObjectName(QStringLiteral("SimControlWindow"));
    setWindowTitle(tr("Simulated camera"));
    auto *layout = new QVBoxLayout(this);

    // The status has a fixed number of lines and does not widen the window,
    // so the controls below stay where they are whatever it says.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Four line spacings plus the label's top and bottom margins.
    m_status->setFixedHeight(kStatusLines * m_status->fontMetrics().lineSpacing() +
                             m_status->contentsMargins().top() +
                             m_status->contentsMargins().bottom());
    layout->addWidget(m_status);

    // Where a person can put a package on the drive by hand; empty without one.
    m_drive = new QLineEdit(this);
    m_drive->setObjectName(QStringLiteral("lineDrive"));
    // Read-only but selectable, so the drive path can be copied.
    m_drive->setReadOnly(true);
    m_drive->setPlaceholderText(tr("no drive"));
    auto *driveRow = new QFormLayout;
    driveRow->addRow(tr("Drive"), m_drive);
    layout->addLayout(driveRow);

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &name, const QString &text, auto action) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("btnPlug"), tr("Plug in"), [this] { m_camera->plug(); });
    addButton(QStringLiteral("btnUnplug"), tr("Unplug"), [this] { m_camera->unplug(); });
    addButton(QStringLiteral("btnDrive"), tr("Drive mode"),
              [this] { m_camera->enterDrive(false); });
    layout->addLayout(buttons);

    auto *faults = new QFormLayout;
    auto addFault = [&](const QString &name, const QString &text, auto apply) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        connect(box, &QCheckBox::toggled, this, apply);
        faults->addRow(box);
    };
    addFault(QStringLiteral("checkFailTwo"), tr("Next two exchanges fail"),
             [this](bool on) { m_camera->faults.failExchanges = on ? 2 : 0; });
    addFault(QStringLiteral("checkNoSerial"), tr("Serial number not answered"), [this](bool on) {
        if (on)
            m_camera->faults.unansweredQueries.insert(0x81);
        else
            m_camera->faults.unansweredQueries.remove(0x81);
    });
    addFault(QStringLiteral("checkNoDrive"), tr("No drive after the command"),
             [this](bool on) { m_camera->faults.noDrive = on; });
    addFault(QStringLiteral("checkDriveStays"), tr("Drive never goes"),
             [this](bool on) { m_camera->faults.driveNeverGoes = on; });
    addFault(QStringLiteral("checkNeverReturns"), tr("Camera never returns"),
             [this](bool on) { m_camera->faults.neverReturns = on; });
    addFault(QStringLiteral("checkOtherVersions"), tr("Install gives other versions"),
             [this](bool on) { m_camera->faults.otherVersions = on; });
    addFault(QStringLiteral("checkVolumeLocked"), tr("Volume cannot be opened"),
             [this](bool on) { m_camera->faults.volumeOpenFails = on; });

    auto *replies = new QComboBox(this);
    replies->setObjectName(QStringLiteral("comboReplies"));
    // Item order must match the ReplyFault enum, because the index is cast straight to it.
    replies->addItems({tr("Well-formed replies"), tr("Bad header"), tr("Length 56"),
                       tr("Other command"), tr("Bad check byte")});
    connect(replies, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_camera->faults.reply = SimCamera::ReplyFault(index); });
    faults->addRow(tr("Replies"), replies);
    layout->addLayout(faults);

    connect(m_camera, &SimCamera::stateChanged, this, &SimControlWindow::refresh);
    refresh();
}

void SimControlWindow::followWindow(QWidget *window)
{
    // The window must not be null; it is used at once and again on each placement.
    m_followed = window;
    window->installEventFilter(this);
    // When the window is already shown, no Show event will come, so a null event forces the first
    // placement.
    if (window->isVisible())
        eventFilter(window, nullptr);
}

bool SimControlWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_followed && (!event || event->type() == QEvent::Show)) {
        placeBeside();
        show();
        // Where the frame exists only once the window does (Windows), the
        // first placement measured the window without it.
        placeBeside();
    }
    // Returning false lets the followed window handle its own events as usual.
    return false;
}

void SimControlWindow::placeBeside()
{
    // Right of the followed window when the screen has room, else left of
    // it, else at the screen's right edge over it: always on the screen.
    constexpr int kGap = 10;
    // Sizing to the content first means frameGeometry gives the width actually used.
    adjustSize();
    const QRect followed = m_followed->frameGeometry();
    const QScreen *screen = m_followed->screen();
    const QRect area = screen ? screen->availableGeometry() : followed;
    const int w = frameGeometry().width();
    const int h = frameGeometry().height();
    // QRect::right() is left plus width minus one, hence the +1. Example: on a screen spanning 0
    // to 1919, a 400-pixel window beside one spanning 1500 to 1899 would start at 1910 and end
    // past 1919. It goes left instead, at 1500-10-400 = 1090.
    int x = followed.right() + 1 + kGap;
    if (x + w > area.right() + 1)
        x = followed.left() - kGap - w >= area.left() ? followed.left() - kGap - w
                                                      : area.right() + 1 - w;
    x = qMax(area.left(), x);
    // Aligned with the followed window's top, but kept between the screen's top and the lowest
    // point where it still fits; a window taller than the screen sticks to the top.
    const int y = qBound(area.top(), followed.top(), qMax(area.top(), area.bottom() + 1 - h));
    move(x, y);
}

void SimControlWindow::refresh()
{
    // Indexed by the State enum, so this order must match the enum's.
    static const char *const names[] = {"absent", "video", "drive", "installing"};
    m_status->setText(tr("State: %1\nVersion: %2\nProgram: %3  Boot: %4\nSerial: %5")
                          .arg(QLatin1String(names[int(m_camera->state())]),
                               m_camera->externalVersion, m_camera->programVersion,
                               m_camera->bootVersion, m_camera->serialNumber));
    // The drive path shows only while the drive exists, since the folder is removed when it goes.
    m_drive->setText(m_camera->state() == SimCamera::State::Drive ? m_camera->driveRoot()
                                                                  : QString());
}

} // namespace platform::sim
