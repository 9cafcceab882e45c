/*
 * Builds the section's widgets once and afterwards only refreshes their contents. Control runs in
 * a loop: chips and the refresh button call the store, and the store's changed signal runs
 * render(), which copies counts, filter and rows into the widgets and picks the page to show.
 * render() uses the tiles, buttons and pages without checking them, so they must all exist before
 * its first call at the end of the constructor. Loading starts when the view is shown, not when it
 * is built.
 */
#include "individual/IndividualClientsView.h"

#include "base/Launch.h"
#include "individual/IndividualClientCard.h"
#include "individual/IndividualListModel.h"
#include "individual/IndividualStore.h"
#include "individual/SummaryTile.h"
#include "ui/Buttons.h"
#include "ui/FlowLayout.h"
#include "ui/NarrowLayout.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Individual {

namespace {
// The values are page indexes of m_listArea, so they must follow the order in which the
// constructor adds the pages.
enum ListPage { spinnerPage, cardsPage, emptyPage };
// A few cards high.
constexpr int kListLeastHeight = 150;

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Without this QLabel would guess the format and could render text that looks like markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}
} // namespace

IndividualClientsView::IndividualClientsView(Session &session, QWidget *parent)
    : QWidget(parent), m_store(new IndividualStore(session, this)), m_model(new IndividualListModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    Ui::paintFill(line, Ui::Theme::separator());
    column->addWidget(line);

    // The tiles wrap onto more lines in a narrow window.
    auto *tilesRow = new Ui::FlowLayout(nullptr, 10, 10);
    tilesRow->setContentsMargins(16, 14, 16, 8);
    const QColor secondary = Ui::Theme::secondaryText();
    // The order is shared with `values` in render(), which fills the tiles by position; a tile
    // added or moved here needs the same change there.
    const struct {
        const char *title;
        const char *symbol;
        QColor color;
    } tiles[] = {
        {"Всего", "heart.text.square", secondary},
        {"В работе", "person.crop.circle.badge.checkmark", IndividualClientCard::commsBrandGreen()},
        {"Ждут ответа", "clock.badge.exclamationmark", Ui::Theme::orange()},
        {"Срок истёк", "hourglass", secondary},
        {"Без переписки", "bubble.left.and.exclamationmark.bubble.right", secondary},
    };
    for (const auto &t : tiles) {
        auto *tile = new SummaryTile(QString::fromUtf8(t.title), QString::fromLatin1(t.symbol), t.color, this);
        m_tiles.append(tile);
        tilesRow->addWidget(tile);
    }
    column->addLayout(tilesRow);

    m_listArea = new QStackedWidget(this);
    auto *spinnerHost = new QWidget(m_listArea);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost);
    auto *spinner = new Ui::Spinner(24, spinnerHost);
    spinner->setRunning(true);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    spinnerLayout->addStretch();
    m_listArea->addWidget(spinnerHost);

    m_list = new QListView(m_listArea);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    m_list->setItemDelegate(new IndividualClientCard(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // The card darkens under the pointer, and moves without a pressed button are reported only
    // with tracking on.
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A card's height depends on its width, because the snippet wraps, so the rows have to be laid
    // out again after a resize.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A short window scrolls the section rather than squeeze the list.
    m_list->setMinimumHeight(kListLeastHeight);
    Ui::seeThrough(m_list);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit openClient(m_model->rowAt(index.row()).client);
    });
    m_listArea->addWidget(m_list);

    m_empty = label(QString(), Ui::Theme::font(Ui::TextStyle::callout), Ui::Theme::secondaryText(), m_listArea);
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setContentsMargins(0, 24, 0, 0);
    m_listArea->addWidget(m_empty);
    column->addWidget(m_listArea, 1);

    auto *note = label(QStringLiteral("Когорта считается как в приложении «Куравита»: критерий — услуга в составе оффера, а не "
                                      "цена или слово «индивидуально» в названии. «Ждут ответа» — последнее слово в переписке "
                                      "за клиенткой. Данные из сделок, оплат и диалогов Kindra."),
                       Ui::Theme::systemFont(10), Ui::Theme::tertiaryText(), this);
    note->setWordWrap(true);
    note->setContentsMargins(16, 6, 16, 10);
    column->addWidget(note);

    connect(m_store, &IndividualStore::changed, this, &IndividualClientsView::render);
    // Fills the widgets from the store's initial state, before any change has been signalled.
    render();
}

namespace {
constexpr int kHeaderRowFrom = 900;
} // namespace

QWidget *IndividualClientsView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QFont titleFont = Ui::Theme::systemFont(28, QFont::Bold);
    titles->addWidget(label(QStringLiteral("Индивидуальные"), titleFont, Ui::Style::brand(), header));
    auto *subtitle = label(QStringLiteral("Клиентки индивидуального сопровождения: услуга в купленном оффере, срок 90 дней с последней оплаты."),
                           Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), header);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addStretch();

    m_filters = new QButtonGroup(this);
    m_filters->setExclusive(true);
    auto *segmentsBox = new QWidget(header);
    auto *segments = new Ui::FlowLayout(segmentsBox, 4, 4);
    segments->setContentsMargins(0, 0, 0, 0);
    // Ids count up from 0 in the order of allIndividualFilters. render() finds a filter's button
    // by walking the same list, so both loops must keep that order.
    int id = 0;
    for (IndividualFilter f : allIndividualFilters) {
        auto *chip = new Ui::CapsuleChip(title(f), segmentsBox);
        chip->setCheckable(true);
        chip->setChecked(f == m_store->filter());
        m_filters->addButton(chip, id++);
        segments->addWidget(chip);
        // Bound to clicked, which setChecked() does not emit; render() can therefore tick a chip
        // without calling back into the store.
        connect(chip, &QAbstractButton::clicked, this, [this, f] { m_store->setFilter(f); });
    }
    row->addWidget(segmentsBox);

    m_refresh = new Ui::IconButton(QStringLiteral("arrow.clockwise"), header);
    m_refresh->setText(QStringLiteral("Обновить"));
    m_refresh->setTextColor(Ui::Theme::primaryText());
    // Taken after the text is set, so the hint includes it. The button is never narrower than its
    // content nor lower than 28 pixels.
    m_refresh->setMinimumSize(m_refresh->sizeHint().expandedTo(QSize(0, 28)));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (!m_store->loading())
            Lumera::launch(m_store->reload(), "individual refresh");
    });
    row->addWidget(m_refresh, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Title, filters and the refresh button one under the other when they
    // don't fit on one line.
    Ui::stackBelowWidth(row, header, kHeaderRowFrom);
    return header;
}

QString IndividualClientsView::emptyTextShown() const
{
    // m_empty keeps its last text while another page is in front, so the page is checked first.
    return m_listArea->currentIndex() == emptyPage ? m_empty->text() : QString();
}

void IndividualClientsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs at each showing that finds no rows and no load under way, so an empty result is asked
    // for again when the user comes back.
    if (m_store->rows().isEmpty() && !m_store->loading())
        Lumera::launch(m_store->reload(), "individual first load");
}

void IndividualClientsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Ui::Theme::withAlpha(Ui::Style::brand(), 0.05));
    g.setColorAt(1, Qt::transparent);
    // The opaque background goes first, since the gradient over it is translucent: 5% of the brand
    // colour at the top, fading to nothing at the bottom.
    p.fillRect(rect(), Ui::Theme::windowBackground());
    p.fillRect(rect(), g);
}

void IndividualClientsView::render()
{
    const CohortCounts counts = m_store->counts();
    // Matched to the tiles by index: values[2], the waiting clients, goes to the third tile. There
    // must be at least as many values as tiles.
    const int values[] = {counts.total, counts.active, counts.waiting, counts.expired, counts.noDialog};
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setValue(values[i]);
    m_refresh->setEnabled(!m_store->loading());
    int id = 0;
    for (IndividualFilter f : allIndividualFilters) {
        if (f == m_store->filter())
            m_filters->button(id)->setChecked(true);
        ++id;
    }
    const QList<IndividualClientRow> visible = m_store->visible();
    m_model->setRows(visible);
    // The spinner appears only while there is nothing at all to show. A refresh over 12 loaded
    // rows keeps the cards in view, and a filter that matches none of them shows a blank list
    // until loading ends; only then does the empty text appear.
    if (m_store->loading() && m_store->rows().isEmpty())
        m_listArea->setCurrentIndex(spinnerPage);
    else if (!visible.isEmpty() || m_store->loading())
        m_listArea->setCurrentIndex(cardsPage);
    else {
        m_empty->setText(emptyText(m_store->filter()));
        m_listArea->setCurrentIndex(emptyPage);
    }
}

} // namespace Individual
