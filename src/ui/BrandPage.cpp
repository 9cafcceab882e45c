/*
 * Builds a full-page backdrop with one card in the middle. The widgets nest as owner, background,
 * scroll area, page and card, and each inner layer leaves its own background unfilled so that the
 * gradient painted at the bottom shows through. The caller gets the card back and lays its content
 * out in it.
 */
#include "ui/BrandPage.h"

#include "ui/CardFrame.h"
#include "ui/Looks.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Ui {

BrandBackground::BrandBackground(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void BrandBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xfb, 0xfa, 0xfd));
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Theme::withAlpha(Theme::brand(), Alpha::faint));
    g.setColorAt(1, Theme::withAlpha(Theme::brand(), 0));
    p.fillRect(rect(), g);
}

// `owner` must not have a layout yet, as this gives it one. The widgets made here are children of
// `owner` and are deleted with it.
CardFrame *centredBrandCard(QWidget *owner, int margin)
{
    auto *background = new BrandBackground(owner);
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    auto *scroll = new QScrollArea(background);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page grows with the viewport but does not go below its layout's minimum, and from there
    // on the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    slimScrollBars(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    page->setAutoFillBackground(false); // setWidget turns it on
    auto *fill = new QVBoxLayout(background);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);

    auto *centre = new QGridLayout(page);
    if (margin >= 0)
        centre->setContentsMargins(margin, margin, margin, margin);
    auto *card = new CardFrame(page);
    card->setRadius(24);
    card->setFloating(true);
    // The layout inside keeps the room for the shadow (shadowMargins()).
    card->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(card, 1, 1);
    // Rows and columns 0 and 2 are empty and stretch equally, so spare room is halved around the
    // card: 300 spare pixels in height leave 150 above and 150 below.
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);
    return card;
}

} // namespace Ui
