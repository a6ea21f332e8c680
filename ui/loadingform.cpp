/*
 * Builds the frameless wait overlay: a transparent label playing a looping movie that the form
 * owns.
 */
#include "ui/loadingform.h"
#include "ui/moviewhileshown.h"
#include "ui_loadingform.h"

#include <QMovie>

LoadingForm::LoadingForm(QWidget *parent) : QWidget(parent), ui(new Ui::LoadingForm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    auto *movie = new QMovie(QStringLiteral(":/images/waiting.gif"), QByteArray(), this);
    ui->label->setMovie(movie);
    movie->start();
    // The movie is started first, as playMovieWhileShown requires; from here on it is paused while
    // the label is hidden.
    playMovieWhileShown(ui->label);
    ui->label->setStyleSheet(QStringLiteral("background-color:transparent;"));
}

LoadingForm::~LoadingForm()
{
    delete ui;
}
