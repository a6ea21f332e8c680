#pragma once

class QLabel;

// Keeps the movie of `label` running only while the label is shown: a hidden
// animation would otherwise decode its frames all the time for nobody. The
// movie must be set on the label and started.
void playMovieWhileShown(QLabel *label);
