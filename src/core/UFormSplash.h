#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The start-up picture: a borderless window centred on the screen with one
// picture stretched over it inside a sunken panel. No behaviour of its own.
class TFormSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFormSplash(QWidget *parent = nullptr);

    QLabel *Image1;

    // The product name on a steel-grey gradient.
    static QPixmap picture(const QSize &size);
};
