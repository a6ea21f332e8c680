/*
 * Implements UpgradeDevice over a SimCamera held by reference. Mode and discovery queries read the
 * camera's state, the upgrade and export commands become framed extension writes, and the version
 * check compares against the camera's version fields. The camera must outlive this object.
 */
#pragma once

#include "platform/sim/simcamera.h"
#include "upgrade/upgradedevice.h"

#include <QtDebug>

// The upgrade's view of a simulated camera, talking to it the way the device
// layer does: frames for the commands, its state for the discovery checks.
class SimUpgradeDevice : public UpgradeDevice
{
public:
    explicit SimUpgradeDevice(platform::sim::SimCamera &camera) : m_camera(camera) {}

    using State = platform::sim::SimCamera::State;

    int deviceMode() const override
    {
        // Video maps to 1, Drive to 2 and any other state to 0.
        return m_camera.state() == State::Video ? 1 : m_camera.state() == State::Drive ? 2 : 0;
    }
    int sendUvcUpgradeCmd() override { return send(0x03); }
    int sendExportCmd() override { return send(0x05); }
    // The find and check queries for the drive both return 0 only while the camera is in Drive
    // state, and -1 otherwise.
    int findUpanDevice() override { return m_camera.state() == State::Drive ? 0 : -1; }
    int checkUpanDevice() override { return m_camera.state() == State::Drive ? 0 : -1; }
    int findUvcDevice() override { return m_camera.state() == State::Video ? 0 : -1; }
    QString driveRoot() const override { return m_camera.driveRoot(); }
    int checkVersion(const QString &boot, const QString &program) override
    {
        if (m_camera.bootVersion == boot && m_camera.programVersion == program)
            return 0;
        // The failure is also logged at critical level, which tests that expect a mismatch must
        // declare with ignoreMessage.
        qCritical() << "upgrade fail";
        return -1;
    }

private:
    // Builds a six-byte command frame whose last byte is the complement of the XOR of the first
    // five; for command 0x03: 0xAA ^ 0xBB ^ 0x02 ^ 0x03 ^ 0x00 = 0x10, complemented to 0xEF.
    int send(int command)
    {
        platform::Frame frame{};
        frame[0] = 0xAA;
        frame[1] = 0xBB;
        frame[2] = 2;
        frame[3] = std::uint8_t(command);
        frame[4] = 0x00;
        std::uint8_t x = 0;
        for (int i = 0; i < 5; ++i)
            x ^= frame[i];
        frame[5] = std::uint8_t(~x);
        // Any result other than platform::Ok from the camera becomes -1.
        return m_camera.extensionWrite(frame) == platform::Ok ? 0 : -1;
    }

    platform::sim::SimCamera &m_camera;
};
