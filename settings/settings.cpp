/*
 * Drives the camera settings page. settingsInit re-enables every control, starts a preview, binds
 * the image controls and reads each value into its widget, disabling any control whose read fails;
 * it then starts polling the speaker volume. Widget slots write user changes back through
 * ImageControls, the speaker object and the extension-unit switches. Reads set widgets under
 * QSignalBlocker, so loading a value never writes it back. uvcDownProc tears everything down and
 * is also run by the destructor. kSliderRows ties each image property to its slider and field, so
 * the loops treat all four alike.
 */
#include "settings/settings.h"
#include "ui_settings.h"

#include "platform/platform.h"
#include "settings/cameraswitches.h"

#include <QCamera>
#include <QCameraViewfinderSettings>
#include <QDebug>

namespace
{

// These are pointers to members of Ui::Settings, so one row works on whichever ui instance it is
// applied to with ->*.
struct SliderRow {
    ImageControls::Property property;
    QSlider *Ui::Settings::*slider;
    QLineEdit *Ui::Settings::*field;
};

// In the order the device is read and Restore Defaults runs.
const SliderRow kSliderRows[] = {
    {ImageControls::Brightness, &Ui::Settings::Slider_brightness,
     &Ui::Settings::lineEdit_brightness},
    {ImageControls::Saturation, &Ui::Settings::Slider_saturation,
     &Ui::Settings::lineEdit_saturation},
    {ImageControls::Contrast, &Ui::Settings::Slider_contrast, &Ui::Settings::lineEdit_contrast},
    {ImageControls::Sharpness, &Ui::Settings::Slider_sharpness, &Ui::Settings::lineEdit_sharpness},
};

} // namespace

Settings::Settings(QWidget *parent) : QWidget(parent), ui(new Ui::Settings)
{
    ui->setupUi(this);
    connect(&m_volumeTimer, &QTimer::timeout, this, &Settings::pollVolume);
}

Settings::~Settings()
{
    uvcDownProc();
    delete ui;
}

void Settings::settingsInit(const QCameraInfo &cameraInfo, int vid, int pid)
{
    // Every visit starts fresh: a control disabled because an earlier visit
    // could not read it is offered again, and disabled again only if this
    // visit's read fails too.
    for (const SliderRow &row : kSliderRows) {
        (ui->*row.slider)->setEnabled(true);
        (ui->*row.field)->setEnabled(true);
    }
    const std::initializer_list<QWidget *> otherControls = {ui->comboBox_powerLineFrequency,
                                                            ui->comboBox_mirror,
                                                            ui->comboBox_light,
                                                            ui->comboBox_light_mode,
                                                            ui->checkBox_h264_capability,
                                                            ui->Slider_volume,
                                                            ui->lineEdit_volume};
    for (QWidget *control : otherControls)
        control->setEnabled(true);

    // The preview does not use the vendor id or the binding, so it starts even when binding later
    // fails.
    startPreview(cameraInfo);

    m_vid = vid;
    m_pid = pid;
    // The image controls match capture paths against this id inside BindFilter2, so it must be set
    // before that call.
    m_image.setVendorId(vid);
    m_speaker.setVendorId(vid);

    ui->label_h264_capability->setToolTip(
        tr("When H.264/H.265 capability is on, the device capability set device reported will "
           "contain H.264/H.265.\nAs a result, it may cause some software not to work properly "
           "(such as Lync).\nAnd it does not mean that the current video stream format is "
           "H.264/H.265. The actual video stream depends on software selection.\n"));

    // The extension-unit switches below are read regardless of the binding, since they go through
    // UvcExtension rather than the bound device.
    if (BindFilter2()) {
        getPowerLineFrequency2();
        getPicParam2();
    } else {
        for (const SliderRow &row : kSliderRows) {
            (ui->*row.slider)->setEnabled(false);
            (ui->*row.field)->setEnabled(false);
        }
        ui->comboBox_powerLineFrequency->setEnabled(false);
    }

    // Each read disables only its own control on failure, so one failing switch does not stop the
    // rest.
    if (getMirrorStatus() != 0)
        qCritical() << "getMirrorStatus fail";
    if (getLightStatus() != 0)
        qCritical() << "getLightStatus fail";
    if (getH264Capability() != 0)
        qCritical() << "getH264Capability fail";
    if (getLightMode() != 0)
        qCritical() << "getLightMode fail";

    int volume = 0;
    // Polling starts only when the speaker initialised and returned a first value. Otherwise the
    // slider and field are disabled and the timer is not started.
    if (speakerInit() == 0 && getSpeakerVolume2(volume)) {
        const QSignalBlocker blocker(ui->Slider_volume);
        ui->Slider_volume->setValue(volume);
        ui->lineEdit_volume->setText(QString::number(volume));
        m_volumeTimer.setInterval(100);
        m_volumeTimer.start();
    } else {
        ui->Slider_volume->setEnabled(false);
        ui->lineEdit_volume->setEnabled(false);
    }
}

void Settings::uvcDownProc()
{
    // The timer stops first, so pollVolume cannot query the speaker after it is released; the
    // preview goes last.
    m_volumeTimer.stop();
    m_speaker.release();
    m_image.release();
    stopPreview();
}

int Settings::matchMachinePath(const char *path, int size) const
{
    return m_image.matchMachinePath(path, size);
}

bool Settings::BindFilter2()
{
    return m_image.bind();
}

bool Settings::getPicParam2()
{
    QVector<ImageControls::Reading> readings;
    if (!m_image.readProperties(readings))
        return false;
    // Rows and readings are matched by property, not position. With no readings, every slider is
    // left as it was.
    for (const SliderRow &row : kSliderRows) {
        QSlider *slider = ui->*row.slider;
        QLineEdit *field = ui->*row.field;
        // The blocker stops setValue from firing valueChanged, which would write the value
        // straight back to the device.
        const QSignalBlocker blocker(slider);
        for (const ImageControls::Reading &reading : readings) {
            if (reading.property != row.property)
                continue;
            if (reading.ok) {
                slider->setRange(reading.minimum, reading.maximum);
                slider->setSingleStep(reading.step);
                // The range is set before the value so that setValue is not clamped to the old
                // range.
                slider->setValue(reading.value);
                field->setText(QString::number(reading.value));
            } else {
                slider->setEnabled(false);
                field->setEnabled(false);
            }
        }
    }
    return true;
}

int Settings::setPicParam2(int prop, int value)
{
    return m_image.write(static_cast<ImageControls::Property>(prop), value);
}

int Settings::getPowerLineFrequency2()
{
    int index = 0;
    const ImageControls::PowerLineRead result = m_image.readPowerLine(index);
    if (result == ImageControls::PowerLineRead::Ok) {
        const QSignalBlocker blocker(ui->comboBox_powerLineFrequency);
        ui->comboBox_powerLineFrequency->setCurrentIndex(index);
        return 0;
    }
    // NotBound leaves the combo enabled here; settingsInit disables it separately when binding
    // fails.
    if (result == ImageControls::PowerLineRead::Failed)
        ui->comboBox_powerLineFrequency->setEnabled(false);
    return -1;
}

int Settings::setPowerLineFrequency2(int value)
{
    return m_image.writePowerLine(value);
}

int Settings::speakerInit()
{
    return m_speaker.init();
}

bool Settings::getSpeakerVolume2(int &volume)
{
    return m_speaker.volume(volume);
}

bool Settings::setSpeakerVolume2(int volume)
{
    return m_speaker.setVolume(volume);
}

// A combo takes the index directly, and a check box is checked only for index 1. The control is
// blocked so the value shown is not written back through its on_ slot.
int Settings::readSwitch(cameraswitches::Command command, QWidget *control)
{
    const int index = cameraswitches::readIndex(command);
    if (index < 0) {
        control->setEnabled(false);
        return -1;
    }
    const QSignalBlocker blocker(control);
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentIndex(index);
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        check->setChecked(index == 1);
    return 0;
}

void Settings::writeSwitch(cameraswitches::Command command, int index, const char *failText)
{
    if (cameraswitches::writeIndex(command, index) != 0)
        qCritical() << failText;
}

int Settings::getMirrorStatus()
{
    return readSwitch(cameraswitches::Mirror, ui->comboBox_mirror);
}

int Settings::getLightStatus()
{
    return readSwitch(cameraswitches::LightSwitch, ui->comboBox_light);
}

int Settings::getH264Capability()
{
    return readSwitch(cameraswitches::H264Capability, ui->checkBox_h264_capability);
}

int Settings::getLightMode()
{
    return readSwitch(cameraswitches::LightMode, ui->comboBox_light_mode);
}

void Settings::on_comboBox_light_currentIndexChanged(int index)
{
    writeSwitch(cameraswitches::LightSwitch, index, "set light error");
}

void Settings::on_comboBox_mirror_currentIndexChanged(int index)
{
    writeSwitch(cameraswitches::Mirror, index, "set mirror error");
}

void Settings::on_checkBox_h264_capability_stateChanged(int arg1)
{
    // arg1 is the raw check state, handed on as the index without conversion.
    writeSwitch(cameraswitches::H264Capability, arg1, "set h264 error");
}

void Settings::on_comboBox_light_mode_currentIndexChanged(int index)
{
    writeSwitch(cameraswitches::LightMode, index, "set light mode error");
}

void Settings::on_Slider_brightness_valueChanged(int value)
{
    // The write's result is not checked, so the field shows the slider value even when the camera
    // refused it.
    setPicParam2(ImageControls::Brightness, value);
    ui->lineEdit_brightness->setText(QString::number(value));
}

void Settings::on_Slider_saturation_valueChanged(int value)
{
    setPicParam2(ImageControls::Saturation, value);
    ui->lineEdit_saturation->setText(QString::number(value));
}

void Settings::on_Slider_contrast_valueChanged(int value)
{
    setPicParam2(ImageControls::Contrast, value);
    ui->lineEdit_contrast->setText(QString::number(value));
}

void Settings::on_Slider_sharpness_valueChanged(int value)
{
    setPicParam2(ImageControls::Sharpness, value);
    ui->lineEdit_sharpness->setText(QString::number(value));
}

void Settings::on_Slider_volume_valueChanged(int value)
{
    setSpeakerVolume2(value);
    ui->lineEdit_volume->setText(QString::number(value));
}

void Settings::on_comboBox_powerLineFrequency_currentIndexChanged(int index)
{
    // Combo index 0..3 becomes device value 1..4, the inverse of readPowerLine.
    setPowerLineFrequency2(index + 1);
}

void Settings::pollVolume()
{
    // Seeding with the slider value means a failed read leaves it unchanged. Widgets change only
    // when the speaker reports a different volume: slider 40 and speaker 55 set both to 55 without
    // writing 55 back.
    int volume = ui->Slider_volume->value();
    if (!getSpeakerVolume2(volume) || volume == ui->Slider_volume->value())
        return;
    const QSignalBlocker blocker(ui->Slider_volume);
    ui->Slider_volume->setValue(volume);
    ui->lineEdit_volume->setText(QString::number(volume));
}

void Settings::on_pushButton_restore_default_para_clicked()
{
    // Signals stay connected: each control that actually changes writes through its slot.
    for (const SliderRow &row : kSliderRows) {
        QSlider *slider = ui->*row.slider;
        int value = 0;
        // Disabled sliders and properties with no cached default are skipped.
        if (slider->isEnabled() && m_image.defaultValue(row.property, value))
            slider->setValue(value);
    }
    // The indices are UI positions; through cameraswitches, mirror index 0 writes byte 1 and light
    // index 1 writes byte 0.
    if (ui->comboBox_mirror->isEnabled())
        ui->comboBox_mirror->setCurrentIndex(0);
    if (ui->comboBox_light->isEnabled())
        ui->comboBox_light->setCurrentIndex(1);
    if (ui->comboBox_powerLineFrequency->isEnabled())
        ui->comboBox_powerLineFrequency->setCurrentIndex(0);
    if (ui->comboBox_light_mode->isEnabled())
        ui->comboBox_light_mode->setCurrentIndex(0);
    if (ui->checkBox_h264_capability->isEnabled())
        ui->checkBox_h264_capability->setChecked(false);
}

void Settings::startPreview(const QCameraInfo &cameraInfo)
{
    // Any earlier preview is stopped and deleted first, so repeated visits never leave two
    // previews running.
    stopPreview();
    if (cameraInfo.isNull()) {
        // A capture device the toolkit's camera cannot open: the backend may draw it.
        m_preview = platform::backend().createPreview(ui->widgetCamera);
        return;
    }
    auto *camera = new QCamera(cameraInfo, this);
    camera->setCaptureMode(QCamera::CaptureViewfinder);
    camera->setViewfinder(ui->widgetCamera);
    QCameraViewfinderSettings viewfinder;
    viewfinder.setResolution(1920, 1080);
    camera->setViewfinderSettings(viewfinder);
    camera->start();
    m_preview = camera;
}

void Settings::stopPreview()
{
    if (!m_preview)
        return;
    // Only a QCamera needs stop and unload before deletion; a backend preview object is just
    // deleted.
    if (auto *camera = qobject_cast<QCamera *>(m_preview)) {
        camera->stop();
        camera->unload();
    }
    delete m_preview;
    m_preview = nullptr;
}
