#pragma once

#include <QWidget>

class ClickQFrame;

// Title strip with the navigation tabs (Device, Allocation, Help).
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent = nullptr);

    ClickQFrame *deviceTab() const { return m_deviceTab; }
    ClickQFrame *updateTab() const { return m_updateTab; }
    ClickQFrame *helpTab() const { return m_helpTab; }

private:
    ClickQFrame *m_deviceTab = nullptr;
    ClickQFrame *m_updateTab = nullptr;
    ClickQFrame *m_helpTab = nullptr;
};
