/*
 * Supplies the building pieces of a detail sheet: the frame makes a fixed title bar over a
 * scrolling column, blocks go into that column, and label/value rows go into a block's content.
 * The frame and the block set up their layouts in the constructor and expose them, so callers fill
 * them afterwards.
 */
#include "payments/DetailBlocks.h"

#include "payments/CardKit.h"
#include "ui/StyledLooks.h"
#include "ui/NarrowLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

DetailBlock::DetailBlock(const QString &title, int padding, int spacing, QWidget *parent) : QFrame(parent)
{
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(padding, padding, padding, padding);
    m_content->setSpacing(spacing);
    if (!title.isEmpty())
        m_content->addWidget(textLabel(title, Theme::font(Ui::TextStyle::caption, QFont::DemiBold), Theme::secondaryText(), this));
}

// Draws the background by hand and does not call QFrame's painting, so a frame style set on the
// block would not show.
void DetailBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::quaternaryFill());
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

QWidget *detailRow(const QString &label, const std::optional<QString> &value, const QColor &color, bool bold, QWidget *parent)
{
    // The caller has to check for null before adding the row to a layout. A value of spaces alone
    // still makes a row.
    if (!value || value->isEmpty())
        return nullptr;
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const QFont font = Theme::font(Ui::TextStyle::callout, bold ? QFont::DemiBold : QFont::Normal);
    h->addWidget(textLabel(label, font, bold ? Theme::primaryText() : Theme::secondaryText(), row), 0, Qt::AlignTop);
    h->addStretch(1);
    auto *v = textLabel(*value, Theme::monospacedDigits(Theme::font(Ui::TextStyle::callout, bold ? QFont::Bold : QFont::Normal)),
                        color, row);
    // A long value wraps within its share of the width, while the top alignment of both labels
    // keeps the caption level with its first line.
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignRight | Qt::AlignTop);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(v, 1);
    // In a narrow sheet the value goes under its label.
    Ui::stackBelowWidth(h, row);
    return row;
}

DetailSheetFrame::DetailSheetFrame(const QString &title, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_close(std::move(close))
{
    setMinimumSize(460, 480);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    Ui::setButtonRole(closeButton, Ui::ButtonRole::bordered);
    closeButton->setObjectName(QStringLiteral("closeSheet"));
    // This close() hides QWidget's own and merely runs the callback, so the owner decides how the
    // sheet goes away; with an empty callback the button does nothing. QWidget::close is not
    // virtual, so a call through a QWidget pointer skips the callback.
    connect(closeButton, &QPushButton::clicked, this, [this] { DetailSheetFrame::close(); });
    bar->addWidget(closeButton);
    bar->addStretch(1);
    bar->addWidget(textLabel(title, Theme::font(Ui::TextStyle::headline), Theme::primaryText(), this));
    bar->addStretch(1);
    // Balances the button's width on the other side, so the title stays near the middle of the bar
    // rather than of the space left over.
    bar->addSpacing(closeButton->sizeHint().width());
    outer->addLayout(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the sheet's width and grow with blocks added later; otherwise it would
    // keep its own size.
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    // The layout has to be on the body before setWidget hands the body to the scroll area.
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
}

} // namespace Payments
