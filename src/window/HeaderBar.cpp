/*
 * Draws the toolbar and turns mouse input on its buttons into signals that carry a position in the
 * token list. setTokens stores the list, hands each position to the pooled widget of the same
 * number and ends in relayout, which places the widgets, the overflow button and the search field;
 * a resize runs relayout again. The bar does not change the list itself: a click, long press, drag
 * or drop is only reported, and a new order shows once setTokens is called with it. While editing,
 * one animation drives the tilt of the whole pool.
 */
#include "window/HeaderBar.h"

#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"
#include "window/HeaderLayoutModel.h"
#include "window/LayoutPrefsModel.h"
#include "window/SearchField.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace Window {

// One header token in the toolbar: a section's icon button, or a gap.
class HeaderToken : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    // Moving farther than this from the press point cancels the long press. The drag has its own
    // threshold, Qt's startDragDistance, so the two need not happen on the same move.
    static constexpr int kLongPressSlop = 10;

    explicit HeaderToken(QWidget *parent) : QWidget(parent)
    {
        setAcceptDrops(true);
        setMouseTracking(true);
        m_longPress.setSingleShot(true);
        m_longPress.setInterval(kLongPressMs);
        connect(&m_longPress, &QTimer::timeout, this, [this] {
            // Set before the signal, so that the release that follows does not count as a click
            // too. m_pressed stays true, so moving on with the button held can still start a drag.
            m_longPressFired = true;
            emit longPressed(m_index);
        });
    }

    void set(const QString &token, qsizetype index, bool current, bool editMode)
    {
        m_token = token;
        m_index = index;
        m_current = current;
        m_editMode = editMode;
        m_section = sectionFromTitle(token);
        setToolTip(m_section ? token : QString());
        setCursor(m_section ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFixedSize(widthFor(token), 34);
        update();
    }
    void setRotation(double degrees)
    {
        m_rotation = degrees;
        update();
    }

    QString token() const { return m_token; }
    qsizetype index() const { return m_index; }
    // Works from the token alone, without a widget. A width of 0 means neither a gap nor a known
    // section, and relayout leaves such a token out.
    static int widthFor(const QString &token)
    {
        if (token == LayoutPrefs::kGapToken)
            return 24;
        return sectionFromTitle(token) ? 36 : 0;
    }

signals:
    void clicked(qsizetype index);
    void longPressed(qsizetype index);
    void dragStarted(qsizetype index);
    // `accepted` points at a local of dropEvent, which reads it as soon as the emit returns.
    // Receivers must be connected directly: a queued one would write too late, through a dead
    // pointer.
    void dropped(qsizetype index, bool *accepted);

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        m_pressPos = e->position().toPoint();
        m_pressed = true;
        m_longPressFired = false;
        m_longPress.start();
        update();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_pressed)
            return;
        const int distance = (e->position().toPoint() - m_pressPos).manhattanLength();
        if (distance > kLongPressSlop)
            m_longPress.stop();
        // startDrag clears m_pressed, so later moves of the same press cannot start a second drag.
        if (distance >= QApplication::startDragDistance())
            startDrag();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || !m_pressed)
            return;
        m_pressed = false;
        m_longPress.stop();
        update();
        // Releasing outside the widget cancels the click, and a press already reported as long is
        // not reported again.
        if (!m_longPressFired && rect().contains(e->position().toPoint()))
            emit clicked(m_index);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        // Takes any drag that carries text, whatever the text is. Whether the drop counts is left
        // to the receiver of dropped().
        if (e->mimeData()->hasText()) {
            m_dropTarget = true;
            update();
            e->acceptProposedAction();
        }
    }
    void dragLeaveEvent(QDragLeaveEvent *) override
    {
        m_dropTarget = false;
        update();
    }
    void dropEvent(QDropEvent *e) override
    {
        m_dropTarget = false;
        update();
        bool accepted = false;
        emit dropped(m_index, &accepted);
        if (accepted)
            e->acceptProposedAction();
        else
            e->ignore();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r = QRectF(rect()).adjusted(1, 2, -1, -2);
        // Turns the painter about the middle of the button; without the two shifts it would swing
        // about the top left corner.
        p.translate(r.center());
        p.rotate(m_rotation);
        p.translate(-r.center());
        if (m_dropTarget) {
            p.setPen(QPen(Ui::Theme::brand(), 1.5));
            p.setBrush(Ui::Theme::withAlpha(Ui::Theme::brand(), Ui::Alpha::subtle));
            p.drawRoundedRect(r, 8, 8);
        }
        // Tokens without a section must leave here, since the icon below dereferences m_section.
        if (!m_section) {
            if (m_token == LayoutPrefs::kGapToken && m_editMode) {
                // An empty space; while editing a faint outline shows where to grab it.
                QPen pen(Ui::Theme::tertiaryText(), 1, Qt::DashLine);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r.adjusted(3, 4, -3, -4), 5, 5);
            }
            return;
        }
        if (m_current || m_hover || m_pressed) {
            p.setPen(Qt::NoPen);
            // The current section's tint wins over the pressed fill, and pressed wins over hover.
            p.setBrush(m_current ? Ui::Theme::withAlpha(Ui::Theme::brand(), Ui::Alpha::tint)
                                 : (m_pressed ? Ui::Theme::secondaryFill() : Ui::Theme::tertiaryFill()));
            p.drawRoundedRect(r, 8, 8);
        }
        QRectF icon(0, 0, 18, 18);
        icon.moveCenter(r.center());
        Ui::Icons::paint(p, icon, sectionIcon(*m_section), m_current ? Ui::Theme::brand() : Ui::Theme::primaryText());
    }

private:
    void startDrag()
    {
        // The press ends here because exec() below blocks until the drag is over, and the release
        // may not reach this widget.
        m_pressed = false;
        m_longPress.stop();
        const qsizetype index = m_index;
        // Copied before the signal: a receiver may call setTokens, which can give this same widget
        // another token. The drag must still carry the one that was picked up.
        const QString token = m_token;
        emit dragStarted(index);
        auto *mime = new QMimeData;
        mime->setText(token);
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        if (!size().isEmpty())
            drag->setPixmap(grab());
        drag->exec(Qt::MoveAction);
    }

    QString m_token;
    std::optional<Section> m_section;
    // Position in the bar's token list, sent with each signal. It equals the widget's place in the
    // pool.
    qsizetype m_index = -1;
    bool m_current = false;
    bool m_editMode = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_dropTarget = false;
    bool m_longPressFired = false;
    double m_rotation = 0;
    QPoint m_pressPos;
    QTimer m_longPress;
};

HeaderBar::HeaderBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("headerBar"));
    setFixedHeight(kHeight);
    m_search = new SearchField(this);
    m_mode = new Ui::IconButton(QStringLiteral("slider.horizontal.3"), this);
    m_mode->setObjectName(QStringLiteral("headerModeButton"));
    m_mode->setIconSize(18);
    m_mode->setFixedSize(36, 34);
    connect(m_mode, &QAbstractButton::clicked, this, [this] {
        if (m_editMode)
            emit doneClicked();
        else
            emit configureClicked();
    });
    m_overflow = new Ui::IconButton(QStringLiteral("ellipsis"), this);
    m_overflow->setObjectName(QStringLiteral("headerOverflowButton"));
    m_overflow->setIconSize(18);
    m_overflow->setFixedSize(36, 34);
    m_overflow->setToolTip(QStringLiteral("Ещё"));
    m_overflow->hide();
    connect(m_overflow, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        // Overflowed gaps get no entry, so the menu can turn out empty and is then not opened. The
        // entries emit tokenClicked with the list position, just as the buttons do.
        for (qsizetype i : std::as_const(m_overflowed)) {
            const QString token = m_layout.value(i);
            if (!sectionFromTitle(token))
                continue;
            QAction *action = menu.addAction(token);
            connect(action, &QAction::triggered, this, [this, i] { emit tokenClicked(i); });
        }
        if (!menu.isEmpty())
            menu.exec(m_overflow->mapToGlobal(QPoint(0, m_overflow->height())));
    });

    // Rocking: 0.13 s ease-in-out, repeated and reversed, while editing.
    m_rock = new QVariantAnimation(this);
    m_rock->setStartValue(0.0);
    m_rock->setEndValue(1.0);
    m_rock->setDuration(130);
    m_rock->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_rock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setRockPhase(v.toDouble()); });
    // Runs when a swing reaches its end, not after stop(). Flipping the direction makes the phase
    // go 0 to 1 in 130 ms, then back to 0 in the next 130 ms, until edit mode ends.
    connect(m_rock, &QVariantAnimation::finished, this, [this] {
        if (!m_editMode)
            return;
        m_rock->setDirection(m_rock->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                              : QAbstractAnimation::Forward);
        m_rock->start();
    });
}

HeaderBar::~HeaderBar() = default;

void HeaderBar::setTokens(const QStringList &layout, Section current, bool editMode)
{
    m_layout = layout;
    const bool editChanged = editMode != m_editMode;
    m_editMode = editMode;
    // The pool only grows. A shorter list leaves spare widgets at the end, which the loop below
    // blanks and hides.
    while (m_pool.size() < layout.size()) {
        auto *token = new HeaderToken(this);
        connect(token, &HeaderToken::clicked, this, &HeaderBar::tokenClicked);
        connect(token, &HeaderToken::longPressed, this, &HeaderBar::tokenLongPressed);
        connect(token, &HeaderToken::dragStarted, this, &HeaderBar::tokenDragStarted);
        connect(token, &HeaderToken::dropped, this, &HeaderBar::tokenDropped);
        m_pool << token;
    }
    for (qsizetype i = 0; i < m_pool.size(); ++i) {
        HeaderToken *w = m_pool.at(i);
        // The search token keeps its slot but shows no button, so pool and list positions stay
        // equal. With search at position 1, the token after it still uses widget 2.
        if (i < layout.size() && layout.at(i) != LayoutPrefs::kSearchToken) {
            const QString &token = layout.at(i);
            w->set(token, i, sectionTitle(current) == token, editMode);
        } else {
            w->set(QString(), i, false, editMode);
            w->hide();
        }
    }
    if (editMode) {
        m_mode->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_mode->setTint(Ui::Theme::green());
        m_mode->setToolTip(QStringLiteral("Готово"));
    } else {
        m_mode->setSymbol(QStringLiteral("slider.horizontal.3"));
        m_mode->setTint(Ui::Theme::secondaryText());
        m_mode->setToolTip(QStringLiteral("Настроить кнопки шапки (или долгое нажатие на значок)"));
    }
    // Only a change of mode touches the animation, so a new order set while editing does not
    // restart the rocking. m_editMode is already updated here, as setRockPhase and the finished
    // handler both read it.
    if (editChanged) {
        if (editMode) {
            m_rock->setDirection(QAbstractAnimation::Forward);
            m_rock->start();
        } else {
            m_rock->stop();
            setRockPhase(0);
        }
    }
    // Must come last: relayout measures the widths that set() has just given the widgets.
    relayout();
}

// Returns nullptr outside the list as well. A token moved to the overflow still returns its
// widget, which is then hidden.
QWidget *HeaderBar::tokenWidget(qsizetype index) const
{
    if (index < 0 || index >= m_layout.size() || m_layout.at(index) == LayoutPrefs::kSearchToken)
        return nullptr;
    return m_pool.value(index);
}

void HeaderBar::setRockPhase(double phase)
{
    // The tilt is the phase times kRockDegrees times a factor that depends on the position.
    // Outside edit mode it is 0 whatever the phase, so the buttons stand straight.
    for (qsizetype i = 0; i < m_pool.size(); ++i)
        m_pool.at(i)->setRotation(m_editMode ? HeaderLayout::rockDirection(i) * HeaderLayout::kRockDegrees * phase : 0);
}

void HeaderBar::relayout()
{
    const HeaderLayout::Split split = HeaderLayout::split(m_layout);
    // Tells whether a list position has a button to place. The pool check keeps the at() calls
    // below in range.
    auto shown = [this](qsizetype i) {
        return i < m_layout.size() && i < m_pool.size() && HeaderToken::widthFor(m_layout.at(i)) > 0;
    };
    QList<qsizetype> leading;
    QList<qsizetype> trailing;
    for (qsizetype i : split.leading)
        if (shown(i))
            leading << i;
    for (qsizetype i : split.trailing)
        if (shown(i))
            trailing << i;

    // The groups stand beside the field; when the field would get narrower
    // than its least width, the buttons nearest to it move to the overflow,
    // the trailing group's first.
    auto groupWidth = [this](const QList<qsizetype> &group) {
        int w = 0;
        // Each button brings 2 px of spacing, so three section icons take 3 * (36 + 2) = 114.
        for (qsizetype i : group)
            w += m_pool.at(i)->width() + 2;
        return w;
    };
    m_overflowed.clear();
    auto room = [&] {
        const int overflowW = m_overflowed.isEmpty() ? 0 : m_overflow->width() + 2;
        // The width left for the field: 12 px at both edges, 10 px on both sides of the field, and
        // the mode button are taken off. With three section icons on each side of a 440 px bar it
        // is 440 - 12 - 114 - 20 - 114 - 38 - 12 = 130.
        return width() - 12 - groupWidth(leading) - 10 - 10 - groupWidth(trailing) - overflowW - m_mode->width() - 2
               - 12;
    };
    // The first section icon to go frees 38 px, but the overflow button then takes 38, so the 130
    // above stays 130; the second move gives 168 and the loop stops. Each pass removes one button,
    // and with both groups empty the loop ends even if the field is still too narrow.
    while (room() < kSearchMinWidth && (!trailing.isEmpty() || !leading.isEmpty())) {
        if (!trailing.isEmpty())
            m_overflowed.prepend(trailing.takeFirst());
        else
            m_overflowed.prepend(leading.takeLast());
    }
    // Buttons were taken from the middle outwards; sorting brings the menu back to the order of
    // the list.
    std::sort(m_overflowed.begin(), m_overflowed.end());
    for (qsizetype i = 0; i < m_pool.size(); ++i)
        m_pool.at(i)->setVisible(shown(i) && !m_overflowed.contains(i));

    const int y = (height() - 34) / 2;
    int x = 12;
    for (qsizetype i : std::as_const(leading)) {
        HeaderToken *w = m_pool.at(i);
        w->move(x, y);
        x += w->width() + 2;
    }
    const int leadingEnd = x;
    // The right side is filled from the edge inwards: mode button, overflow button, then the
    // trailing group from its last token to its first, which ends up nearest the field.
    int right = width() - 12;
    m_mode->move(right - m_mode->width(), y);
    right -= m_mode->width() + 2;
    m_overflow->setVisible(!m_overflowed.isEmpty());
    if (!m_overflowed.isEmpty()) {
        m_overflow->move(right - m_overflow->width(), y);
        right -= m_overflow->width() + 2;
    }
    for (auto it = trailing.rbegin(); it != trailing.rend(); ++it) {
        HeaderToken *w = m_pool.at(*it);
        right -= w->width();
        w->move(right, y);
        right -= 2;
    }
    // The search field sits in the centre, kept clear of both groups, and
    // narrows when they come close.
    const int fieldW = std::clamp(right - 10 - (leadingEnd + 10), 0, int(SearchField::kWidth));
    // The clamp's lower bound of 0 matters when even the bare bar is too narrow, as the difference
    // is then negative.
    m_search->setFixedWidth(fieldW);
    // Centred first, then pushed off the groups. In a 600 px bar with leadingEnd 300, right 500
    // and a field of 180, the centre gives 210 and the last step moves it to 310. The left limit
    // is applied last, so it wins when there is no room at all.
    int sx = (width() - fieldW) / 2;
    sx = std::min(sx, right - 10 - fieldW);
    sx = std::max(sx, leadingEnd + 10);
    m_search->move(sx, (height() - m_search->height()) / 2);
}

void HeaderBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HeaderBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ui::Theme::toolbarBackground());
    p.fillRect(QRect(0, height() - 1, width(), 1), Ui::Theme::separator());
}

} // namespace Window

#include "HeaderBar.moc"
