/*
 * Builds the window's left column: a header, a list of sections that can be dragged into another
 * order, and a bottom bar, in a wide and a compact form. A row stores its section's title, which
 * is mapped back to a Section when one is needed. The user's actions leave as signals, while code
 * that rebuilds the rows or moves the current one sets m_updating so that it is not reported as a
 * choice. Switching the form flips a flag in the row painter and the visibility of two widget
 * lists.
 */
#include "window/Sidebar.h"

#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Looks.h"
#include "ui/Theme.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Window {

namespace {

constexpr int kRoleSection = Qt::UserRole + 1;
// An invalid value means no badge; a count of 0 is valid and gets drawn.
constexpr int kRoleBadge = Qt::UserRole + 2;

QString titleOf(const QListWidgetItem *item)
{
    return item->data(kRoleSection).toString();
}

// Paints the whole row without calling the base class, so the selection, hover, symbol, title and
// badge come from this code alone.
class SectionDelegate : public QStyledItemDelegate {
public:
    explicit SectionDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

    // A plain flag set by Sidebar::setCompact, which also has to repaint the list, because
    // changing it here triggers nothing.
    bool compact = false;

    // A row is 33 high; paint() insets it by 1.5 above and below, so the plate is 30 high and
    // neighbours stay 3 apart.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {40, 33}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses one painter for its rows, so the pen, brush and font set here must be
        // restored at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        const QRectF row = QRectF(option.rect).adjusted(6, 1.5, -6, -1.5);
        const bool selected = option.state & QStyle::State_Selected;
        const bool hover = option.state & QStyle::State_MouseOver;
        if (selected) {
            QLinearGradient g(row.topLeft(), row.topRight());
            g.setColorAt(0, Ui::Theme::withAlpha(Ui::Theme::brand(), 0.14));
            g.setColorAt(1, Ui::Theme::withAlpha(Ui::Theme::brandBright(), 0.08));
            p->setPen(Qt::NoPen);
            p->setBrush(g);
            p->drawRoundedRect(row, 9, 9);
        } else if (hover) {
            p->setPen(Qt::NoPen);
            p->setBrush(Ui::Theme::quaternaryFill());
            p->drawRoundedRect(row, 9, 9);
        }
        const QString title = index.data(kRoleSection).toString();
        // A title that matches no section still gets its row and text, only without a symbol.
        const auto section = sectionFromTitle(title);
        const QColor ink = selected ? Ui::Theme::brand() : Ui::Theme::primaryText();
        const QColor iconInk = selected ? Ui::Theme::brand() : Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.62);

        // The symbol in a frame 22 points wide, then 8 points, then the title.
        QRectF iconFrame(row.left() + 8, row.top(), 22, row.height());
        if (compact)
            iconFrame.moveCenter(row.center());
        const qreal iconSize = 17;
        QRectF iconRect(0, 0, iconSize, iconSize);
        iconRect.moveCenter(iconFrame.center());
        if (section)
            Ui::Icons::paint(*p, iconRect, sectionIcon(*section), iconInk);

        const QVariant badge = index.data(kRoleBadge);
        if (compact && badge.isValid()) {
            // In the icon strip the count sits at the top right of the symbol.
            const QString text = QString::number(badge.toLongLong());
            QFont f = Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::caption2));
            p->setFont(f);
            const QFontMetricsF fm(f);
            const qreal w = fm.horizontalAdvance(text);
            // The count starts 2 right of the symbol unless it would then pass the row's edge. In
            // a list 60 wide the row runs from 6 to 54 and the symbol ends at 38.5: a count 7 wide
            // starts at 40.5, one 14 wide is pulled back to 38.
            const QRectF r(std::min(iconRect.right() + 2, row.right() - w - 2), row.top() + 1, w + 1, fm.height());
            p->setPen(Ui::Theme::secondaryText());
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
        }
        if (!compact) {
            // `right` is the limit for the title: 10 inside the row, and moved further left when a
            // badge takes its place there.
            qreal right = row.right() - 10;
            if (badge.isValid()) {
                const QString text = QString::number(badge.toLongLong());
                QFont f = Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::caption2));
                p->setFont(f);
                const qreal w = QFontMetricsF(f).horizontalAdvance(text);
                p->setPen(Ui::Theme::secondaryText());
                p->drawText(QRectF(right - w, row.top(), w + 1, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                            text);
                right -= w + 8;
            }
            QFont f = Ui::Theme::font(Ui::TextStyle::body, selected ? QFont::DemiBold : QFont::Normal);
            p->setFont(f);
            p->setPen(ink);
            // In a list 200 wide the symbol's frame ends at 36 and the title starts at 44. A badge
            // 14 wide moves the limit from 184 to 162, which leaves the title 118 before it is
            // elided.
            const QRectF textRect(iconFrame.right() + 8, row.top(), right - iconFrame.right() - 8, row.height());
            p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetricsF(f).elidedText(title, Qt::ElideRight, textRect.width()));
        }
        p->restore();
    }
};

} // namespace

// The list of sections; reports a finished drag of rows.
class SectionList : public QListWidget {
    Q_OBJECT
public:
    explicit SectionList(QWidget *parent) : QListWidget(parent) {}

signals:
    void rowsDragged();

protected:
    void dropEvent(QDropEvent *event) override
    {
        // The base class moves the row first, so a listener to rowsDragged reads the new order.
        // The signal follows a drop even if the order came out the same.
        QListWidget::dropEvent(event);
        emit rowsDragged();
    }
    // The selection is the current section: a click on the empty area keeps
    // it, a Ctrl+click never toggles it off.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override
    {
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        // The press has already chosen the row, so the release must leave the selection alone.
        // `event` may be null, hence the check.
        if (event && event->type() == QEvent::MouseButtonRelease)
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect;
    }
};

Sidebar::Sidebar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto *layout = new QVBoxLayout(this);
    // The free pixel on the right keeps the child widgets off the edge line drawn in paintEvent.
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("sidebarHeader"));
    layout->addWidget(m_header);

    m_list = new SectionList(this);
    m_list->setObjectName(QStringLiteral("sectionList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setMouseTracking(true);
    // A click on a section leaves the keyboard focus where it was, for example in a text field.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setItemDelegate(new SectionDelegate(m_list));
    m_list->setAutoFillBackground(false);
    Ui::seeThrough(m_list);
    Ui::setFramePadding(m_list, {0, 4, 0, 0});
    Ui::setSlimLook(m_list->verticalScrollBar());
    Ui::setSlimLook(m_list->horizontalScrollBar());
    layout->addWidget(m_list, 1);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("sidebarBottom"));
    layout->addWidget(m_bottom);

    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // A null item arrives when the list loses its current row, as on clearing; m_updating
        // mutes changes made by code.
        if (m_updating || !item)
            return;
        if (const auto s = sectionFromTitle(titleOf(item)))
            emit sectionChosen(*s);
    });
    connect(m_list, &SectionList::rowsDragged, this, [this] {
        if (m_updating)
            return;
        emit orderEdited(sectionOrder());
    });

    // Runs after the connections, yet reports no choice, since setSectionOrder sets m_updating
    // while it fills the list.
    setSectionOrder(defaultSectionOrder());
    buildChrome();
}

// The conversion to the base class needs the full definition of SectionList, which stands in this
// file.
QListWidget *Sidebar::list() const
{
    return m_list;
}

// Rebuilds the rows and restores the current one by its title; if that section is not in `order`,
// no row is made current here. The new rows carry no badge, so setCommentsBadge must be called
// again after a rebuild.
void Sidebar::setSectionOrder(const QList<Section> &order)
{
    // The count matters because sectionOrder() leaves out rows with an unknown title: ten rows
    // with one such title give nine sections. Returning early also keeps the badges.
    if (order == sectionOrder() && m_list->count() == order.size())
        return;
    const QListWidgetItem *current = m_list->currentItem();
    // Copied now, because clear() deletes the items and `current` would dangle.
    const QString currentTitle = current ? titleOf(current) : QString();
    m_updating = true;
    m_list->clear();
    for (Section s : order) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(kRoleSection, sectionTitle(s));
        item->setToolTip(sectionTitle(s));
        // Without the drop flag on items, a dragged row can land between two rows but not on top
        // of one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        if (sectionTitle(s) == currentTitle)
            m_list->setCurrentItem(item);
    }
    m_updating = false;
}

// Reads the order from the rows themselves, so it reflects a finished drag without a separate list
// to keep in step.
QList<Section> Sidebar::sectionOrder() const
{
    QList<Section> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (const auto s = sectionFromTitle(titleOf(m_list->item(i))))
            out << *s;
    }
    return out;
}

// Moves the highlight without emitting sectionChosen, so the owner can call it in answer to that
// signal without a loop. If no row matches, the current one stays.
void Sidebar::setCurrentSection(Section section)
{
    m_updating = true;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (titleOf(item) == sectionTitle(section)) {
            m_list->setCurrentItem(item);
            // The delegate paints the highlight from the selected state, not from being current,
            // so that state is set outright too.
            item->setSelected(true);
        }
    }
    m_updating = false;
}

void Sidebar::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The cast relies on the constructor having installed a SectionDelegate; another delegate type
    // would make it undefined behaviour.
    static_cast<SectionDelegate *>(m_list->itemDelegate())->compact = compact;
    applyCompact();
    m_list->viewport()->update();
}

void Sidebar::setCommentsBadge(long long count, bool visible)
{
    const QVariant badge = visible ? QVariant(count) : QVariant();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        // The comparison spares the row a data change and a repaint when the same badge is set
        // again.
        if (titleOf(item) == sectionTitle(Section::comments) && item->data(kRoleBadge) != badge)
            item->setData(kRoleBadge, badge);
    }
}

// The rectangle is in the coordinates of the list's viewport, so a caller must map it before using
// it in the sidebar or the window. It is empty when the section has no row.
QRect Sidebar::rowRect(Section section) const
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (titleOf(m_list->item(i)) == sectionTitle(section))
            return m_list->visualItemRect(m_list->item(i));
    }
    return {};
}

// Meant for a single call, from the constructor. It sorts the widgets into m_expandedOnly and
// m_compactOnly, the lists applyCompact works from; a widget in neither, such as the app icon,
// shows in both forms.
void Sidebar::buildChrome()
{
    // Header: the app icon and name with the collapse button; compact: the
    // icon with the expand button under it. Both forms are built once and
    // switched by visibility.
    auto *header = new QVBoxLayout(m_header);
    header->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *icon = new QLabel(m_header);
    icon->setPixmap(Ui::Theme::appIcon(26, 2.0));
    icon->setFixedSize(26, 26);
    top->addWidget(icon, 0, Qt::AlignVCenter);
    auto *name = new QLabel(QStringLiteral("Лумера"), m_header);
    name->setObjectName(QStringLiteral("productName"));
    name->setFont(Ui::Theme::systemFont(15, QFont::Bold));
    QPalette namePal = name->palette();
    namePal.setColor(QPalette::WindowText, Ui::Theme::brand());
    name->setPalette(namePal);
    top->addWidget(name, 0, Qt::AlignVCenter);
    // A widget instead of a plain layout stretch, because it has to be hidden in the compact form,
    // where it would push the icon off centre.
    m_topStretch = new QWidget(m_header);
    m_topStretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(m_topStretch, 1);
    auto *collapse = new Ui::IconButton(QStringLiteral("chevron.left.2"), m_header);
    collapse->setObjectName(QStringLiteral("collapseButton"));
    collapse->setIconSize(14);
    collapse->setToolTip(QStringLiteral("Сузить меню до значков"));
    connect(collapse, &QAbstractButton::clicked, this, &Sidebar::collapseRequested);
    top->addWidget(collapse, 0, Qt::AlignVCenter);
    header->addLayout(top);
    auto *expandTop = new Ui::IconButton(QStringLiteral("chevron.right.2"), m_header);
    expandTop->setObjectName(QStringLiteral("expandButton"));
    expandTop->setIconSize(14);
    expandTop->setToolTip(QStringLiteral("Развернуть меню"));
    connect(expandTop, &QAbstractButton::clicked, this, &Sidebar::expandRequested);
    header->addWidget(expandTop, 0, Qt::AlignHCenter);
    m_headerTop = top;
    m_expandedOnly = {name, m_topStretch, collapse};
    m_compactOnly = {expandTop};

    // Bottom bar.
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setSpacing(4);
    auto *expand = new Ui::IconButton(QStringLiteral("chevron.right.2"), m_bottom);
    expand->setObjectName(QStringLiteral("expandButtonBottom"));
    expand->setIconSize(14);
    expand->setToolTip(QStringLiteral("Развернуть меню"));
    connect(expand, &QAbstractButton::clicked, this, &Sidebar::expandRequested);
    bottom->addWidget(expand, 0, Qt::AlignHCenter);
    auto *update = new Ui::IconButton(QStringLiteral("arrow.triangle.2.circlepath"), m_bottom);
    update->setObjectName(QStringLiteral("updateButton"));
    update->setIconSize(15);
    update->setToolTip(QStringLiteral("Проверить обновления"));
    update->setAccessibleName(QStringLiteral("Проверить обновления"));
    connect(update, &QAbstractButton::clicked, this, &Sidebar::checkUpdatesRequested);
    bottom->addWidget(update, 0, Qt::AlignHCenter);
    // The two forms have separate logout buttons, this icon and the labelled one below, and both
    // emit logoutRequested.
    auto *logoutIcon = new Ui::IconButton(QStringLiteral("rectangle.portrait.and.arrow.right"), m_bottom);
    logoutIcon->setObjectName(QStringLiteral("logoutIconButton"));
    logoutIcon->setIconSize(15);
    logoutIcon->setTint(Ui::Theme::red());
    logoutIcon->setToolTip(QStringLiteral("Выйти"));
    connect(logoutIcon, &QAbstractButton::clicked, this, &Sidebar::logoutRequested);
    bottom->addWidget(logoutIcon, 0, Qt::AlignHCenter);

    auto *caption = new QLabel(QStringLiteral("сборка ") + kBuildLabel, m_bottom);
    caption->setObjectName(QStringLiteral("buildCaption"));
    caption->setFont(Ui::Theme::systemFont(10));
    caption->setAlignment(Qt::AlignHCenter);
    QPalette capPal = caption->palette();
    capPal.setColor(QPalette::WindowText, Ui::Theme::tertiaryText());
    caption->setPalette(capPal);
    bottom->addWidget(caption);
    auto *logout = new Ui::IconButton(QStringLiteral("rectangle.portrait.and.arrow.right"), m_bottom);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setText(QStringLiteral("Выйти"));
    logout->setIconSize(15);
    logout->setTint(Ui::Theme::red());
    logout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(logout, &QAbstractButton::clicked, this, &Sidebar::logoutRequested);
    bottom->addWidget(logout);
    // The update button is listed as compact-only, so the wide bar shows just the caption and the
    // labelled logout button.
    m_compactOnly << expand << update << logoutIcon;
    m_expandedOnly << caption << logout;
    // Must come last: it needs both lists and m_headerTop filled, and hides the set that does not
    // suit the present form.
    applyCompact();
}

void Sidebar::applyCompact()
{
    for (QWidget *w : std::as_const(m_compactOnly))
        w->setVisible(m_compact);
    for (QWidget *w : std::as_const(m_expandedOnly))
        w->setVisible(!m_compact);
    // Centred, the top row shrinks to the icon and sits in the middle; with an empty alignment it
    // fills the width, so the stretch can push the collapse button to the right.
    m_headerTop->setAlignment(m_compact ? Qt::AlignHCenter : Qt::Alignment());
    m_header->layout()->setContentsMargins(m_compact ? 6 : 12, 9, m_compact ? 6 : 12, 9);
    const int pad = m_compact ? 6 : 10;
    m_bottom->layout()->setContentsMargins(pad, pad, pad, pad);
    update();
}

// Reports the width after each resize, whether it came from the user or from the layout.
void Sidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit widthMeasured(event->size().width());
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ui::Theme::sidebarBackground());
    // The header's thin material and a hairline under it.
    const QRect h = m_header->geometry();
    p.fillRect(h, QColor(255, 255, 255, 90));
    // QRect::bottom() is top + height - 1, so the line lies inside the header: one 44 high and
    // starting at 0 gets it on row 43.
    p.fillRect(QRect(h.left(), h.bottom(), h.width(), 1), Ui::Theme::separator());
    const QRect b = m_bottom->geometry();
    // This line takes the bottom bar's first row, which separates it from the list above.
    p.fillRect(QRect(b.left(), b.top(), b.width(), 1), Ui::Theme::separator());
    // The column's right edge.
    p.fillRect(QRect(width() - 1, 0, 1, height()), Ui::Theme::separator());
}

} // namespace Window

#include "Sidebar.moc"
