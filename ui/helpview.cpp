/*
 * Shows help pages in a QWebEngineView when built with CAMKEEPER_HELP_WEBENGINE and in a
 * QTextBrowser otherwise, chosen at compile time. The constructor fills the widget with that view,
 * and load, url and title cast m_view back to the same type and call its matching methods.
 */
#include "ui/helpview.h"

#include <QVBoxLayout>

#ifdef CAMKEEPER_HELP_WEBENGINE
#include <QWebEngineView>
using View = QWebEngineView;
#else
#include <QTextBrowser>
using View = QTextBrowser;
#endif

HelpView::HelpView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // No margins, so the view fills the whole widget.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new View(this);
#ifndef CAMKEEPER_HELP_WEBENGINE
    // Links to other pages open in the browser; the help pages link only
    // among themselves.
    view->setOpenExternalLinks(true);
    view->setFrameShape(QFrame::NoFrame);
#endif
    layout->addWidget(view);
    m_view = view;
}

void HelpView::load(const QUrl &url)
{
#ifdef CAMKEEPER_HELP_WEBENGINE
    static_cast<View *>(m_view)->load(url);
#else
    static_cast<View *>(m_view)->setSource(url);
#endif
}

QUrl HelpView::url() const
{
#ifdef CAMKEEPER_HELP_WEBENGINE
    return static_cast<View *>(m_view)->url();
#else
    return static_cast<View *>(m_view)->source();
#endif
}

QString HelpView::title() const
{
#ifdef CAMKEEPER_HELP_WEBENGINE
    return static_cast<View *>(m_view)->title();
#else
    return static_cast<View *>(m_view)->documentTitle();
#endif
}
