/*
 * Builds the start-up window around one label and paints its picture in code, so no image file is
 * needed; the constructor fixes the window size, has the picture drawn to it and centres the
 * result.
 */
#include "UFormSplash.h"

#include "Udlgbox.h"
#include "b_Global.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

TFormSplash::TFormSplash(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      Image1(new QLabel(this))
{
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(502, 402);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1->setScaledContents(true);
    // The fixed size must be set before this, because the picture is drawn at the window's current
    // size.
    Image1->setPixmap(picture(size()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);

    CentreOnScreen(this);
}

QPixmap TFormSplash::picture(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient steel(0, 0, size.width(), size.height());
    steel.setColorAt(0.0, QColor(0xd8, 0xdc, 0xe0));
    steel.setColorAt(0.45, QColor(0x8a, 0x93, 0x9c));
    steel.setColorAt(0.55, QColor(0x9c, 0xa5, 0xae));
    steel.setColorAt(1.0, QColor(0x4a, 0x52, 0x5a));
    painter.fillRect(pixmap.rect(), steel);

    // Brushed-metal streaks.
    painter.setPen(QColor(255, 255, 255, 28));
    for (int y = 0; y < size.height(); y += 3)
        painter.drawLine(0, y, size.width(), y);

    QFont font;
    // The title scales with the height but never falls below 12 pixels: a height of 402 gives 402
    // / 14 = 28.
    font.setPixelSize(qMax(12, size.height() / 14));
    font.setBold(true);
    painter.setFont(font);
    const QRect textArea = pixmap.rect().adjusted(16, 0, -16, 0);
    painter.setPen(QColor(0, 0, 0, 110));
    // The dark copy, shifted by two pixels, must be drawn before the white one to lie under it as
    // a shadow.
    painter.drawText(textArea.translated(2, 2), Qt::AlignCenter | Qt::TextWordWrap, ApplicationTitle());
    painter.setPen(Qt::white);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap, ApplicationTitle());
    return pixmap;
}
