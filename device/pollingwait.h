#pragma once

#include <functional>

// Waits one pass of a poll while events are handled; false when the wait was
// stopped (the poll then ends with -1 at once).
using PassWait = std::function<bool()>;

// A bounded poll that keeps the event loop running: `passes` passes of
// `wait`, testing `condition` after each. 0 as soon as it holds, -1 after the
// last pass or when a pass was stopped. Without a pass wait, each pass is one
// interval of `intervalMs` (shortened by timescale) in a local event loop;
// the first test happens one interval (never less) after the start.
int pollUntil(int passes, const std::function<bool()> &condition, const PassWait &wait = {},
              int intervalMs = 1000);
