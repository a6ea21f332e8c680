#pragma once

#include <QWidget>

namespace Ui
{
class LoadingForm;
}

// The animated "please wait" layer the main window lays over itself.
class LoadingForm : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingForm(QWidget *parent = nullptr);
    ~LoadingForm() override;

private:
    Ui::LoadingForm *ui;
};
