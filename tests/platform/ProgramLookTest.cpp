#include "platform/ProgramIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QColor middle(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A field that cannot be typed into does not look like one that can; it
// changes its look as it becomes editable.
TEST(ProgramLookTest, ReadOnlyFieldsAreNotDrawnWhite)
{
    QWidget window;
    applyProgramLook(window);
    auto *editable = new QLineEdit(&window);
    auto *shown = new QLineEdit(&window);
    shown->setReadOnly(true);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(editable);
    layout->addWidget(shown);
    window.resize(200, 80);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(middle(editable), window.palette().color(QPalette::Base));
    EXPECT_NE(middle(shown), middle(editable));
    EXPECT_EQ(middle(shown), window.palette().color(QPalette::Window));
    shown->setReadOnly(false);
    QApplication::processEvents();
    EXPECT_EQ(middle(shown), middle(editable));
    EXPECT_FALSE(programIcon().isNull());
}

} // namespace
