/*
 * Builds the learning section and turns its clicks into store calls or navigation. The search
 * field and the order box write to the store, whose changed signal leads to render(); that reads
 * the filtered list back, fills the counters and the model, and picks the page of the stack. The
 * rows come from a delegate and are not widgets, so a click on an avatar or a name is found by
 * hit-testing in the viewport's event filter, which remembers the pressed row and part until the
 * release. The first load waits until the view is first shown.
 */
#include "learning/LearningView.h"

#include "base/Launch.h"
#include "learning/LearningRowDelegate.h"
#include "nav/Navigator.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/StatBox.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace Learning {

namespace {
QColor green()
{
    return QColor::fromRgbF(0.2, 0.62, 0.36);
}
QColor orange()
{
    return QColor::fromRgbF(0.9, 0.55, 0.15);
}
} // namespace

// A store passed in keeps its owner; one made here is a child of the view and goes with it.
LearningView::LearningView(Session &session, Nav::Navigator &navigator, LearningStore *store, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_store(store ? store : new LearningStore(session, {}, this))
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 0);
    root->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_learningBox = new Ui::StatBox(QStringLiteral("Учатся"), green(), 24, this);
    m_notStartedBox = new Ui::StatBox(QStringLiteral("Не начали"), orange(), 24, this);
    m_studentsBox = new Ui::StatBox(QStringLiteral("Студентов"), Ui::Style::brand(), 24, this);
    header->addWidget(m_learningBox);
    header->addWidget(m_notStartedBox);
    header->addWidget(m_studentsBox);
    header->addStretch(1);
    auto *refresh = Ui::refreshButton(this);
    header->addWidget(refresh);
    root->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    m_search = new QLineEdit(this);
    Ui::setFieldLook(m_search, Ui::fieldLook());
    m_search->setPlaceholderText(QStringLiteral("Поиск: имя, почта, курс…"));
    // Filled in before textChanged is connected below, so a store that already has a query shows
    // it without being told it again.
    m_search->setText(m_store->query());
    searchRow->addWidget(m_search, 1);
    auto *sortTitle = new QLabel(QStringLiteral("Сортировка"), this);
    searchRow->addWidget(sortTitle);
    m_sort = new QComboBox(this);
    m_sort->setAccessibleName(QStringLiteral("Сортировка"));
    for (SortMode mode : sortModes())
        m_sort->addItem(Learning::sortTitle(mode), int(mode));
    // Each item carries its mode as data, so the box does not depend on the order of sortModes().
    // The choice is set before the signal is connected and so does not go back to the store.
    m_sort->setCurrentIndex(m_sort->findData(int(m_store->sort())));
    m_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Ui::setComboLook(m_sort);
    searchRow->addWidget(m_sort);
    root->addLayout(searchRow);

    m_content = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_content);
    spinnerPage->setMinimumHeight(220);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new Ui::Spinner(24, spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_error = new QLabel(m_content);
    m_error->setMinimumHeight(200);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    Ui::setLabelColor(m_error, Ui::Theme::secondaryText());

    m_model = new LearningListModel(this);
    m_list = new QListView(m_content);
    m_list->setModel(m_model);
    // setItemDelegate() does not take ownership; the list as parent is what deletes the delegate.
    m_list->setItemDelegate(new LearningRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves would arrive only while a button is held, and the hand cursor would
    // not appear on hover.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    // A scroll area's mouse events go to its viewport, so the filter sits there and not on the
    // list itself.
    m_list->viewport()->installEventFilter(this);

    // render() casts the store's Page value straight to a stack index, so the order of these three
    // calls must stay in step with that enum.
    m_content->addWidget(spinnerPage);
    m_content->addWidget(m_error);
    m_content->addWidget(m_list);
    root->addWidget(m_content, 1);

    connect(m_search, &QLineEdit::textChanged, m_store, &LearningStore::setQuery);
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this] {
        m_store->setSort(static_cast<SortMode>(m_sort->currentData().toInt()));
    });
    connect(refresh, &QAbstractButton::clicked, this, &LearningView::refresh);
    connect(m_store, &LearningStore::changed, this, &LearningView::render);
    // Shows what the store holds already, before any load has been asked for.
    render();
}

void LearningView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the section is returned to; the flag limits the automatic
    // load to the first one, and later loads come from the refresh button.
    if (m_started)
        return;
    m_started = true;
    refresh();
}

void LearningView::refresh()
{
    Lumera::launch(m_store->load(), "loading the learning students");
}

// Returning true keeps an event from the list. That happens for a left press or double click on an
// avatar or a name, and for the release that follows it; the rest goes on to the base class.
bool LearningView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // The second press of a quick pair arrives as a double click instead of a press, so it is
    // handled as one; otherwise its release would find no pressed row.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    const auto *me = static_cast<QMouseEvent *>(event);
    const QPoint pos = me->position().toPoint();
    const QModelIndex index = m_list->indexAt(pos);
    LearningRowDelegate::Target target = LearningRowDelegate::Target::none;
    // The row's rectangle and the position are both in viewport coordinates. Below the last row
    // the index is invalid and the target stays none.
    if (index.isValid())
        target = LearningRowDelegate::hit(m_list->visualRect(index), m_model->rowAt(index.row()), pos);
    if (type == QEvent::MouseMove) {
        m_list->viewport()->setCursor(target == LearningRowDelegate::Target::none ? Qt::ArrowCursor
                                                                                  : Qt::PointingHandCursor);
        return QWidget::eventFilter(watched, event);
    }
    if (me->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // The avatar and the name are buttons of their own: their press does not
    // reach the list, and they act on its release over the part it went down on.
    if (type != QEvent::MouseButtonRelease) {
        m_pressedTarget = int(target);
        // A persistent index follows its row when the model moves it and turns invalid when the
        // row is removed or the model is reset, so a release cannot act on a different student who
        // took that row number.
        m_pressedRow = target == LearningRowDelegate::Target::none ? QPersistentModelIndex() : QPersistentModelIndex(index);
        if (target == LearningRowDelegate::Target::none)
            return QWidget::eventFilter(watched, event);
        event->accept();
        return true;
    }
    // Taken and cleared in one step, so one press leads to one action at most. A release with no
    // such press belongs to the list.
    const QPersistentModelIndex pressed = std::exchange(m_pressedRow, QPersistentModelIndex());
    if (!pressed.isValid())
        return QWidget::eventFilter(watched, event);
    // Row and part must both match: pressed on the avatar of row 3 and released on the name of row
    // 3, nothing opens. The release is still consumed, because the list never saw the press.
    if (pressed == QPersistentModelIndex(index) && int(target) == m_pressedTarget) {
        const Models::LearningStudent student = m_model->rowAt(index.row()).student;
        if (target == LearningRowDelegate::Target::avatar)
            m_navigator.openEducation(student);
        else
            m_navigator.openClientFromStudent(student);
    }
    event->accept();
    return true;
}

void LearningView::render()
{
    const QList<Models::LearningStudent> filtered = m_store->filtered();
    const Groups groups = split(filtered);
    // The counters come from the filtered list, so a search narrows them along with the rows.
    m_learningBox->setValue(QString::number(groups.learning.size()));
    m_notStartedBox->setValue(QString::number(groups.notStarted.size()));
    m_studentsBox->setValue(QString::number(filtered.size()));
    m_model->setStudents(filtered, m_store->ltvById());

    const Lumera::ListStore::Page page = m_store->page();
    m_spinner->setRunning(page == Lumera::ListStore::Page::spinner);
    // The text is read only on the failed page, which relies on the store having an error text
    // then.
    if (page == Lumera::ListStore::Page::failed)
        m_error->setText(*m_store->errorText());
    m_content->setCurrentIndex(int(page));
}

} // namespace Learning
