#pragma once

#include <QFrame>
#include <QPoint>

class ClickQFrame;
class QLabel;
class QPushButton;

// The blue strip at the top of the main window: logo, the Device, Allocation
// and Help tabs, the window buttons and the version label. It drags the
// window, toggles maximised state on a double click and highlights the
// current tab by swapping style-sheet object names.
class TitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent = nullptr);

    ClickQFrame *deviceTab() const { return m_deviceTab; }
    ClickQFrame *updateTab() const { return m_updateTab; }
    ClickQFrame *helpTab() const { return m_helpTab; }

    void selectDeviceTab();
    void selectUpdateTab();
    void selectHelpTab();

    // Left edge for a maximised window of width `maxWidth` restored to
    // `normalWidth` under a cursor at global x `cursorX`, so that the cursor
    // keeps its relative place along the title bar.
    static int restoredLeft(int cursorX, int maxWidth, int normalWidth);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

protected slots:
    void onClicked();

private:
    enum Tab { DeviceTab, UpdateTab, HelpTab };
    void selectTab(Tab current);
    ClickQFrame *makeTab(QLabel **icon, QLabel **caption, const QString &text);
    QPushButton *makeWindowButton(const QString &name, const QString &picture,
                                  const QString &toolTip);
    void setMaximizeButton(bool maximized);

    ClickQFrame *m_deviceTab = nullptr;
    ClickQFrame *m_updateTab = nullptr;
    ClickQFrame *m_helpTab = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_deviceIcon = nullptr;
    QLabel *m_updateIcon = nullptr;
    QLabel *m_helpIcon = nullptr;
    QLabel *m_deviceText = nullptr;
    QLabel *m_updateText = nullptr;
    QLabel *m_helpText = nullptr;
    QPushButton *m_minimizeButton = nullptr;
    QPushButton *m_maximizeButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPoint m_dragOrigin;
    bool m_dragging = false;
};
