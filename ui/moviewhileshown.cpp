/*
 * Attaches an event-filter object to a label that pauses the label's movie on Hide and resumes it
 * on Show. Being the label's child, the filter is destroyed along with the label.
 */
#include "ui/moviewhileshown.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>

namespace
{

class MovieWhileShown : public QObject
{
public:
    explicit MovieWhileShown(QLabel *label) : QObject(label), m_label(label)
    {
        label->installEventFilter(this);
        pause(!label->isVisible());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Show)
            pause(false);
        else if (watched == m_label && event->type() == QEvent::Hide)
            pause(true);
        // Returning false still lets the label receive its own show and hide events.
        return false;
    }

private:
    void pause(bool paused)
    {
        if (QMovie *movie = m_label->movie())
            movie->setPaused(paused);
    }

    QLabel *m_label;
};

} // namespace

void playMovieWhileShown(QLabel *label)
{
    new MovieWhileShown(label);
}
