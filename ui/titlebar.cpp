#include "ui/titlebar.h"

#include "ui/clickqframe.h"

#include <QHBoxLayout>
#include <QLabel>

TitleBar::TitleBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(60);
    auto *layout = new QHBoxLayout(this);
    const auto makeTab = [this, layout](const QString &name, const QString &caption) {
        auto *tab = new ClickQFrame(this);
        tab->setObjectName(name);
        auto *tabLayout = new QHBoxLayout(tab);
        tabLayout->addWidget(new QLabel(caption, tab));
        layout->addWidget(tab);
        return tab;
    };
    m_deviceTab = makeTab(QStringLiteral("deviceFrame"), tr("Device"));
    m_updateTab = makeTab(QStringLiteral("updateFrame"), tr("Allocation"));
    m_helpTab = makeTab(QStringLiteral("helpFrame"), tr("Help"));
    layout->addStretch();
}
