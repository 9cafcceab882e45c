/*
 * Builds the top bar and the scrolling page around it. The header turns clicks into signals,
 * periodPicked with a period id and refreshClicked, and loads nothing itself; its owner answers
 * through setTexts, setPeriod and setLoading. The page takes over the header it is given and swaps
 * the column below it through setContent, keeping the scroll position.
 */
#include "comms/CommsHeader.h"

#include "comms/CommsFormat.h"
#include "comms/CommsKit.h"
#include "ui/CardParts.h"
#include "ui/IconRegistry.h"
#include "ui/NarrowLayout.h"
#include "ui/SegmentedControl.h"
#include "ui/Theme.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

CommsHeader::CommsHeader(int titleSize, int topInset, std::function<void()> onBack, QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(20, topInset, 20, 10);
    h->setSpacing(12);
    auto *lead = new QHBoxLayout;
    lead->setSpacing(12);
    // Tested before the callback is moved into the button. Without a callback m_back stays null,
    // so users of backButton() must check it.
    if (onBack) {
        m_back = commsIconButton(QStringLiteral("chevron.left"), 16, Theme::primaryText(), QStringLiteral("Назад"),
                                 std::move(onBack), this);
        m_back->setObjectName(QStringLiteral("commsBack"));
        lead->addWidget(m_back);
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = commsLabel(QString(), Theme::systemFont(titleSize, QFont::Bold), Theme::brand());
    m_subtitle = commsLabel(QString(), Theme::font(Ui::TextStyle::caption), Theme::secondaryText());
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    lead->addLayout(titles, 1);
    h->addLayout(lead, 1);

    auto *trail = new QHBoxLayout;
    trail->setSpacing(12);
    QStringList labels;
    for (const CommsPeriodOption &p : commsPeriods())
        labels.append(p.label);
    m_chips = new Ui::SegmentedControl(labels, this);
    connect(m_chips, &Ui::SegmentedControl::currentChanged, this, [this](int index) {
        // The index is checked because it is used directly to look up the period table.
        if (index >= 0 && index < commsPeriods().size())
            emit periodPicked(commsPeriods()[index].id);
    });
    trail->addWidget(m_chips);
    trail->addStretch(1);

    m_refresh = new QPushButton(Ui::Icons::icon(QStringLiteral("arrow.clockwise"), Theme::primaryText(), 14),
                                QStringLiteral("Обновить"), this);
    m_refresh->setObjectName(QStringLiteral("commsRefresh"));
    Ui::setButtonRole(m_refresh, Ui::ButtonRole::bordered);
    connect(m_refresh, &QPushButton::clicked, this, &CommsHeader::refreshClicked);
    trail->addWidget(m_refresh);
    h->addLayout(trail);
    // The period picker and the refresh button go under the title when the
    // title would have less than a readable width beside them.
    const int titleRoom = 260;
    // The sum is the side margins (20 + 20), two gaps of 12, the title's room and the size hints
    // of the controls. With chips of 300 and a refresh button of 100 it is 40 + 24 + 260 + 400 =
    // 724; a back button of 32 adds 44, making 768.
    Ui::stackBelowWidth(h, this,
                        40 + 2 * 12 + titleRoom + m_chips->sizeHint().width() + m_refresh->sizeHint().width()
                            + (m_back ? m_back->sizeHint().width() + 12 : 0));
}

void CommsHeader::setTexts(const QString &title, const QString &subtitle)
{
    setCommsLabelText(m_title, title);
    setCommsLabelText(m_subtitle, subtitle);
    m_title->updateGeometry();
    m_subtitle->updateGeometry();
}

void CommsHeader::setPeriod(const QString &periodKey)
{
    for (qsizetype i = 0; i < commsPeriods().size(); ++i)
        if (commsPeriods()[i].id == periodKey && m_chips->currentIndex() != i) {
            // Blocked so that showing a period set from code does not come back as periodPicked,
            // as if the user had chosen it. An unknown key leaves the selection alone.
            const QSignalBlocker block(m_chips);
            m_chips->setCurrentIndex(int(i));
        }
}

void CommsHeader::setLoading(bool loading)
{
    // Only the refresh button is held during a load; the period chips stay usable.
    m_refresh->setEnabled(!loading);
}

CommsPage::CommsPage(CommsHeader *header, QWidget *parent) : QWidget(parent), m_header(header)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    header->setParent(this);
    v->addWidget(header);
    v->addWidget(commsDivider(this));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    Ui::slimScrollBars(m_scroll);
    // A bar that is always there keeps the column from changing width when its content grows past
    // the view.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport must not paint its own background, or it would cover the wash drawn by
    // paintEvent.
    m_scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(m_scroll, 1);
}

void CommsPage::setContent(QWidget *content)
{
    // Read first, because replacing the widget resets the scroll bar.
    const int scrollY = m_scroll->verticalScrollBar()->value();
    content->setAutoFillBackground(false);
    // takeWidget hands ownership back, so the old column has to be deleted here, and pointers into
    // it are dead afterwards. On the first call it returns null and the delete does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // The bar clamps the value to its current range, so a shorter column cannot be scrolled past
    // its end.
    m_scroll->verticalScrollBar()->setValue(scrollY);
}

void CommsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0, Theme::withAlpha(Theme::brand(), 0.05));
    wash.setColorAt(1, Theme::withAlpha(Theme::brand(), 0));
    // The solid background goes first, since the wash over it is nearly transparent: 5% at the
    // top, fading to nothing at the bottom.
    p.fillRect(rect(), Theme::windowBackground());
    p.fillRect(rect(), wash);
}

} // namespace Comms
