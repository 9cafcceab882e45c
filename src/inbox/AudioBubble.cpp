/*
 * Builds the row of an audio attachment and keeps it in step with its own AudioPlayer. A click
 * hands the attachment's address to the player's toggle. The player answers through playingChanged
 * and failureChanged, and both lead to refresh, which reads the player's state afresh, so the row
 * keeps no playing flag of its own.
 */
#include "inbox/AudioBubble.h"

#include "inbox/InboxLogic.h"
#include "ui/Buttons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Inbox {

namespace {
class Waveform : public QWidget {
public:
    // 18 bars, each 2 wide at a step of 4, take 18 * 4 - 2 = 70, as no gap follows the last one.
    // The tallest bar barHeight can give is 11 + 4 = 15, which fits in the height of 16.
    Waveform(QColor color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(18 * 4 - 2, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(m_color, 0.6));
        for (int i = 0; i < 18; ++i) {
            const int h = AudioBubble::barHeight(i);
            // Centred vertically: bar 5 is 35 % 12 + 4 = 15 high and starts at y = 0.5.
            p.drawRoundedRect(QRectF(i * 4, (height() - h) / 2.0, 2, h), 1, 1);
        }
    }

private:
    QColor m_color;
};
} // namespace

AudioBubble::AudioBubble(const Models::ThreadAttachment &att, bool outbound, QWidget *parent)
    : QWidget(parent), m_att(att), m_outbound(outbound)
{
    const QColor accent = outbound ? QColor(Qt::white) : Ui::Style::brand();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    m_button = new Ui::IconButton(QStringLiteral("play.circle.fill"), this);
    m_button->setIconSize(30);
    m_button->setTint(accent);
    m_button->setFixedSize(34, 34);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(new Waveform(accent, this));
    m_status = new QLabel(durationText(att.durationSec), this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, outbound ? Ui::Theme::withAlpha(Qt::white, 0.8) : Ui::Theme::secondaryText());
    m_status->setPalette(pal);
    column->addWidget(m_status);
    row->addLayout(column);
    row->addStretch();
    // Nothing is loaded before the first click; the same call later pauses and resumes.
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_player.toggle(m_att.url); });
    connect(&m_player, &AudioPlayer::playingChanged, this, &AudioBubble::refresh);
    connect(&m_player, &AudioPlayer::failureChanged, this, &AudioBubble::refresh);
}

QString AudioBubble::statusText() const
{
    return m_status->text();
}

void AudioBubble::refresh()
{
    m_button->setSymbol(m_player.isPlaying() ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill"));
    // Under the waveform: the length, or why it could not be played.
    const QString &failure = m_player.failureText();
    // A new attempt clears the old failure first, and that signal brings the duration back here.
    m_status->setText(failure.isEmpty() ? durationText(m_att.durationSec) : failure);
}

} // namespace Inbox
