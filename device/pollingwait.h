#pragma once

#include <functional>

// A bounded poll that keeps the event loop running: a repeating timer of
// `intervalMs` (shortened by timescale) quits a local event loop; after each
// pass `condition` is tested. 0 as soon as it holds, -1 after `passes` passes.
// The first test happens one interval (never less) after the start.
int pollUntil(int passes, const std::function<bool()> &condition, int intervalMs = 1000);
