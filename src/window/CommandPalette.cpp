/*
 * Shows a search overlay that dims the window and lists hits in groups under a text field. Each
 * change of the text, the session's collections or the server's answer leads to rebuild(), which
 * asks the index for the groups, flattens them, hands them to the list and sizes the card to fit.
 * The selection is a single number, an index into the flattened hits, shared by the keyboard
 * handling, the list's painting and openSelected. Opening a hit emits a signal for its kind or
 * opens a web page, then close() asks the owner to take the palette away; each showing starts from
 * an empty query.
 */
#include "window/CommandPalette.h"

#include "ui/Looks.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "window/SectionBar.h"
#include "window/WebLinks.h"
#include "shell/Session.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <limits>

namespace Window {

namespace {

// Room around the card's face for its shadow (radius 30, 10 down).
constexpr int kShadowSide = 30;
// The shadow's downward offset of 10 shifts its radius of 30: 30 - 10 above the face, 30 + 10
// below.
constexpr int kShadowTop = 20;
constexpr int kShadowBottom = 40;

// A source that isn't listed falls back to the secondary text colour, so new values still show.
QColor unpaidSourceColor(const QString &source)
{
    if (source == QLatin1String("lead"))
        return QColor::fromRgb(130, 90, 170);
    if (source == QLatin1String("deal"))
        return QColor::fromRgb(212, 160, 24);
    if (source == QLatin1String("payment_failed"))
        return Ui::Theme::red();
    if (source == QLatin1String("paid"))
        return QColor::fromRgbF(0.3f, 0.65f, 0.4f);
    return Ui::Theme::secondaryText();
}

QColor tintColor(const HitTint &tint)
{
    switch (tint.role) {
    case HitTint::Role::brand: return Ui::Style::brand();
    case HitTint::Role::channel: return Ui::channelColor(tint.channel);
    case HitTint::Role::payment: return QColor::fromRgbF(0.3f, 0.65f, 0.4f);
    case HitTint::Role::unpaidSource: return unpaidSourceColor(tint.source);
    case HitTint::Role::secondary: return Ui::Theme::secondaryText();
    }
    // Reached only by a role value outside the enumerators above.
    return Ui::Style::brand();
}

// The card: a soft shadow, the face in the surface colour with a light edge.
class PaletteCard : public QWidget {
public:
    explicit PaletteCard(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("paletteCard")); }

    // Painting and mouse handling both rely on this rectangle, and place() enlarges the widget by
    // the same margins; change them together.
    QRect face() const { return rect().adjusted(kShadowSide, kShadowTop, -kShadowSide, -kShadowBottom); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF f = QRectF(face());
        Ui::Theme::paintShadow(p, f, 16, 30, QPointF(0, 10), QColor(0, 0, 0, 84));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(252, 251, 255, 250));
        p.drawRoundedRect(f, 16, 16);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 31), 1));
        // Lines one point wide are centred on their path: half a point inwards puts the light edge
        // just inside the face, and half a point outwards puts the separator line below just
        // outside it, with the radius grown to match.
        p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.setPen(QPen(Ui::Theme::separator(), 1));
        p.drawRoundedRect(f.adjusted(-0.5, -0.5, 0.5, 0.5), 16.5, 16.5);
    }
    // A press ignored here goes on to the parent, where CommandPalette::mousePressEvent closes the
    // palette on a left click.
    void mousePressEvent(QMouseEvent *event) override
    {
        // The face takes its clicks; the shadow around it belongs to the backdrop.
        if (face().contains(event->position().toPoint()))
            event->accept();
        else
            event->ignore();
    }
};

// "выбор", "открыть", "закрыть": a symbol and a word.
class KeyHint : public QWidget {
public:
    KeyHint(const QString &symbol, const QString &text, QWidget *parent)
        : QWidget(parent), m_symbol(symbol), m_text(text)
    {
        setFont(Ui::Theme::font(Ui::TextStyle::caption2));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // 12 for the symbol and 4 for the gap; paintEvent starts the text at the resulting 16.
        // Rounding up keeps the last letter from being cut.
        return QSize(12 + 4 + qCeil(fm.horizontalAdvance(m_text)), qCeil(fm.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        Ui::Icons::paint(p, QRectF(0, height() / 2.0 - 6, 12, 12), m_symbol, Ui::Theme::secondaryText());
        p.setPen(Ui::Theme::secondaryText());
        p.setFont(font());
        p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_symbol;
    QString m_text;
};

} // namespace

// --- PaletteList ---

PaletteList::PaletteList(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("paletteResults"));
    setFrameShape(QFrame::NoFrame);
    // The keyboard stays with the search field, which drives the selection through its event
    // filter.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    Ui::slimScrollBars(this);
    Ui::seeThrough(this);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    // Rows and the pinned header are painted relative to the scroll position, so a scroll has to
    // repaint the whole viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(100);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { verticalScrollBar()->setValue(v.toInt()); });
}

// Turns the groups into one list of headers and rows with fixed positions in content coordinates,
// from which painting, hit testing and scrolling all work. A single group with two hits is
// kPadding + kHeaderHeight + 2 * (kSpacing + kRowHeight) + kPadding high. The selection is stored
// without scrolling to it.
void PaletteList::setGroups(const QList<PaletteGroup> &groups, int selected)
{
    m_items.clear();
    const QList<PaletteHit> flat = Window::flatHits(groups);
    int y = kPadding;
    bool first = true;
    for (const PaletteGroup &g : groups) {
        if (!first)
            y += kSpacing;
        first = false;
        Item header;
        header.header = true;
        header.title = g.title.toUpper();
        header.y = y;
        header.h = kHeaderHeight;
        m_items << header;
        y += kHeaderHeight;
        for (const PaletteHit &hit : g.hits) {
            y += kSpacing;
            Item row;
            row.hit = hit;
            // Rows are numbered across all groups, without the headers, so the number matches the
            // palette's m_selected and its flattened hits.
            row.index = int(rowIndex(flat, hit.id));
            row.y = y;
            row.h = kRowHeight;
            m_items << row;
            y += kRowHeight;
        }
    }
    m_height = m_items.isEmpty() ? 2 * kPadding : y + kPadding;
    m_selected = selected;
    // Needs the new m_height, from which it derives the scroll range.
    relayout();
    viewport()->update();
    updateGeometry();
}

// Repaints in any case, but scrolls only when the selection really moved and the caller asked for
// it. A mouse click doesn't ask, so the list stays still under the pointer.
void PaletteList::setSelected(int selected, bool scroll)
{
    const bool changed = selected != m_selected;
    m_selected = selected;
    viewport()->update();
    if (!changed || !scroll)
        return;
    // The selected row moves to the vertical centre.
    for (const Item &item : std::as_const(m_items)) {
        if (item.header || item.index != selected)
            continue;
        // A row at 400 with height 40 in a viewport of 300 gives 420 - 150 = 270. Near either end
        // of the list the row can't reach the centre, and the target stops at the limit of the
        // range.
        const int target = std::clamp(item.y + item.h / 2 - viewport()->height() / 2, 0,
                                      verticalScrollBar()->maximum());
        // start() does nothing on a running animation, so with arrow keys pressed in quick
        // succession the old run has to end first. The new one sets off from wherever the list is
        // at that moment.
        m_scrollAnimation->stop();
        m_scrollAnimation->setStartValue(verticalScrollBar()->value());
        m_scrollAnimation->setEndValue(target);
        m_scrollAnimation->start();
        break;
    }
}

int PaletteList::contentHeight() const
{
    return m_height;
}

QSize PaletteList::sizeHint() const
{
    return QSize(CommandPalette::kCardWidth, m_height);
}

// In viewport coordinates, with the same side margins of 6 that paintEvent uses. The rectangle may
// lie outside the visible part; it is empty if there is no such row.
QRect PaletteList::rowRect(int flatIndex) const
{
    for (const Item &item : m_items) {
        if (!item.header && item.index == flatIndex)
            return QRect(6, item.y - verticalScrollBar()->value(), viewport()->width() - 12, item.h);
    }
    return {};
}

QString PaletteList::pinnedHeader() const
{
    const int top = verticalScrollBar()->value();
    QString pinned;
    // Positions only grow along the list, so the last match is the header nearest above the top
    // edge. The comparison is strict: a header exactly at the edge is still shown in its own place
    // and doesn't count as pinned.
    for (const Item &item : m_items) {
        if (item.header && item.y < top)
            pinned = item.title;
    }
    return pinned;
}

// Has to run after every change of the content height or the viewport height. Content that fits
// gives a range of 0 to 0, so nothing scrolls.
void PaletteList::relayout()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_height - viewport()->height()));
}

void PaletteList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PaletteList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // From viewport to content coordinates, in which the items are stored. Only the height is
    // compared, so the side margins of a row count as part of it.
    const int y = event->position().toPoint().y() + verticalScrollBar()->value();
    for (const Item &item : std::as_const(m_items)) {
        if (!item.header && y >= item.y && y < item.y + item.h) {
            event->accept();
            emit rowClicked(item.index);
            // Leave at once: the signal can end in close(), which clears the field and thereby
            // refills m_items, so neither `item` nor the loop may be used after it.
            return;
        }
    }
    event->accept();
}

void PaletteList::paintHeader(QPainter &p, const QString &title, const QRect &r) const
{
    // Nearly opaque, because a pinned header lies over the rows that scroll beneath it.
    p.fillRect(r, QColor(246, 244, 251, 245));
    p.setFont(Ui::Theme::font(Ui::TextStyle::caption2, QFont::DemiBold));
    p.setPen(Ui::Theme::secondaryText());
    p.drawText(r.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
}

void PaletteList::paintRow(QPainter &p, const Item &item, const QRect &r) const
{
    const PaletteHit &hit = item.hit;
    const bool selected = item.index == m_selected;
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(Ui::Style::brand(), 0.14));
        p.drawRoundedRect(QRectF(r), 8, 8);
    }
    const QRect inner = r.adjusted(14, 6, -14, -6);
    const QColor color = tintColor(hit.tint);
    // QRect's centre is a whole number that falls short of the true middle. The half point is
    // added here and for the text block below, so disc and text share one centre line.
    const QRectF disc(inner.left(), inner.center().y() - 15 + 0.5, 30, 30);
    p.setPen(Qt::NoPen);
    // Multiplied by the colour's own alpha, so a colour that is already translucent gets a
    // correspondingly fainter disc.
    p.setBrush(Ui::Theme::withAlpha(color, 0.16 * color.alphaF()));
    p.drawEllipse(disc);
    Ui::Icons::paint(p, disc.adjusted(8.5, 8.5, -8.5, -8.5), hit.icon, color);

    const QFont titleFont = Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium);
    const QFont subFont = Ui::Theme::font(Ui::TextStyle::caption);
    const QFontMetricsF tf(titleFont);
    const QFontMetricsF sf(subFont);
    const qreal x = disc.right() + 10;
    // The selected row gives up 22 points for the return sign, which is drawn 16 wide at the right
    // edge; the other 6 keep the text clear of it.
    const qreal right = inner.right() - (selected ? 22 : 0);
    const qreal w = std::max<qreal>(0, right - x);
    const bool twoLines = !hit.subtitle.isEmpty();
    // Without a subtitle the block is just the title, which is then centred alone.
    const qreal blockH = tf.height() + (twoLines ? 1 + sf.height() : 0);
    const qreal top = inner.center().y() + 0.5 - blockH / 2;
    p.setFont(titleFont);
    p.setPen(Ui::Theme::primaryText());
    p.drawText(QRectF(x, top, w, tf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tf.elidedText(hit.title, Qt::ElideRight, w));
    if (twoLines) {
        p.setFont(subFont);
        p.setPen(Ui::Theme::secondaryText());
        p.drawText(QRectF(x, top + tf.height() + 1, w, sf.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sf.elidedText(hit.subtitle, Qt::ElideRight, w));
    }
    if (selected) {
        p.setFont(subFont);
        p.setPen(Ui::Theme::secondaryText());
        p.drawText(QRectF(inner.right() - 16, inner.top(), 16, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("↵"));
    }
}

void PaletteList::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, true);
    const int top = verticalScrollBar()->value();
    const int h = viewport()->height();
    const int w = viewport()->width();
    for (const Item &item : std::as_const(m_items)) {
        const int y = item.y - top;
        // Items wholly above or below the viewport are skipped, which keeps a long list cheap to
        // paint.
        if (y + item.h < 0 || y > h)
            continue;
        if (item.header)
            paintHeader(p, item.title, QRect(0, y, w, item.h));
        else
            paintRow(p, item, QRect(6, y, w - 12, item.h));
    }
    // The header of the group under the top edge stays pinned there, pushed
    // up by the next group's header.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        if (!item.header || item.y >= top)
            continue;
        // Stays at the maximum for the last group, which has no follower to push its header up.
        int next = std::numeric_limits<int>::max();
        for (qsizetype j = i + 1; j < m_items.size(); ++j) {
            if (m_items.at(j).header) {
                next = m_items.at(j).y;
                break;
            }
        }
        // The next header has reached the top edge as well, so this group is already past. That
        // leaves at most one header to pin.
        if (next <= top)
            continue;
        // Zero until the next header comes closer than a header's height plus the spacing. From
        // there each point scrolled moves the pinned one up by a point: with 5 points missing, y
        // is -5, and the gap between the two headers stays kSpacing.
        const int y = std::min(0, next - top - kHeaderHeight - kSpacing);
        paintHeader(p, item.title, QRect(0, y, w, kHeaderHeight));
    }
}

// --- CommandPalette ---

CommandPalette::CommandPalette(Session &session, PaletteSearch::SearchCall search, DelayScheduler *scheduler,
                               QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("commandPalette"));
    setFocusPolicy(Qt::StrongFocus);
    // The host's slot gives the palette its whole area: backdrop and card are drawn here.
    setProperty("lumeraFillsSlot", true);
    // The token is asked for at the time of a search; if the session is gone by then, the lambda
    // returns no token instead of using a dead object.
    QPointer<Session> sessionPtr(&session);
    m_search = new PaletteSearch(
        [sessionPtr]() -> std::optional<QString> { return sessionPtr ? sessionPtr->token() : std::nullopt; },
        scheduler, std::move(search), this);

    m_card = new PaletteCard(this);
    auto *v = new QVBoxLayout(m_card);
    v->setContentsMargins(kShadowSide, kShadowTop, kShadowSide, kShadowBottom);
    v->setSpacing(0);

    // The search row.
    m_fieldRow = new QWidget(m_card);
    auto *row = new QHBoxLayout(m_fieldRow);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    auto *glass = new QLabel(m_fieldRow);
    glass->setPixmap(Ui::Icons::pixmap(QStringLiteral("magnifyingglass"), Ui::Theme::secondaryText(), 18,
                                       devicePixelRatioF()));
    row->addWidget(glass);
    m_field = new QLineEdit(m_fieldRow);
    m_field->setObjectName(QStringLiteral("paletteField"));
    m_field->setPlaceholderText(QStringLiteral("Поиск: клиент, телефон, оплата, диалог, раздел…"));
    m_field->setFrame(false);
    m_field->setFont(Ui::Theme::systemFont(17));
    Ui::seeThrough(m_field);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_field, 1);
    m_spinner = new Ui::Spinner(16, m_fieldRow);
    m_spinner->setObjectName(QStringLiteral("paletteSpinner"));
    // Left running for good; rebuild() only shows and hides it.
    m_spinner->setRunning(true);
    m_spinner->hide();
    row->addWidget(m_spinner);
    m_clear = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), m_fieldRow);
    m_clear->setObjectName(QStringLiteral("paletteClear"));
    m_clear->setIconSize(15);
    m_clear->setFixedSize(22, 22); // the row keeps its height when it appears
    m_clear->hide();
    row->addWidget(m_clear);
    v->addWidget(m_fieldRow);
    v->addWidget(makeDivider(m_card));

    // The results, or "Ничего не найдено".
    m_stack = new QStackedWidget(m_card);
    m_list = new PaletteList(m_stack);
    m_stack->addWidget(m_list);
    m_empty = new QLabel(QStringLiteral("Ничего не найдено"), m_stack);
    m_empty->setObjectName(QStringLiteral("paletteEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Ui::Theme::font(Ui::TextStyle::body));
    // place() also reads this minimum as the height of the results area while the label is shown.
    m_empty->setMinimumHeight(QFontMetrics(m_empty->font()).height() + 60); // padded 30 all round
    QPalette ep = m_empty->palette();
    ep.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    m_empty->setPalette(ep);
    m_stack->addWidget(m_empty);
    v->addWidget(m_stack, 1);
    v->addWidget(makeDivider(m_card));

    // The footer.
    m_footer = new QWidget(m_card);
    auto *foot = new QHBoxLayout(m_footer);
    foot->setContentsMargins(14, 8, 14, 8);
    foot->setSpacing(14);
    foot->addWidget(new KeyHint(QStringLiteral("arrow.up.arrow.down"), QStringLiteral("выбор"), m_footer));
    foot->addWidget(new KeyHint(QStringLiteral("return"), QStringLiteral("открыть"), m_footer));
    foot->addWidget(new KeyHint(QStringLiteral("escape"), QStringLiteral("закрыть"), m_footer));
    foot->addStretch(1);
    auto *shortcut = new QLabel(QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText), m_footer);
    shortcut->setObjectName(QStringLiteral("paletteShortcut"));
    shortcut->setTextFormat(Qt::PlainText);
    shortcut->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
    QPalette sp = shortcut->palette();
    sp.setColor(QPalette::WindowText, Ui::Theme::tertiaryText());
    shortcut->setPalette(sp);
    foot->addWidget(shortcut);
    v->addWidget(m_footer);

    // Giving the palette the focus puts the caret into the field.
    setFocusProxy(m_field);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &CommandPalette::onQueryChange);
    connect(m_field, &QLineEdit::returnPressed, this, &CommandPalette::openSelected);
    // Clearing goes through textChanged, so it takes the same path as deleting the text by hand.
    connect(m_clear, &QAbstractButton::clicked, m_field, &QLineEdit::clear);
    connect(m_list, &PaletteList::rowClicked, this, [this](int index) {
        // The selection has to be set first, as openSelected() reads it.
        m_selected = index;
        m_list->setSelected(index, false);
        openSelected();
    });
    connect(m_search, &PaletteSearch::changed, this, &CommandPalette::rebuild);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });

    // The searched collections follow the session; the list is rebuilt in place.
    m_index.setClients(session.clients());
    m_index.setThreads(session.threads());
    m_index.setPayments(session.payments());
    m_index.setUnpaid(session.unpaid());
    // The index is updated even while the palette is hidden, but the list is rebuilt only when it
    // can be seen; start() catches up on the next opening. The three connections below follow the
    // same pattern.
    connect(&session, &Session::clientsChanged, this, [this] {
        m_index.setClients(m_session.clients());
        if (isVisible())
            rebuild();
    });
    connect(&session, &Session::threadsChanged, this, [this] {
        m_index.setThreads(m_session.threads());
        if (isVisible())
            rebuild();
    });
    connect(&session, &Session::paymentsChanged, this, [this] {
        m_index.setPayments(m_session.payments());
        if (isVisible())
            rebuild();
    });
    connect(&session, &Session::unpaidChanged, this, [this] {
        m_index.setUnpaid(m_session.unpaid());
        if (isVisible())
            rebuild();
    });
    rebuild();
}

QString CommandPalette::query() const
{
    return m_field->text();
}

// "Nothing found" has to wait until it is certain: there is a query, no local or server hit, and
// no request still under way. In every other case the list stays, even if it is empty for the
// moment.
bool CommandPalette::resultsShown() const
{
    return !m_flat.isEmpty() || m_field->text().isEmpty() || m_search->serverLoading();
}

void CommandPalette::onQueryChange(const QString &text)
{
    // The order matters: rebuild() uses the selection, and it reads the hits and the loading state
    // that the search updates for the new text.
    m_selected = 0;
    m_search->onQueryChange(text);
    m_clear->setVisible(!text.isEmpty());
    rebuild();
}

// The one place where the visible state is derived from query, index and server hits. The
// flattened hits come before resultsShown(), which looks at them, and the stack's page before
// place(), which sizes the card by the page on show.
void CommandPalette::rebuild()
{
    m_groups = m_index.sections(m_field->text(), m_search->serverHits());
    m_flat = Window::flatHits(m_groups);
    m_spinner->setVisible(m_search->serverLoading());
    m_list->setGroups(m_groups, m_selected);
    m_stack->setCurrentWidget(resultsShown() ? static_cast<QWidget *>(m_list) : m_empty);
    // With the first row selected the list returns to the very top, so the group's header shows
    // too. Any other selection keeps its scroll position when late server hits arrive.
    if (m_list->verticalScrollBar()->value() != 0 && m_selected == 0)
        m_list->verticalScrollBar()->setValue(0);
    place();
}

// Doesn't hide the widget itself: the owner does that on closeRequested. Clearing a filled field
// runs onQueryChange and rebuild once more, so the hits from before are gone when this returns.
void CommandPalette::close()
{
    m_search->cancel();
    emit closeRequested();
    m_field->setText(QString());
}

void CommandPalette::moveUp()
{
    const int next = std::max(0, m_selected - 1);
    // Already at the first row: there is no wrapping round to the last.
    if (next == m_selected)
        return;
    m_selected = next;
    m_list->setSelected(m_selected, true);
}

void CommandPalette::moveDown()
{
    // With 3 hits the last index is 2. An empty list gives 0 instead of -1, which keeps the
    // clamp's bounds in order and the selection unchanged.
    const int last = std::max(0, int(m_flat.size()) - 1);
    const int next = std::clamp(m_selected + 1, 0, last);
    if (next == m_selected)
        return;
    m_selected = next;
    m_list->setSelected(m_selected, true);
}

void CommandPalette::openSelected()
{
    if (m_selected < 0 || m_selected >= m_flat.size())
        return; // nothing there: the palette stays open
    // A copy, because slots connected to the signals below may cause a rebuild that replaces
    // m_flat.
    const PaletteHit hit = m_flat.at(m_selected);
    // Each kind carries its target in its own optional field; an unset one emits nothing, and the
    // palette closes all the same.
    switch (hit.kind) {
    case PaletteHit::Kind::client:
        if (hit.client)
            emit clientChosen(*hit.client);
        break;
    case PaletteHit::Kind::dialog:
        if (hit.threadId)
            emit threadChosen(*hit.threadId);
        break;
    case PaletteHit::Kind::payment:
        if (hit.payment)
            emit paymentChosen(*hit.payment);
        break;
    case PaletteHit::Kind::unpaid:
        if (hit.unpaid)
            emit unpaidChosen(*hit.unpaid);
        break;
    case PaletteHit::Kind::section:
        if (hit.section)
            emit sectionChosen(*hit.section);
        break;
    case PaletteHit::Kind::server:
        // Only a path on the service's own site opens, in the browser.
        if (hit.serverHref)
            openAdminPage(*hit.serverHref);
        break;
    }
    close();
}

// Sees the field's keys before the field does; returning true keeps them from it. Return isn't
// handled here, it arrives through the field's returnPressed. While the "nothing found" label
// shows, Up and Down go on to the field.
bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // The keyboard stays in the overlay: Tab has nowhere else to go.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return true;
        // The arrows move the selection while the list shows; the caret stays.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && m_stack->currentWidget() == m_list) {
            if (key->key() == Qt::Key_Down)
                moveDown();
            else
                moveUp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// For an Escape that didn't pass through the field and its filter.
void CommandPalette::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CommandPalette::focusNextPrevChild(bool)
{
    m_field->setFocus(Qt::OtherFocusReason);
    // True tells Qt that the focus change is dealt with, so it doesn't look for a widget outside
    // the palette.
    return true;
}

// Called for every focus change in the application. A null `now` means that no widget has the
// focus, as when the application is deactivated, and a widget in another window may keep it.
// Handing the focus back triggers this once more, and the test for the field ends it there.
void CommandPalette::focusMoved(QWidget *now)
{
    // While open, nothing behind the backdrop takes the keyboard.
    if (!now || !isVisible() || now == m_field || isAncestorOf(now) || now->window() != window())
        return;
    m_field->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 38)); // black at 15 percent
}

void CommandPalette::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card isn't managed by a layout, so it has to be placed by hand after each change of
    // size.
    place();
}

// Also receives presses on the card's shadow, which the card ignores. Every button is accepted, so
// nothing reaches the widgets behind, but only the left one closes.
void CommandPalette::mousePressEvent(QMouseEvent *event)
{
    // A click on the backdrop closes the palette.
    event->accept();
    if (event->button() == Qt::LeftButton)
        close();
}

void CommandPalette::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

void CommandPalette::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Taken away without close(): a search under way ends without effect.
    m_search->reset();
}

void CommandPalette::start()
{
    // Every opening starts empty: no query, the first row, no server hits.
    m_search->reset();
    if (!m_field->text().isEmpty())
        m_field->setText(QString());
    // Clearing the text has done this and the rebuild already, but an empty field sends no
    // textChanged. The explicit calls cover that case and pick up collections that changed while
    // the palette was hidden.
    m_selected = 0;
    rebuild();
    m_list->verticalScrollBar()->setValue(0);
    m_field->setFocus(Qt::OtherFocusReason);
}

// Sizes the card to its content within limits. The face is at least 200 wide and otherwise leaves
// 20 free on each side; in height it takes the search row, the dividers, the results and the
// footer, up to the maximum. When that cap applies, the results area shrinks, as it alone has a
// stretch factor, and the list scrolls.
void CommandPalette::place()
{
    const int faceW = std::min(kCardWidth, std::max(200, width() - 40));
    const int fixed = m_fieldRow->sizeHint().height() + 2 + m_footer->sizeHint().height();
    const int resultsH = m_stack->currentWidget() == m_list ? m_list->contentHeight()
                                                            : m_empty->minimumHeight();
    const int maxFace = std::min(kCardMaxHeight, std::max(120, height() - kCardTop - 20));
    const int faceH = std::min(maxFace, fixed + resultsH);
    // The face is what gets centred and starts at kCardTop; the widget is larger by the shadow's
    // margins. In a width of 1000 a face of 600 starts at 200, so the widget starts at 170 and is
    // 660 wide.
    m_card->setGeometry((width() - faceW) / 2 - kShadowSide, kCardTop - kShadowTop, faceW + 2 * kShadowSide,
                        faceH + kShadowTop + kShadowBottom);
}

QWidget *CommandPalette::spinner() const
{
    return m_spinner;
}

} // namespace Window
