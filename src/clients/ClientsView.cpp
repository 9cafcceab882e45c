/*
 * Draws the client table and keeps it in step with the session, the filters and the navigator.
 * Changes in the session or the section lead to syncBar and reloadRows; reloadRows refills the
 * model and then puts the selection back from the navigator, which holds the chosen client.
 * Selection runs both ways: a user's choice is written to the navigator, and a navigation change
 * is applied to the table, with m_syncing keeping the second from being taken for the first. The
 * heart's place is worked out in the delegate's heartRect and shared by painting, clicks and the
 * tooltip.
 */
#include "clients/ClientsView.h"

#include "nav/SectionRegistry.h"
#include "ui/Avatar.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/RowMenu.h"
#include "ui/Style.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "ui/SectionBar.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtMath>

namespace Clients {

namespace {

QColor pink()
{
    return QColor::fromRgb(255, 45, 85);
}

// Pixels. kRowHeight goes into both the delegate's size hint and the table's fixed rows, and
// kCellPad and kAvatar into both heartRect and paint, so a change here keeps the pairs equal.
constexpr int kRowHeight = 36;
constexpr int kCellPad = 10;
constexpr int kAvatar = 22;
constexpr int kHeart = 12;

// heartRect measures with this font and paint draws with it; if the two differed, the room kept
// for the hint would not fit its text.
QFont hintFont(QFont f)
{
    f.setItalic(true);
    return f;
}

} // namespace

// --- name hint ---

std::optional<NameHint> clientNameHint(const Models::AdminClient &client)
{
    // Without a last name the nickname comes first and the e-mail guess second. A nickname that is
    // set but empty still ends the choice here and gives an empty text, for which heartRect keeps
    // no room.
    if (!client.lastName || client.lastName->isEmpty()) {
        if (client.unick)
            return NameHint{*client.unick, false};
        if (const auto guess = Ui::emailNameHint(client.email))
            return NameHint{*guess, false};
        return std::nullopt;
    }
    // With a last name the e-mail is not consulted: no nickname means no hint.
    if (client.unick)
        return NameHint{*client.unick, true};
    return std::nullopt;
}

// --- delegate ---

QSize ClientsRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(kRowHeight);
    return s;
}

namespace {

// Natural widths of the name and the hint, rounded up so nothing is cut needlessly.
int textWidth(const QFont &font, const QString &text)
{
    // The extra pixel is slack for eliding: an advance of 50.2 gives 51 after rounding and 52 in
    // all.
    return qCeil(QFontMetricsF(font).horizontalAdvance(text)) + 1;
}

} // namespace

// Walks along the cell as paint does: padding, avatar, a gap of 8, the name and 6, then the hint
// and 6. With cell.left() at 0, a name 100 wide and no hint, x is 10 + 22 + 8 + 100 + 6 = 146. The
// font must be the one the row is painted with, or clicks and the tooltip would miss the drawn
// heart.
QRect ClientsRowDelegate::heartRect(const QRect &cell, const QFont &font, const ClientsTableModel &model,
                                    int row) const
{
    const Models::AdminClient &c = model.client(row);
    int x = cell.left() + kCellPad + kAvatar + 8;
    x += textWidth(font, c.displayName()) + 6;
    if (const auto hint = clientNameHint(c); hint && !hint->text.isEmpty())
        x += textWidth(hintFont(font), hint->text) + 6;
    // A long name stops pushing the heart here. In a cell 300 wide starting at 0, right() is 299,
    // so x goes no further than 299 - 10 - 12 = 277, and paint cuts the text to what is left.
    const int maxX = cell.right() - kCellPad - kHeart;
    x = std::min(x, maxX);
    // Three pixels of margin around the 12-pixel glyph make an 18-pixel square that is easier to
    // hit; paint takes the margin off again.
    return QRect(x - 3, cell.center().y() - kHeart / 2 - 3, kHeart + 6, kHeart + 6);
}

// Draws the cell without calling the base class, so the selection tint and the stripes have to be
// painted here too.
void ClientsRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClientsTableModel *>(index.model());
    // The rows are read straight from ClientsTableModel. With another model, a proxy for instance,
    // the cast gives null and the cell stays unpainted.
    if (!model)
        return;
    const int row = index.row();
    const Models::AdminClient &c = model->client(row);
    const QRect cell = option.rect;
    // The cases below leave by break, not return, so that restore() is reached; otherwise the
    // font, pen and antialiasing set here would carry over to the next cell.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);

    // Row background: quiet stripes, the chosen row in the brand tint.
    if (option.state & QStyle::State_Selected)
        p->fillRect(cell, Ui::Theme::withAlpha(Ui::Style::brand(), Ui::Alpha::tint));
    else if (row % 2 == 1)
        p->fillRect(cell, QColor(60, 40, 110, 7));

    const QFont base = option.font;
    const QRect inner = cell.adjusted(kCellPad, 0, -kCellPad, 0);
    switch (index.column()) {
    case ClientsTableModel::nameColumn: {
        // QRect::center() rounds down: in a 36-pixel row at 0 it gives 17, and the added half
        // pixel sets the avatar's top at 6.5.
        const QRectF avatar(inner.left(), cell.center().y() - kAvatar / 2.0 + 0.5, kAvatar, kAvatar);
        Ui::Avatar::paint(*p, avatar, c.displayName(), Models::AdminChatChannel::app);
        // The heart is placed before the text because its left edge is the limit for the name and
        // the hint.
        const QRect heart = heartRect(cell, base, *model, row);
        // The same padding, avatar and gap of 8 as at the start of heartRect; change them
        // together.
        const int x = inner.left() + kAvatar + 8;
        const int textRight = heart.left() - 3;
        const QFontMetrics fm(base);
        // The name takes its room first and the hint gets the rest. With x at 40, a name of 100
        // and a hint of 50, the heart's left is 199 and textRight 196, so the hint starts at 146
        // and has exactly its 50. The max with 0 keeps the width from going negative in a very
        // narrow column.
        const int nameW = std::min(textWidth(base, c.displayName()), std::max(0, textRight - x));
        p->setFont(base);
        p->setPen(Ui::Theme::primaryText());
        p->drawText(QRect(x, cell.top(), nameW, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    fm.elidedText(c.displayName(), Qt::ElideRight, nameW));
        const int hintX = x + nameW + 6;
        // When the name has used up the room, the hint is dropped instead of being drawn under the
        // heart.
        if (const auto hint = clientNameHint(c); hint && hintX < textRight) {
            const QFont hf = hintFont(base);
            p->setFont(hf);
            p->setPen(hint->tertiary ? Ui::Theme::tertiaryText() : Ui::Theme::secondaryText());
            const int w = textRight - hintX;
            p->drawText(QRect(hintX, cell.top(), w, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(hf).elidedText(hint->text, Qt::ElideRight, w));
        }
        const bool favorite = model->isFavorite(row);
        const QRectF glyph = QRectF(heart).adjusted(3, 3, -3, -3);
        Ui::Icons::paint(*p, glyph, favorite ? QStringLiteral("heart.fill") : QStringLiteral("heart"),
                         favorite ? pink() : Ui::Theme::withAlpha(Ui::Theme::secondaryText(), 0.5 * 140 / 255.0));
        break;
    }
    case ClientsTableModel::contactColumn: {
        p->setFont(base);
        p->setPen(Ui::Theme::secondaryText());
        p->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(base).elidedText(c.subtitle(), Qt::ElideRight, inner.width()));
        break;
    }
    case ClientsTableModel::ltvColumn: {
        // Digits of equal width line up from row to row. This text is drawn without eliding, in a
        // column that ClientsView fixes at 130 pixels.
        const QFont mono = Ui::Theme::monospacedDigits(base);
        p->setFont(mono);
        p->setPen(Ui::Theme::primaryText());
        p->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, ClientsTable::ltvText(c));
        break;
    }
    default:
        break;
    }
    p->restore();
}

// --- table ---

ClientsTableView::ClientsTableView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("clientsTable"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setSortingEnabled(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Fixed rows keep the default size set above and are not measured one by one through the
    // delegate.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    setFont(Ui::Theme::font(Ui::TextStyle::body));
    Ui::setItemViewLook(this);
    // setItemDelegate does not take ownership; the view as parent deletes the delegate.
    setItemDelegate(new ClientsRowDelegate(this));
}

// Null until a ClientsTableModel has been set; heartRect answers that with an empty rectangle.
ClientsTableModel *ClientsTableView::clientsModel() const
{
    return qobject_cast<ClientsTableModel *>(model());
}

QRect ClientsTableView::heartRect(int row) const
{
    ClientsTableModel *m = clientsModel();
    auto *delegate = qobject_cast<ClientsRowDelegate *>(itemDelegate());
    // An empty rectangle contains no point, so callers can test contains() without checking the
    // row first.
    if (!m || !delegate || row < 0 || row >= m->rowCount())
        return {};
    const QRect cell = visualRect(m->index(row, ClientsTableModel::nameColumn));
    if (!cell.isValid())
        return {};
    return delegate->heartRect(cell, font(), *m, row);
}

void ClientsTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The heart is tested before the base class sees the press. Returning here keeps the row's
    // selection, and with it the open card, as it was.
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == ClientsTableModel::nameColumn
        && heartRect(index.row()).contains(event->position().toPoint())) {
        emit heartClicked(clientsModel()->client(index.row()).id);
        event->accept();
        return;
    }
    // Must be read before the base call, which may select the row itself. A newly chosen row is
    // reported through selectionChanged, so it must not count as already chosen here.
    const bool wasChosen = event->button() == Qt::LeftButton && index.isValid()
                           && selectionModel()->isRowSelected(index.row(), QModelIndex());
    QTableView::mousePressEvent(event);
    // Handlers run by the base call may have replaced the rows, so the row number is checked again
    // before it is used.
    if (wasChosen && index.row() < clientsModel()->rowCount())
        emit chosenRowPressed(clientsModel()->client(index.row()).id);
}

bool ClientsTableView::viewportEvent(QEvent *event)
{
    // Tooltip events end here whether or not the pointer is on a heart. Off the heart the text is
    // hidden, so that it does not linger from the row before.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && heartRect(index.row()).contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               clientsModel()->isFavorite(index.row()) ? QStringLiteral("Убрать из «Избранного»")
                                                                       : QStringLiteral("В «Избранное»"),
                               viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

// --- the section ---

ClientsView::ClientsView(Session &session, Nav::Navigator &navigator, Nav::ClientsViewState &state,
                         ClientsSection::ClientsCall fetch, QWidget *parent)
    : QWidget(parent), m_session(session), m_navigator(navigator)
{
    setObjectName(QStringLiteral("clientsView"));
    // The section keeps a reference to state, and this view keeps references to the session and
    // the navigator, so all three must outlive the widget.
    m_section = new ClientsSection(session, state, std::move(fetch), this);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *bar = new Ui::SectionBar(QStringLiteral("Клиенты"), this);
    m_deferred = new Ui::CapsuleSwitch(QStringLiteral("Отложенные"), QStringLiteral("bookmark"),
                                   QStringLiteral("bookmark.fill"), Ui::Theme::orange(), bar);
    m_deferred->setObjectName(QStringLiteral("deferredSwitch"));
    m_deferred->setToolTip(QStringLiteral("Клиенты, отмеченные закладкой «вернуться позже»"));
    m_favorites = new Ui::CapsuleSwitch(QStringLiteral("Избранное"), QStringLiteral("heart"), QStringLiteral("heart.fill"),
                                    pink(), bar);
    m_favorites->setObjectName(QStringLiteral("favoritesSwitch"));
    m_favorites->setToolTip(
        QStringLiteral("Избранные клиентки — тег «избранное» в CRM, синхронно на всех устройствах"));
    m_searchLabel = new QLabel(bar);
    m_searchLabel->setObjectName(QStringLiteral("clientsSearchLabel"));
    // The label repeats what was typed; as plain text, a query such as "<b>" shows as it is
    // instead of being read as markup.
    m_searchLabel->setTextFormat(Qt::PlainText);
    m_searchLabel->setFont(Ui::Theme::font(Ui::TextStyle::callout));
    QPalette pal = m_searchLabel->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    m_searchLabel->setPalette(pal);
    m_searchLabel->setMaximumWidth(320);
    m_clearSearch = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), bar);
    m_clearSearch->setObjectName(QStringLiteral("clientsClearSearch"));
    m_clearSearch->setIconSize(14);
    m_count = new Ui::CountPill(QString(), bar);
    bar->trailing()->addWidget(m_deferred);
    bar->trailing()->addWidget(m_favorites);
    bar->trailing()->addWidget(m_searchLabel);
    bar->trailing()->addWidget(m_clearSearch);
    bar->trailing()->addWidget(m_count);
    v->addWidget(bar);

    m_table = new ClientsTableView(this);
    m_model = new ClientsTableModel(m_table);
    m_table->setModel(m_model);
    QHeaderView *header = m_table->horizontalHeader();
    // The name and contact columns share the width left over by the fixed LTV column.
    header->setSectionResizeMode(ClientsTableModel::nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ClientsTableModel::contactColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ClientsTableModel::ltvColumn, QHeaderView::Fixed);
    header->resizeSection(ClientsTableModel::ltvColumn, 130);
    v->addWidget(m_table, 1);

    auto *foot = new QLabel(QStringLiteral("Клик по строке — карточка клиента с таймлайном."), this);
    foot->setObjectName(QStringLiteral("clientsFootnote"));
    foot->setTextFormat(Qt::PlainText);
    foot->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    foot->setContentsMargins(10, 10, 10, 10);
    QPalette fpal = foot->palette();
    fpal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    foot->setPalette(fpal);
    v->addWidget(foot);

    // The clicks go to the section; syncBar sets the switches from its state once filtersChanged
    // arrives.
    connect(m_deferred, &QAbstractButton::clicked, m_section, &ClientsSection::toggleDeferred);
    connect(m_favorites, &QAbstractButton::clicked, m_section, &ClientsSection::toggleFavorites);
    connect(m_clearSearch, &QAbstractButton::clicked, m_section, &ClientsSection::clearSearch);
    connect(m_table, &ClientsTableView::heartClicked, m_section, &ClientsSection::toggleFavorite);
    connect(m_section, &ClientsSection::filtersChanged, this, [this] {
        syncBar();
        reloadRows();
    });

    connect(&session, &Session::clientsChanged, this, [this] {
        syncBar();
        reloadRows();
    });
    // Favourites change the hearts and possibly the set of rows, but nothing in the bar: the pill
    // counts the loaded clients.
    connect(&session, &Session::favoriteIdsChanged, this, &ClientsView::reloadRows);
    connect(&session, &Session::clientQueryChanged, this, &ClientsView::syncBar);
    // setModel above has created the selection model used here. Another setModel call would
    // install a new one, and this connection would no longer hear the table.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClientsView::selectionChangedByUser);
    connect(&navigator, &Nav::Navigator::navigationChanged, this, &ClientsView::syncSelectionFromWindow);
    Ui::giveRowsAMenu(m_table, [this](const QModelIndex &row) { return contextMenuFor(row.row()); });
    // A click on the chosen row whose card is not open (another card went
    // over it, or it was closed another way) opens it again.
    connect(m_table, &ClientsTableView::chosenRowPressed, this, [this](const QString &id) {
        // A row that is already selected causes no selectionChanged, so the id is handed to the
        // navigator directly.
        if (m_navigator.openClientId() != id)
            m_navigator.setClientSelection(id);
    });

    // The connections report later changes only; the first fill, including the selection kept in
    // the navigator, is done by hand.
    syncBar();
    reloadRows();
}

// Builds a new menu, a child of this view, on every call. A row out of range gives an empty menu,
// not null.
QMenu *ClientsView::contextMenuFor(int row)
{
    auto *menu = new QMenu(this);
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    // A copy, captured by the action, so the sheet gets this client even if the rows are reloaded
    // while the menu is open.
    const Models::AdminClient client = m_model->client(row);
    QAction *summary = menu->addAction(Ui::Icons::icon(QStringLiteral("sparkles"), Ui::Theme::primaryText()),
                                       QStringLiteral("Сводка и совет ИИ…"));
    summary->setObjectName(QStringLiteral("clientSummaryAction"));
    connect(summary, &QAction::triggered, this, [this, client] {
        Nav::SheetRequest request;
        request.kind = Nav::Sheet::clientDetail;
        request.client = client;
        request.id = client.id;
        m_navigator.showSheet(request);
    });
    return menu;
}

void ClientsView::syncBar()
{
    m_deferred->setOn(m_section->deferredOnly());
    m_favorites->setOn(m_section->favoritesOnly());
    // The label names the search the list answers, not the text being typed.
    const QString query = m_section->appliedSearch();
    const bool searching = !query.isEmpty();
    m_searchLabel->setText(ClientsTable::searchLabel(query));
    m_searchLabel->setVisible(searching);
    m_clearSearch->setVisible(searching);
    // The number of clients loaded, not of rows shown: with 40 loaded and 3 favourites showing,
    // the pill says 40.
    m_count->setText(QString::number(m_session.clients().size()));
}

void ClientsView::reloadRows()
{
    // Replacing the rows can disturb the table's selection. With the flag up,
    // selectionChangedByUser ignores that, and the navigator keeps its chosen client.
    m_syncing = true;
    m_model->setRows(m_section->visibleClients(), m_session.favoriteIds());
    m_syncing = false;
    // Comes after setRows because the chosen client is looked up by id among the new rows.
    syncSelectionFromWindow();
}

void ClientsView::syncSelectionFromWindow()
{
    const std::optional<QString> wanted = m_navigator.clientSelection();
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const std::optional<QString> shown =
        rows.isEmpty() ? std::nullopt : std::optional<QString>(m_model->client(rows.first().row()).id);
    // Nothing to change: the table is left alone, which also ends the round after a user's own
    // choice.
    if (shown == wanted)
        return;
    m_syncing = true;
    // A chosen client that the filter hides has no row, so the table's selection is cleared while
    // the navigator keeps the id. When the client shows again, the next reload selects the row.
    const int row = wanted ? m_model->rowOf(*wanted) : -1;
    if (row < 0)
        m_table->clearSelection();
    else
        m_table->selectRow(row);
    m_syncing = false;
}

void ClientsView::selectionChangedByUser()
{
    // The change came from reloadRows or syncSelectionFromWindow, not from the user.
    if (m_syncing)
        return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const std::optional<QString> id =
        rows.isEmpty() ? std::nullopt : std::optional<QString>(m_model->client(rows.first().row()).id);
    if (id == m_navigator.clientSelection())
        return;
    // An emptied selection is passed on as nullopt. If the navigator answers with
    // navigationChanged, syncSelectionFromWindow finds both sides equal and stops.
    m_navigator.setClientSelection(id);
}

} // namespace Clients
