#pragma once

class QApplication;

namespace uifont
{

// The forms are laid out for the Windows interface font (Microsoft YaHei,
// 9 pt). Elsewhere that family is missing and the fallback is often much
// wider, so texts overflow their fixed-size cells: map it to the closest
// installed family and make that the application's font.
void apply(QApplication &app);

} // namespace uifont
