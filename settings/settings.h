#pragma once

#include "settings/cameraswitches.h"
#include "settings/imagecontrols.h"
#include "settings/speakervolume.h"

#include <QCameraInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QCamera;

namespace Ui
{
class Settings;
}

// The camera settings page: live preview, image and power-line controls,
// speaker volume and the camera's one-byte switches. It keeps no settings of
// its own: every visit reads the camera, every change is written at once.
class Settings : public QWidget
{
    Q_OBJECT

public:
    explicit Settings(QWidget *parent = nullptr);
    ~Settings() override;

    // Opens the page for a camera; vid and pid are the decimal identifiers.
    void settingsInit(const QCameraInfo &cameraInfo, int vid, int pid);

    int matchMachinePath(const char *path, int size) const;
    bool BindFilter2();
    bool getPicParam2();
    int setPicParam2(int prop, int value);
    int getPowerLineFrequency2();
    int setPowerLineFrequency2(int value);

    int speakerInit();
    bool getSpeakerVolume2(int &volume);
    bool setSpeakerVolume2(int volume);

    int getMirrorStatus();
    int getLightStatus();
    int getH264Capability();
    int getLightMode();

    // The preview object while the page is open (a camera, or the simulated picture).
    QObject *preview() const { return m_preview; }
    const QTimer &volumePoll() const { return m_volumeTimer; }

public slots:
    // The release step: stops the poll and the preview and lets go of the device.
    void uvcDownProc();

private slots:
    void on_Slider_sharpness_valueChanged(int value);
    void on_Slider_volume_valueChanged(int value);
    void on_Slider_brightness_valueChanged(int value);
    void on_comboBox_powerLineFrequency_currentIndexChanged(int index);
    void on_Slider_saturation_valueChanged(int value);
    void on_Slider_contrast_valueChanged(int value);
    void on_pushButton_restore_default_para_clicked();
    void on_comboBox_light_currentIndexChanged(int index);
    void on_comboBox_mirror_currentIndexChanged(int index);
    void on_checkBox_h264_capability_stateChanged(int arg1);
    void on_comboBox_light_mode_currentIndexChanged(int index);

    void pollVolume();

private:
    void startPreview(const QCameraInfo &cameraInfo);
    void stopPreview();
    int readSwitch(cameraswitches::Command command, QWidget *control);
    void writeSwitch(cameraswitches::Command command, int index, const char *failText);

    Ui::Settings *ui;
    QPointer<QObject> m_preview;
    int m_vid = 0;
    int m_pid = 0;
    ImageControls m_image;
    SpeakerVolume m_speaker;
    QTimer m_volumeTimer;
};
