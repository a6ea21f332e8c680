#pragma once

#include <functional>

// Waits one pass of a poll while events are handled; false when the wait was
// stopped (the poll then ends with -1 at once).
using PassWait = std::function<bool()>;

class QTimer;

// A bounded poll that keeps the event loop running: `passes` passes of
// `wait`, testing `condition` after each. 0 as soon as it holds, -1 after the
// last pass or when a pass was stopped. Without a pass wait, each pass is one
// second (shortened by timescale) in a local event loop; the first test
// happens one second (never less) after the start.
int pollUntil(int passes, const std::function<bool()> &condition, const PassWait &wait = {});

// Starts `timer` as the one-second clock of a poll's passes unless it runs
// already: repeating, so the passes keep their rhythm whatever the checks
// between them take.
void startPassClock(QTimer &timer);
