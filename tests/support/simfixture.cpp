/*
 * Installs a new simulated backend with shortened delays, and clears the process-wide backend when
 * the fixture is destroyed.
 */
#include "tests/support/simfixture.h"

SimFixture::SimFixture()
{
    auto backend = std::make_unique<platform::sim::SimBackend>();
    // The raw pointer is taken before ownership moves to the platform.
    m_backend = backend.get();
    platform::sim::SimCamera::Delays &d = camera().delays;
    d.driveAppearMs = 30;
    d.driveGoMs = 30;
    d.returnMs = 30;
    d.exportHoldMs = 200;
    d.watchMs = 10;
    d.listMs = 30;
    platform::setBackend(std::move(backend));
}

SimFixture::~SimFixture()
{
    platform::setBackend(nullptr);
}
