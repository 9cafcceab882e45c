/*
 * Lays out the courses screen: summary figures, search and refresh on top, with a spinner, an
 * error text or the table below. The user's actions go to the store, and its changed signal leads
 * to render(), which reads the whole state afresh. Column widths follow their own path:
 * fitColumns() runs on resize, show, font and style changes and after the user drags the theme
 * column. m_fitting tells its own resizing from the user's. The first load waits until the view is
 * first shown.
 */
#include "courses/CoursesView.h"

#include "base/Launch.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/FlowLayout.h"
#include "ui/StatBox.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace Courses {

namespace {
// The columns of a fixed width, each at least as wide as its title needs.
constexpr std::pair<Column, int> kFixedColumns[] = {
    {Column::status, 100}, {Column::lessons, 70}, {Column::students, 80}, {Column::sales, 130}};
// The title and the theme have their ideal widths while the table has room,
// the title taking what is left; narrower, both give way down to their least
// widths before the table scrolls sideways.
constexpr int kTitleLeastWidth = 200;
constexpr int kTitleIdealWidth = 300;
constexpr int kThemeLeastWidth = 90;

QColor green()
{
    return QColor::fromRgbF(0.2, 0.62, 0.36);
}
QColor gold()
{
    return QColor::fromRgbF(212 / 255.0, 160 / 255.0, 24 / 255.0);
}
} // namespace

// A store passed in keeps its owner and must outlive the view's use of it; one created here is a
// child of the view and dies with it.
CoursesView::CoursesView(Session &session, CoursesStore *store, QWidget *parent)
    : QWidget(parent), m_store(store ? store : new CoursesStore(session, {}, this))
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(12);
    m_coursesBox = new Ui::StatBox(QStringLiteral("Курсов"), Ui::Style::brand(), 20, this);
    m_studentsBox = new Ui::StatBox(QStringLiteral("Студентов"), green(), 20, this);
    m_salesBox = new Ui::StatBox(QStringLiteral("Продажи"), gold(), 20, this);
    // The figures wrap onto more lines in a narrow window.
    auto *boxes = new QWidget(this);
    auto *boxFlow = new Ui::FlowLayout(boxes, 12, 8);
    boxFlow->setContentsMargins(0, 0, 0, 0);
    m_coursesBox->setParent(boxes);
    m_studentsBox->setParent(boxes);
    m_salesBox->setParent(boxes);
    boxFlow->addWidget(m_coursesBox);
    boxFlow->addWidget(m_studentsBox);
    boxFlow->addWidget(m_salesBox);
    header->addWidget(boxes, 1);
    header->addSpacing(8);
    m_search = new QLineEdit(this);
    Ui::setFieldLook(m_search, Ui::fieldLook());
    m_search->setPlaceholderText(QStringLiteral("Поиск…"));
    m_search->setMinimumWidth(120);
    m_search->setMaximumWidth(200);
    // A store that was passed in may already hold a query. The field is filled before textChanged
    // is connected, so this does not send the text back to the store.
    m_search->setText(m_store->query());
    header->addWidget(m_search);
    auto *refresh = Ui::refreshButton(this);
    header->addWidget(refresh);
    root->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    Ui::setTextColor(divider, Ui::Theme::separator());
    root->addWidget(divider);

    m_content = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_content);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new Ui::Spinner(24, spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_error = new QLabel(m_content);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    Ui::setLabelColor(m_error, Ui::Theme::secondaryText());

    m_model = new CoursesTableModel(this);
    m_table = new QTableView(m_content);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->setFrameShape(QFrame::NoFrame);
    Ui::setItemViewLook(m_table);
    QHeaderView *h = m_table->horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setHighlightSections(false);
    // This also stops the user from dragging the theme column below 70.
    h->setMinimumSectionSize(70);
    // The title is closed to dragging because it takes whatever room the other columns leave; only
    // the theme can be resized by hand.
    h->setSectionResizeMode(int(Column::title), QHeaderView::Fixed);
    h->setSectionResizeMode(int(Column::theme), QHeaderView::Interactive);
    h->resizeSection(int(Column::theme), m_themeWidth);
    for (const auto &[column, width] : kFixedColumns)
        h->setSectionResizeMode(int(column), QHeaderView::Fixed);
    fitColumns();
    // Narrower than its columns, the table scrolls sideways, a pixel at a time
    // (the header follows the rows).
    m_table->setProperty("scrollsSideways", true);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport is watched and not the table, because a vertical scroll bar that appears
    // narrows the viewport while the table keeps its size.
    m_table->viewport()->installEventFilter(this);
    // The signal also comes for resizes made by fitColumns(). Without the m_fitting test a
    // squeezed width would be stored as the user's choice, and the theme would not widen again
    // with the window.
    connect(h, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section != int(Column::theme) || m_fitting)
            return;
        m_themeWidth = size; // the user's width is the theme's ideal from now on
        fitColumns();
    });
    // first() needs a non-empty order: it starts with one key, and pressColumn() never leaves it
    // empty.
    h->setSortIndicator(int(m_store->sortOrder().first().column), m_store->sortOrder().first().order);
    // The view's own sorting stays off. A click only changes the store's order, and the rows come
    // back already sorted.
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        m_store->pressColumn(static_cast<Column>(section));
    });

    // The pages must be added in the numeric order of ListStore::Page, since render() uses that
    // value as the stack index.
    m_content->addWidget(spinnerPage);
    m_content->addWidget(m_error);
    m_content->addWidget(m_table);
    root->addWidget(m_content, 1);

    connect(m_search, &QLineEdit::textChanged, m_store, &CoursesStore::setQuery);
    connect(refresh, &QAbstractButton::clicked, this, &CoursesView::refresh);
    connect(m_store, &CoursesStore::changed, this, &CoursesView::render);
    // Shows what the store already holds, before any load of this view.
    render();
}

void CoursesView::fitColumns()
{
    // A fixed column is never narrower than its title (in the font the
    // header has now), with the sort mark beside it when the rows are sorted
    // by it.
    QHeaderView *h = m_table->horizontalHeader();
    int fixed = 0;
    for (const auto &[column, width] : kFixedColumns) {
        const int fits = std::max(width, Ui::headerTitleWidth(h, int(column)));
        if (h->sectionSize(int(column)) != fits)
            h->resizeSection(int(column), fits);
        fixed += fits;
    }
    // The title column's floor is 200 or the width its heading needs, whichever is larger.
    const int titleLeast = std::max(kTitleLeastWidth, Ui::headerTitleWidth(h, int(Column::title)));
    const GivingColumn title{titleLeast, kTitleIdealWidth};
    // If the user dragged the theme to 80, its least width is 80 too; a fixed floor of 90 would
    // push it wider again.
    const GivingColumn theme{std::min(kThemeLeastWidth, m_themeWidth), m_themeWidth};
    // Example: a viewport of 780 with fixed columns of 380 leaves 400. With a theme width of 150
    // the title gets 268 and the theme 132. At 1000 the theme keeps its 150 and the title takes
    // 470.
    const QList<int> widths = givingWidths({title, theme}, m_table->viewport()->width() - fixed);
    // The flag covers just the title and theme. Resizes of the fixed columns above are ignored by
    // the signal handler's section test.
    m_fitting = true;
    for (const auto &[column, width] : {std::pair{Column::title, widths[0]}, std::pair{Column::theme, widths[1]}})
        if (h->sectionSize(int(column)) != width)
            h->resizeSection(int(column), width);
    m_fitting = false;
}

bool CoursesView::eventFilter(QObject *watched, QEvent *event)
{
    // When the resize event arrives the viewport already has its new width, so the fit can read it
    // at once. The event is then passed on, not consumed.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void CoursesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Heading widths are measured in the header's font, so a new font or style outdates the column
    // widths even when nothing is resized.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

void CoursesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The fit is repeated on every show, the load is not: coming back to the section keeps the
    // list until the user refreshes.
    fitColumns();
    if (m_started)
        return;
    m_started = true;
    refresh();
}

void CoursesView::refresh()
{
    Lumera::launch(m_store->load(), "loading the courses");
}

void CoursesView::render()
{
    // The figures cover the courses matching the search, not the whole list. They use filtered()
    // and not rows(), as sorting would not change a sum.
    const Totals t = totals(m_store->filtered());
    m_coursesBox->setValue(QString::number(t.courses));
    m_studentsBox->setValue(QString::number(t.students));
    m_salesBox->setValue(Ui::Style::rub(t.sales));

    const SortKey primary = m_store->sortOrder().first();
    QHeaderView *h = m_table->horizontalHeader();
    if (h->sortIndicatorSection() != int(primary.column) || h->sortIndicatorOrder() != primary.order) {
        const QSignalBlocker block(h);
        h->setSortIndicator(int(primary.column), primary.order);
        fitColumns(); // the sort mark moved to another column
    }
    m_model->setRows(m_store->rows());

    const Lumera::ListStore::Page page = m_store->page();
    m_spinner->setRunning(page == Lumera::ListStore::Page::spinner);
    // The text is dereferenced without a check, so the store must have one whenever its page is
    // failed.
    if (page == Lumera::ListStore::Page::failed)
        m_error->setText(*m_store->errorText());
    m_content->setCurrentIndex(int(page));
}

} // namespace Courses
