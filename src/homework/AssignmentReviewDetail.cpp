/*
 * Shows one submitted report and sends the curator's verdict on it. The constructor makes a report
 * block, which rebuild empties and refills whenever setItem brings a differing copy, and a grading
 * block that is made once. A press on either button starts grade, which locks both through
 * setSaving, awaits the write, shows the outcome and calls the host's callback on success. When
 * the write's answer never comes, isGraded looks for the result in the review queue. The pane does
 * not change its own status; the new one arrives through setItem.
 */
#include "homework/AssignmentReviewDetail.h"

#include "api/WriteCheck.h"

#include <algorithm>

#include "api/Api.h"
#include "api/AssignmentsApi.h"
#include "base/DateText.h"
#include "base/Launch.h"
#include "homework/PhotoCell.h"
#include "homework/ReviewLogic.h"
#include "ui/IconRegistry.h"
#include "ui/StyledLooks.h"
#include "ui/SectionBar.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"
#include "ui/UnconfirmedLine.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>

namespace Homework {

using Models::AssignmentAttachment;

namespace {

// An invalid colour, the default, leaves the label with the palette's own. The weight arrives as
// an int and is cast, so callers pass QFont's named weights.
QLabel *text(const QString &s, int pointSize, QWidget *parent, int weight = QFont::Normal, const QColor &color = {})
{
    auto *l = new QLabel(s, parent);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    l->setWordWrap(true);
    if (color.isValid())
        Ui::setTextColor(l, color);
    return l;
}

// The quiet text: the standard palette's mid tone.
QColor secondary()
{
    return QApplication::palette().color(QPalette::Mid);
}

} // namespace

AssignmentReviewDetail::AssignmentReviewDetail(Models::AssignmentReviewItem item, QString token,
                                               std::function<void()> onGraded, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_token(std::move(token)), m_onGraded(std::move(onGraded))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(20, 20, 20, 20);
    auto *column = new QWidget(page);
    column->setMaximumWidth(720);
    auto *cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(16);
    pageLayout->addWidget(column, 1);
    pageLayout->addStretch(0);

    // Only this widget's contents are rebuilt. The grading block sits below it, outside
    // m_reportLayout, so a half-typed comment and the error line survive a new copy of the report.
    m_report = new QWidget(column);
    m_reportLayout = new QVBoxLayout(m_report);
    m_reportLayout->setContentsMargins(0, 0, 0, 0);
    m_reportLayout->setSpacing(16);
    cl->addWidget(m_report);
    cl->addWidget(Ui::makeDivider(column));

    auto *grading = new QWidget(column);
    auto *gl = new QVBoxLayout(grading);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(8);
    gl->addWidget(text(QStringLiteral("Комментарий маме"), 12, grading, QFont::Medium));
    m_feedback = new QPlainTextEdit(grading);
    m_feedback->setFixedHeight(80);
    Ui::setFieldLook(m_feedback, Ui::textBoxLook());
    // The stored comment fills the editor only here; setItem and rebuild leave the editor alone.
    // Without a stored comment it starts empty.
    m_feedback->setPlainText(m_item.feedback.value_or(QString()));
    gl->addWidget(m_feedback);
    m_error = text(QString(), 12, grading, QFont::Normal, QColor(0xd9, 0x3d, 0x3d));
    m_error->hide();
    gl->addWidget(m_error);
    m_unconfirmed = new Ui::UnconfirmedLine(grading);
    gl->addWidget(m_unconfirmed);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    m_accept = new QPushButton(Ui::Icons::icon(QStringLiteral("checkmark.circle"), Qt::white, 14),
                               QStringLiteral("Принять"), grading);
    m_accept->setProperty("symbol", QStringLiteral("checkmark.circle"));
    // Both grading actions are pills of one height: the filled one as tall
    // as the bordered one beside it with its border.
    Ui::ButtonLook acceptLook = Ui::buttonLook(Ui::ButtonRole::prominent);
    // The border adds to the height at the top and at the bottom, hence twice its width: a border
    // of 1 raises the minimum by 2.
    acceptLook.minimumHeight += 2 * Ui::buttonLook(Ui::ButtonRole::bordered).borderWidth;
    Ui::setButtonLook(m_accept, acceptLook);
    m_return = new QPushButton(Ui::Icons::icon(QStringLiteral("arrow.uturn.left"), Ui::Theme::primaryText(), 14),
                               QStringLiteral("Вернуть на доработку"), grading);
    m_return->setProperty("symbol", QStringLiteral("arrow.uturn.left"));
    Ui::setButtonRole(m_return, Ui::ButtonRole::bordered);
    m_spinner = new Ui::Spinner(14, grading);
    m_spinner->hide();
    buttons->addWidget(m_accept);
    buttons->addWidget(m_return);
    buttons->addWidget(m_spinner);
    buttons->addStretch();
    gl->addLayout(buttons);
    cl->addWidget(grading);
    cl->addStretch();
    scroll->setWidget(page);

    connect(m_accept, &QPushButton::clicked, this, [this] { Lumera::launch(grade(QStringLiteral("passed")), "review: accept"); });
    connect(m_return, &QPushButton::clicked, this, [this] { Lumera::launch(grade(QStringLiteral("failed")), "review: return"); });
    rebuild();
}

// An equal copy is dropped before any widget is touched, so a reload that changed nothing keeps
// the photo cells and any selected text.
void AssignmentReviewDetail::setItem(const Models::AssignmentReviewItem &item)
{
    if (item == m_item)
        return;
    m_item = item;
    rebuild();
}

QWidget *AssignmentReviewDetail::photoGrid(const QList<AssignmentAttachment> &list, QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *gl = new QGridLayout(grid);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(8);
    const int columns = 4;
    for (int i = 0; i < list.size(); ++i) {
        auto *cell = new PhotoCell(list[i].absoluteURL(), grid);
        cell->setToolTip(list[i].filename.value_or(QString()));
        // The cell is the sender, so the captured pointer is valid when the click arrives. A cell
        // without an address ignores the press.
        connect(cell, &QAbstractButton::clicked, this, [this, cell] {
            if (!cell->url())
                return;
            auto *preview = new PhotoPreview(*cell->url(), this);
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->open();
        });
        // Cells fill row by row: index 5 goes to row 5 / 4 = 1 and column 5 % 4 = 1, the second
        // cell of the second row.
        gl->addWidget(cell, i / columns, i % columns);
    }
    // Unused columns get the same stretch too, so two photos take two of four equal columns, not
    // half the width each.
    for (int c = 0; c < columns; ++c)
        gl->setColumnStretch(c, 1);
    return grid;
}

void AssignmentReviewDetail::rebuild()
{
    // takeAt hands over the layout item but not its widget, which still belongs to m_report, so
    // both are deleted. Without the first delete the old rows would stay on screen under the new
    // ones.
    while (QLayoutItem *it = m_reportLayout->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    auto *header = new QWidget(m_report);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(4);
    hl->addWidget(text(studentName(m_item), 17, header, QFont::DemiBold));
    hl->addWidget(text(m_item.assignmentTitle, 12, header, QFont::Normal, secondary()));
    if (const QString sub = m_item.subtitle(); !sub.isEmpty())
        hl->addWidget(text(sub, 11, header, QFont::Normal, QColor(0x9a, 0x9a, 0xa0)));
    auto *statusRow = new QHBoxLayout();
    statusRow->setSpacing(8);
    const auto color = Models::AssignmentStatusText::color(m_item.status);
    statusRow->addWidget(text(Models::AssignmentStatusText::label(m_item.status), 11, header, QFont::DemiBold,
                              color ? QColor(color->rgb()) : secondary()));
    // A time that does not parse is left out; a parsed one is shown in the reader's own time zone.
    if (const auto at = Api::parseISO(m_item.submittedAt)) {
        using F = Lumera::DateField;
        statusRow->addWidget(text(QStringLiteral("· ") + Lumera::formatDate(*at, {F::day, F::monthShort, F::hour, F::minute},
                                                                          QTimeZone::systemTimeZone()),
                                  11, header, QFont::Normal, secondary()));
    }
    statusRow->addStretch();
    hl->addLayout(statusRow);
    m_reportLayout->addWidget(header);

    // A report without a mask config and one whose config has no questions both give an empty list
    // and take the free-text branch.
    const QList<Models::AssignmentMaskQuestion> questions =
        m_item.maskConfig ? m_item.maskConfig->orderedQuestions() : QList<Models::AssignmentMaskQuestion>();
    const QList<AssignmentAttachment> allPhotos = photos(m_item);
    if (questions.isEmpty()) {
        if (m_item.textAnswer && !m_item.textAnswer->isEmpty()) {
            auto *answer = text(*m_item.textAnswer, 12, m_report);
            answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_reportLayout->addWidget(answer);
        }
    } else {
        // With questions, textAnswer is read as a JSON object of answers instead of being shown as
        // it stands.
        const QJsonObject answers = Models::MaskAnswers::parse(m_item.textAnswer);
        int position = 0;
        for (const auto &q : questions) {
            auto *card = new QFrame(m_report);
            card->setObjectName(QStringLiteral("questionCard"));
            Ui::paintFill(card, QPalette::Base, 10);
            auto *ql = new QVBoxLayout(card);
            ql->setContentsMargins(12, 12, 12, 12);
            ql->setSpacing(6);
            ql->addWidget(text(questionTitle(++position, q), 12, card, QFont::Medium));
            if (q.type == QLatin1String("file")) {
                const auto own = photosOf(allPhotos, q.id);
                if (own.isEmpty())
                    ql->addWidget(text(QStringLiteral("— фото нет"), 12, card, QFont::Normal, secondary()));
                else
                    ql->addWidget(photoGrid(own, card));
            } else {
                const QString answer = Models::MaskAnswers::text(answers, q);
                // An unanswered question keeps its card with a placeholder, so the numbering has
                // no gaps and the omission is visible.
                auto *a = answer.isEmpty() ? text(QStringLiteral("— не заполнено"), 12, card, QFont::Normal, secondary())
                                           : text(answer, 12, card);
                a->setTextInteractionFlags(Qt::TextSelectableByMouse);
                ql->addWidget(a);
            }
            m_reportLayout->addWidget(card);
        }
    }
    // Photos that no file question shows (also every photo of a report
    // without questions): a curator must see everything that was sent.
    const QList<AssignmentAttachment> others = otherPhotos(allPhotos, questions);
    if (!others.isEmpty()) {
        auto *block = new QWidget(m_report);
        auto *bl = new QVBoxLayout(block);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(6);
        bl->addWidget(text(QStringLiteral("Остальные файлы"), 12, block, QFont::Medium));
        bl->addWidget(photoGrid(others, block));
        m_reportLayout->addWidget(block);
    }
}

// m_saving is what grade tests to refuse a second run; the buttons and the spinner only mirror it.
void AssignmentReviewDetail::setSaving(bool saving)
{
    m_saving = saving;
    m_accept->setEnabled(!saving);
    m_return->setEnabled(!saving);
    m_spinner->setVisible(saving);
    m_spinner->setRunning(saving);
}

void AssignmentReviewDetail::setError(const std::optional<QString> &error)
{
    m_errorText = error;
    Ui::showWriteNote(error, m_error, m_unconfirmed);
}

// Runs one grade from press to outcome. The status is taken by value because the coroutine still
// needs it after suspending. Callers other than the buttons exist, so the m_saving test does not
// rely on the buttons being disabled.
QCoro::Task<void> AssignmentReviewDetail::grade(QString status)
{
    if (m_saving) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return; // one grade at a time, also while an unanswered one is checked
    }
    // Set before the first suspension, so a call made while this one waits finds m_saving true and
    // leaves.
    setSaving(true);
    setError(std::nullopt);
    // The pane can be destroyed while the write is pending, for instance when another report is
    // selected.
    QPointer<AssignmentReviewDetail> self(this);
    // Copied into the coroutine, because m_onGraded goes away with the pane while the callback may
    // still be due.
    const std::function<void()> onGraded = m_onGraded;
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, AssignmentsApi::grade(m_item.id, status, m_feedback->toPlainText(), m_token),
        [id = m_item.id, status, token = m_token] { return isGraded(id, status, token); },
        [self] {
            // Only the note changes here. m_saving stays true until the await ends, so no second
            // grade starts while the outcome is open.
            if (self)
                self->setError(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    std::optional<QString> failure;
    // failure stays unset for a write that went through. An unsent one with no error text gets the
    // general wording, so an empty string does not reach setError.
    if (!result.sent)
        failure = result.error.isEmpty() ? QStringLiteral("Не сохранилось") : result.error;
    // Done or not, the comment stays as typed: the new status shows in the
    // header once the host hands over the reloaded report.
    if (self) {
        setSaving(false);
        setError(failure);
    }
    // Stands outside the self check: a saved grade has the host reload its queue even if this pane
    // has closed meanwhile.
    if (!failure && onGraded)
        onGraded();
}

QCoro::Task<bool> AssignmentReviewDetail::isGraded(QString submissionId, QString status, QString token)
{
    // The queue lists the submission with the status the grade gave it.
    const QList<Models::AssignmentReviewItem> queue = co_await AssignmentsApi::reviewQueue(token);
    // Both id and status must match: a submission still listed with another status counts as not
    // graded, and so does one that is absent, as in an empty queue.
    co_return std::any_of(queue.cbegin(), queue.cend(), [&](const Models::AssignmentReviewItem &item) {
        return item.id == submissionId && item.status == status;
    });
}

} // namespace Homework
