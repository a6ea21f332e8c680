#pragma once

#include "ui/widget.h"

// The main page with its settings page hooks counted instead of opening a
// camera.
class CountingWidget : public Widget
{
public:
    int opened = 0;
    int released = 0;

protected:
    void openSettingsPage() override { ++opened; }
    void releaseSettingsPage() override { ++released; }
};
