/*
 * Builds the chat part of a card out of preview messages, either as a single line or as a header
 * above a column of bubbles. Both forms take their channel names, one-line text and total from the
 * same CardLogic helpers, so they read alike. A message is read only while its widgets are being
 * built, and no reference to it is kept afterwards.
 */
#include "payments/ChatPreview.h"

#include "payments/CardKit.h"
#include "payments/CardLogic.h"
#include "payments/FeedRules.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

// The total is passed in separately because one message cannot tell how long the chat is. The
// pieces get `parent` explicitly, since the row belongs to no widget until it joins `column` at
// the end.
void addLastMessageLine(QBoxLayout *column, const Models::AdminChatPreviewMessage &m, int64_t total, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(symbolLabel(m.out ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.left"),
                               m.out ? Theme::brand() : Theme::secondaryText(), 9, parent));
    row->addWidget(textLabel(chatChannelLabel(m.channel), Theme::systemFont(8, QFont::DemiBold), Theme::tertiaryText(), parent));
    // The only stretch in the row: the text takes the spare width and pushes the total to the far
    // edge.
    row->addWidget(textLabel(oneLine(m.text), Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), parent, true), 1);
    row->addSpacing(4);
    row->addWidget(textLabel(chatTotalText(total), Theme::systemFont(9, QFont::Medium), Theme::tertiaryText(), parent));
    column->addLayout(row);
}

namespace {
// One message as a tinted frame: sender, channel and time on top, the text below, then the
// delivery mark if there is one.
class Bubble : public TintFrame {
public:
    Bubble(const Models::AdminChatPreviewMessage &m, QWidget *parent)
        : TintFrame({}, 10, {}, parent)
    {
        // The tint depends on the sender, which is worked out here, so the base starts with empty
        // colours and gets them now. One colour serves the faint fill, the stronger border and the
        // sender's name.
        const SenderLabel sender = chatSender(m);
        const QColor c = resolve(sender.color);
        setColors(withAlpha(c, 0.07), withAlpha(c, 0.25));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(10, 7, 10, 7);
        col->setSpacing(3);
        auto *head = new QHBoxLayout;
        head->setSpacing(5);
        head->addWidget(textLabel(sender.text, Theme::systemFont(10, QFont::DemiBold), c, this));
        head->addWidget(textLabel(chatChannelLabel(m.channel), Theme::systemFont(8, QFont::DemiBold), Theme::tertiaryText(), this));
        head->addStretch(1);
        head->addSpacing(4);
        head->addWidget(textLabel(mskTime(m.at), Theme::systemFont(9), Theme::tertiaryText(), this));
        col->addLayout(head);
        auto *text = textLabel(oneLine(m.text), Theme::systemFont(11), Theme::primaryText(), this);
        text->setWordWrap(true);
        col->addWidget(text);
        // Without a mark no label is added, so the bubble ends at its text with no empty row.
        if (auto mark = deliveryMark(m)) {
            auto *label = textLabel(*mark, Theme::systemFont(8), Theme::tertiaryText(), this);
            label->setAlignment(Qt::AlignRight);
            col->addWidget(label);
        }
    }
};
} // namespace

ChatExcerpt::ChatExcerpt(int64_t total, const QList<Models::AdminChatPreviewMessage> &messages, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(symbolLabel(QStringLiteral("bubble.left.and.bubble.right"), Theme::secondaryText(), 10, this));
    head->addWidget(textLabel(chatTotalText(total), Theme::systemFont(9, QFont::DemiBold), Theme::secondaryText(), this));
    head->addStretch(1);
    col->addLayout(head);
    // Bubbles keep the order of the list; an empty list leaves just the header.
    for (const auto &m : messages) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *bubble = new Bubble(m, this);
        bubble->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The fixed 60 keeps a gap on the side opposite the bubble, and the 100 to 1 stretch gives
        // the bubble nearly all the rest. In a row 363 wide, 303 remain, shared as about 300 and
        // 3.
        if (m.out) {
            row->addSpacing(60);
            row->addStretch(1);
            row->addWidget(bubble, 100);
        } else {
            row->addWidget(bubble, 100);
            row->addStretch(1);
            row->addSpacing(60);
        }
        col->addLayout(row);
    }
}

} // namespace Payments
