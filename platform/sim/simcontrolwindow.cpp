#include "platform/sim/simcontrolwindow.h"

#include "platform/sim/simcamera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::sim
{

SimControlWindow::SimControlWindow(SimCamera *camera, QWidget *parent)
    : QWidget(parent, Qt::Window), m_camera(camera)
{
    setObjectName(QStringLiteral("SimControlWindow"));
    setWindowTitle(tr("Simulated camera"));
    auto *layout = new QVBoxLayout(this);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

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
    m_followed = window;
    window->installEventFilter(this);
    if (window->isVisible())
        eventFilter(window, nullptr);
}

bool SimControlWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_followed && (!event || event->type() == QEvent::Show)) {
        move(m_followed->frameGeometry().topRight() + QPoint(10, 0));
        show();
    }
    return false;
}

void SimControlWindow::refresh()
{
    static const char *const names[] = {"absent", "video", "drive", "installing"};
    QString text =
        tr("State: %1\nVersion: %2\nProgram: %3  Boot: %4\nSerial: %5")
            .arg(QLatin1String(names[int(m_camera->state())]), m_camera->externalVersion,
                 m_camera->programVersion, m_camera->bootVersion, m_camera->serialNumber);
    // A person can put a package on the drive by hand.
    if (m_camera->state() == SimCamera::State::Drive)
        text += tr("\nDrive: %1").arg(m_camera->driveRoot());
    m_status->setText(text);
}

} // namespace platform::sim
