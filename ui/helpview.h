#pragma once

#include <QUrl>
#include <QWidget>

// The help page's viewer: the web engine where the build has it, otherwise
// a text browser that shows the same HTML pages (the web engine does not
// exist for every compiler). The page content is the same in both.
class HelpView : public QWidget
{
    Q_OBJECT
public:
    explicit HelpView(QWidget *parent = nullptr);

    void load(const QUrl &url);
    QUrl url() const;
    // The loaded page's <title>; empty until the page has loaded.
    QString title() const;

private:
    QWidget *m_view = nullptr;
};
