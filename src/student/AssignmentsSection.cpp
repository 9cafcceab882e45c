/*
 * Lists a lesson's homework as cards and opens the answer sheet when one is clicked. The section
 * fetches the task links and rebuilds its layout from the answer; each card then fetches its own
 * status when it is shown, and again when its sheet closes. Section and card both number their
 * requests, so an answer overtaken by a newer request is ignored.
 */
#include "student/AssignmentsSection.h"

#include "api/AssignmentsApi.h"
#include "base/Launch.h"
#include "student/AssignmentSheet.h"
#include "student/HomeworkLogic.h"
#include "student/StudentWidgets.h"
#include "ui/SmallParts.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Student {

using Ui::TextStyle;
using Ui::Theme;

// The body reads m_task, since the task parameter has already been moved from. The status label
// starts empty and is filled by renderStatus() at the end, before any request is made.
AssignmentCard::AssignmentCard(Models::AssignmentTask task, QString token, QWidget *parent)
    : QWidget(parent), m_task(std::move(task)), m_token(std::move(token))
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *icon = new SymbolLabel(QStringLiteral("doc.text"), 18, Theme::brand(), this);
    icon->setFixedWidth(22);
    row->addWidget(icon);
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    auto *title = plainLabel(m_task.title, Theme::font(TextStyle::callout, QFont::Medium), Theme::primaryText(), this);
    title->setWordWrap(true);
    col->addWidget(title);
    m_status = plainLabel(QString(), Theme::font(TextStyle::caption), Theme::secondaryText(), this);
    col->addWidget(m_status);
    row->addLayout(col, 1);
    row->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), 11, Theme::tertiaryText(), this));
    renderStatus();
}

QString AssignmentCard::statusText() const
{
    return m_status->text();
}

void AssignmentCard::renderStatus()
{
    // Both values are passed because an empty detail alone cannot tell a request still on its way
    // from one that came back with nothing.
    const auto status = Homework::cardStatus(m_loaded, m_detail);
    m_status->setText(status.label);
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, status.color.value_or(Theme::secondaryText()));
    m_status->setPalette(pal);
}

void AssignmentCard::reload()
{
    // If runs 4 and 5 overlap, m_run is 5 when the answer to run 4 arrives, so that answer is
    // dropped whichever comes first. An empty answer to the latest run does replace the detail
    // shown before.
    const quint64 run = ++m_run;
    Lumera::launch<std::optional<Models::AssignmentDetail>>(
        this, AssignmentsApi::detail(m_task.id, m_token),
        [this, run](std::optional<Models::AssignmentDetail> detail) {
            if (run != m_run)
                return;
            m_detail = std::move(detail);
            m_loaded = true;
            renderStatus();
        },
        "homework card");
}

void AssignmentCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and cause no request. A show made by the program does, and that is also how a new
    // card gets its first status.
    if (!event->spontaneous())
        reload();
}

// The sheet's parent is the window, not the card, so it would outlive the card if it were not
// removed here.
AssignmentCard::~AssignmentCard()
{
    if (m_sheet) {
        // Not through "Закрыть": its closing action would reload this card as it goes.
        m_sheet->hide();
        m_sheet->deleteLater();
    }
}

void AssignmentCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Testing the release position lets the user back out: a press dragged off the card and
    // released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void AssignmentCard::open()
{
    if (m_sheet)
        return;
    // The callback may run when the card is already gone, so it holds a QPointer and not a bare
    // this. The sheet is given window() as parent, which makes it modal to the whole window and
    // limits its size.
    QPointer<AssignmentCard> self(this);
    m_sheet = new AssignmentSheet(m_task, m_token, [self] {
        if (self)
            self->reload();
    }, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the sheet lives on after this method and
    // WA_DeleteOnClose frees it.
    m_sheet->open();
}

void AssignmentCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset is half the 0.5 pen width, so the outline is not clipped: on a card 300 wide the
    // path runs from 0.25 to 299.75 and the stroke covers 0 to 300.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    p.fillPath(path, Theme::surface());
    p.setPen(QPen(Theme::quaternaryText(), 0.5));
    p.drawPath(path);
}

AssignmentsSection::AssignmentsSection(QString lessonId, QString token, QWidget *parent)
    : QWidget(parent), m_lessonId(std::move(lessonId)), m_token(std::move(token))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    // Hidden until the first answer, so a lesson without homework never shows an empty heading;
    // render() decides from then on.
    setVisible(false);
    reload();
}

void AssignmentsSection::reload()
{
    const quint64 run = ++m_run;
    Lumera::launch<std::optional<QList<Models::AssignmentTaskLink>>>(
        this, AssignmentsApi::lessonTaskList(m_lessonId, m_token),
        [this, run](std::optional<QList<Models::AssignmentTaskLink>> links) {
            if (run != m_run)
                return;
            m_failed = !links;
            // A failed load keeps the tasks shown before.
            if (links)
                m_links = std::move(*links);
            m_loaded = true;
            render();
            emit loadedChanged();
        },
        "lesson homework");
}

QList<AssignmentCard *> AssignmentsSection::cards() const
{
    return findChildren<AssignmentCard *>();
}

void AssignmentsSection::render()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Deletion is deferred, so old cards must be detached now: cards() searches the
            // children and would otherwise still return them. takeAt() hands over only the layout
            // item, which is deleted separately below.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The failure text appears only when there is nothing to show. If a reload fails with two
    // tasks already listed, both stay and no error is drawn; an empty list that loaded properly
    // hides the whole section.
    const bool showFailure = m_failed && m_links.isEmpty();
    if (m_links.isEmpty() && !showFailure) {
        setVisible(false);
        return;
    }
    auto *rule = divider(this);
    rule->setContentsMargins(0, 6, 0, 6);
    m_layout->addWidget(rule);
    auto *header = plainLabel(QStringLiteral("Задания"), Theme::font(TextStyle::title3, QFont::DemiBold), Theme::brand(),
                              this);
    m_layout->addWidget(header);
    if (showFailure)
        m_layout->addWidget(Ui::failedText([this] { reload(); }, this));
    // Cards are made anew on each render, so each one asks for its status again once it is shown.
    for (const auto &task : Homework::cardTasks(m_links))
        m_layout->addWidget(new AssignmentCard(task, m_token, this));
    setVisible(true);
}

} // namespace Student
