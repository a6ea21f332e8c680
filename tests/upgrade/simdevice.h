#pragma once

#include "device/cameracommands.h"
#include "device/devicelocator.h"
#include "tests/support/simfixture.h"
#include "upgrade/deviceupgradeadapter.h"

// A simulated camera behind the real device classes, seen through the
// upgrade's adapter. The camera starts as a capture device, discovered.
struct SimDevice {
    SimDevice() { locator.findDevice(); }

    platform::sim::SimCamera &camera() { return sim.camera(); }
    // Counts the frames written for one command code.
    int framesFor(int command)
    {
        int n = 0;
        for (const platform::Frame &frame : camera().writtenFrames)
            n += frame[3] == command && frame[4] != 0xFF ? 1 : 0;
        return n;
    }

    SimFixture sim;
    CameraCommands commands;
    DeviceLocator locator{&commands};
    DeviceUpgradeAdapter adapter{locator, commands};
};
