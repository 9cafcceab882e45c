/*
 * Shows the age of the sales data, a failure note and a refresh button, all derived from three
 * values read off the session: the last update time, whether a refresh is running and whether the
 * last one failed. The constructor builds the widgets once, and refresh() then sets their look by
 * rereading all three values. It runs on the session's change signals, on a timer, because the age
 * grows without any signal, and once at construction. A click only launches the session's refresh;
 * the look follows when the session signals back.
 */
#include "ui/RefreshControl.h"

#include "base/Launch.h"
#include "base/RefreshCaption.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace Ui {

namespace {
constexpr int kNoteGap = 6;
}

RefreshControl::RefreshControl(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("refreshControl"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    // The failure note and the caption share one place that always holds
    // room for both: a failed refresh says so beside the time of the last
    // good one, which stays where it stood, and nothing around the line moves.
    m_slot = new QWidget(this);
    m_slot->setObjectName(QStringLiteral("refreshCaptionSlot"));
    m_slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *slot = new QHBoxLayout(m_slot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(kNoteGap);
    slot->addStretch(1);

    m_failed = new QLabel(QStringLiteral("Не удалось обновить"), m_slot);
    m_failed->setObjectName(QStringLiteral("refreshFailed"));
    m_failed->setTextFormat(Qt::PlainText);
    m_failed->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
    m_failed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A hidden widget normally gives up its place in a layout. Retaining the size keeps the note's
    // width reserved, so the caption beside it doesn't shift when the note comes and goes.
    QSizePolicy kept = m_failed->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_failed->setSizePolicy(kept);
    QPalette red = m_failed->palette();
    red.setColor(QPalette::WindowText, Ui::Theme::red());
    m_failed->setPalette(red);
    slot->addWidget(m_failed);

    m_caption = new QLabel(m_slot);
    m_caption->setObjectName(QStringLiteral("refreshCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::caption2)));
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    m_caption->setPalette(pal);
    slot->addWidget(m_caption);
    h->addWidget(m_slot);

    m_button = new Ui::IconButton(QStringLiteral("arrow.clockwise"), this);
    m_button->setObjectName(QStringLiteral("refreshButton"));
    m_button->setText(QStringLiteral("Обновить"));
    m_button->setFont(Ui::Theme::systemFont(11, QFont::Medium));
    m_button->setIconSize(11);
    m_button->setToolTip(QStringLiteral("Обновить продажи и неоплаченные сейчас"));
    h->addWidget(m_button);
    // Where the line gets a row of its own, it keeps its own width.
    h->addStretch(1);
    // A disabled button sends no clicked signal, so while refresh() has it switched off another
    // press can't launch a second run.
    connect(m_button, &QAbstractButton::clicked, this, [this] { Lumera::launch(m_session.refreshSalesNow(), "refreshing sales"); });

    m_tick = new QTimer(this);
    m_tick->setInterval(Lumera::kRefreshCaptionPeriodMs);
    connect(m_tick, &QTimer::timeout, this, &RefreshControl::refresh);
    m_tick->start();

    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(1.0);
    // The value is 1.0 at 0 ms, 0.3 at 500 ms and 1.0 again at 1000 ms, so the endless loop
    // restarts without a jump. At 250 ms it is 0.65.
    m_pulse->setKeyValueAt(0.5, 0.3);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1000);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_button->setPulse(v.toDouble()); });

    connect(&m_session, &Session::lastUpdatedAtChanged, this, &RefreshControl::refresh);
    connect(&m_session, &Session::salesRefreshingChanged, this, &RefreshControl::refresh);
    connect(&m_session, &Session::salesRefreshFailedChanged, this, &RefreshControl::refresh);
    // The signals tell of changes only, so the starting state is drawn here. This has to come
    // last: refresh() uses the labels, the button and the animation through pointers that are
    // unset until created above.
    refresh();
}

void RefreshControl::refresh()
{
    const std::optional<QDateTime> at = m_session.lastUpdatedAt();
    if (at)
        m_caption->setText(Lumera::relativeAgo(*at));
    const bool busy = m_session.salesRefreshing();
    const bool failed = !busy && m_session.salesRefreshFailed();
    m_caption->setVisible(at.has_value());
    m_failed->setVisible(failed);
    m_slot->setVisible(failed || at.has_value());
    // The note is counted even while hidden. With a note of 110 and a caption of 60 the slot is
    // 110 + 6 + 60 = 176 wide; with no time known it is 110.
    const int wide = m_failed->sizeHint().width() + (at ? kNoteGap + m_caption->sizeHint().width() : 0);
    if (m_slot->minimumWidth() != wide)
        m_slot->setFixedWidth(wide);
    m_button->setEnabled(!busy);
    m_button->setSymbol(busy ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise"));
    const QColor ink = busy ? Ui::Style::brand() : Ui::Theme::secondaryText();
    m_button->setTint(ink);
    m_button->setTextColor(ink);
    if (busy && m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    } else if (!busy) {
        // Stopping leaves the button at whatever strength the pulse had reached, so full strength
        // is put back afterwards.
        m_pulse->stop();
        m_button->setPulse(1.0);
    }
}

} // namespace Ui
