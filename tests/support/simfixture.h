#pragma once

#include "platform/sim/simbackend.h"

// Gives a test a fresh simulated camera as the process-wide backend, plugged
// in as a capture device, with its delays shortened to a few milliseconds.
// The previous backend is restored (destroyed) when the fixture goes.
class SimFixture
{
public:
    SimFixture();
    ~SimFixture();
    SimFixture(const SimFixture &) = delete;
    SimFixture &operator=(const SimFixture &) = delete;

    platform::sim::SimCamera &camera() { return m_backend->camera(); }
    platform::sim::SimBackend &backend() { return *m_backend; }

private:
    platform::sim::SimBackend *m_backend;
};
