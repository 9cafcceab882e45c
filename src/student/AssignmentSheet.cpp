/*
 * Shows one homework task as a dialog and rebuilds its scrolling body from the model when a load
 * starts or ends. The constructor builds the lasting frame (title band, status line, and a stack
 * holding a spinner and a scroll area), draws once and starts the load. The model's loadingChanged
 * signal then leads back to render(), which puts up the retry text, the answer form or the sent
 * notice, with earlier reports above the last two. Picked photos go to the model, and both the
 * button and the window's own close end in closeSheet(), which runs the caller's callback before
 * the dialog is accepted.
 */
#include "student/AssignmentSheet.h"

#include "base/DateText.h"
#include "base/Desktop.h"
#include "api/Api.h"
#include "base/Launch.h"
#include "student/AnswerForm.h"
#include "student/AssignmentSheetModel.h"
#include "student/StudentWidgets.h"
#include "student/WrappedText.h"
#include "ui/Looks.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/StyledLooks.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Student {

using Ui::TextStyle;
using Ui::Theme;

namespace {
// A status without a color of its own falls back to the secondary text color, so callers can pass
// an empty status too.
QColor statusColor(const std::optional<QString> &status)
{
    return Models::AssignmentStatusText::color(status).value_or(Theme::secondaryText());
}

// A curator's comment is shown whole, however long: it wraps, inside a long word too.
QWidget *feedbackText(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    auto *view = new WrappedText(text, Theme::font(style), color, 0, true, parent);
    view->setObjectName(QStringLiteral("feedback"));
    return view;
}
} // namespace

// The task is copied into the model, not moved, because the body below still reads task.title. The
// model is a child of the dialog and is destroyed with it.
AssignmentSheet::AssignmentSheet(Models::AssignmentTask task, QString token, std::function<void()> onClose,
                                 QWidget *parent)
    : QDialog(parent), m_model(new AssignmentSheetModel(task, std::move(token), this)), m_onClose(std::move(onClose))
{
    setWindowModality(Qt::WindowModal);
    // 720 by 700, or as much of that as the window it belongs to has.
    const QSize preferred(720, 700);
    // boundedTo() takes the smaller value of each dimension separately: a window of 1000 by 600
    // gives a sheet of 720 by 600. The size comes from parent->window(), so a parent nested deep
    // inside the window gives the same result.
    setFixedSize(parent ? preferred.boundedTo(parent->window()->size()) : preferred);
    setWindowTitle(task.title);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *band = new RoundedBox(0, Theme::withAlpha(Theme::brand(), 0.08), Qt::transparent, this);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 16, 16, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = plainLabel(task.title, Theme::font(TextStyle::headline), Theme::primaryText(), band);
    title->setWordWrap(true);
    titles->addWidget(title);
    m_status = plainLabel(QString(), Theme::font(TextStyle::caption), Theme::secondaryText(), band);
    titles->addWidget(m_status);
    bandRow->addLayout(titles, 1);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), band);
    // Push buttons in a QDialog are auto-default, so without this Enter pressed elsewhere in the
    // sheet could trigger this button and close it.
    close->setAutoDefault(false);
    Ui::setButtonRole(close, Ui::ButtonRole::bordered);
    bandRow->addWidget(close);
    col->addWidget(band);
    col->addWidget(divider(this));

    auto *area = new QWidget(this);
    m_stack = new QStackedLayout(area);
    auto *spinnerBox = new QWidget(area);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    m_spinner = new Ui::Spinner(24, spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order of the two addWidget() calls on the stack matters: the spinner becomes index 0 and
    // the scroll area index 1, and render() switches between them by number.
    m_stack->addWidget(spinnerBox);
    m_scroll = new QScrollArea(area);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    Ui::seeThrough(m_scroll);
    Ui::setSlimLook(m_scroll->verticalScrollBar());
    Ui::setSlimLook(m_scroll->horizontalScrollBar());
    m_stack->addWidget(m_scroll);
    col->addWidget(area, 1);

    connect(close, &QPushButton::clicked, this, &AssignmentSheet::closeSheet);
    connect(m_model, &AssignmentSheetModel::loadingChanged, this, &AssignmentSheet::render);
    // The model starts out in its loading state, so this call shows the spinner. The signal is
    // connected before load() starts, because load() emits loadingChanged itself.
    render();
    Lumera::launch(m_model->load(), "homework sheet");
}

void AssignmentSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The solid background goes first, since painted second it would cover the wash. The page in
    // the scroll area does not fill its own background, which lets the wash show through.
    p.fillRect(rect(), Theme::windowBackground());
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0, Theme::withAlpha(Theme::brand(), 0.05));
    wash.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), wash);
}

// Runs on every render(), before the early return for loading, so a reload blanks the old status
// at once. The color may still come from the previous detail at that moment, which does not show
// because the text is empty.
void AssignmentSheet::renderHeader()
{
    const auto status = m_model->status();
    // While the task loads its status is not known yet: nothing is claimed.
    m_status->setText(m_model->isLoading()  ? QString()
                      : m_model->loadFailed() ? QStringLiteral("Статус не загрузился")
                                              : Models::AssignmentStatusText::label(status));
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, m_model->loadFailed() ? Theme::secondaryText() : statusColor(status));
    m_status->setPalette(pal);
}

// Called at both ends of a load. At the start it only switches to the spinner and returns, leaving
// the previous page and m_form alive behind it; the page is replaced when the load ends.
void AssignmentSheet::render()
{
    renderHeader();
    m_spinner->setRunning(m_model->isLoading());
    if (m_model->isLoading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // The old form goes away with its page further down, so the pointer is dropped first. It stays
    // null in the failed and notice cases, and only the form branch sets it again.
    m_form = nullptr;
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    auto *content = new QWidget(page);
    // The sheet's 720 points less two margins of 20 leave 680; the content takes at most 640 of
    // that and the empty stretch on its right takes what remains.
    content->setMaximumWidth(640);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    outer->addWidget(content, 1);
    outer->addStretch(0);

    if (m_model->loadFailed()) {
        // Without the task's state the form could send a report already accepted.
        col->addWidget(plainLabel(QStringLiteral("Не удалось загрузить задание. Проверьте соединение и повторите."),
                                  Theme::font(TextStyle::callout), Theme::secondaryText(), content));
        auto *retry = new QPushButton(QStringLiteral("Повторить"), content);
        retry->setObjectName(QStringLiteral("retry"));
        Ui::setButtonRole(retry, Ui::ButtonRole::bordered);
        // Starting the load emits loadingChanged, so the spinner covers this page while the new
        // attempt runs. A second failure builds a fresh page with a new button.
        connect(retry, &QPushButton::clicked, this, [this] { Lumera::launch(m_model->load(), "homework sheet"); });
        col->addWidget(retry, 0, Qt::AlignLeft);
    } else {
        if (!m_model->history().isEmpty())
            col->addWidget(historySection());
        // The status decides between form and notice, never both. An empty question list, which is
        // also what a failed form request leaves in the model, gives the browser hint instead of a
        // form without fields.
        if (Homework::isFormCase(m_model->status())) {
            if (m_model->questions().isEmpty()) {
                col->addWidget(plainLabel(QStringLiteral("Форма задания недоступна — откройте задание в браузере."),
                                          Theme::font(TextStyle::callout), Theme::secondaryText(), content));
            } else {
                m_form = new AnswerForm(m_model, content);
                connect(m_form, &AnswerForm::pickRequested, this, &AssignmentSheet::pickImages);
                col->addWidget(m_form);
            }
        } else {
            col->addWidget(notice());
        }
    }
    // Takes up the spare height, so short content stays at the top of the sheet instead of being
    // spread over it.
    col->addStretch(1);
    // setWidget() deletes the widget it replaces immediately. Taking the old page out first and
    // using deleteLater() puts that off until control is back in the event loop. On the first
    // build there is no page and the block is skipped.
    if (auto *old = m_scroll->takeWidget()) {   // its retry button may be the one being clicked
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(page);
    m_stack->setCurrentIndex(1);
}

// Call this only after a load that succeeded: it dereferences detail() without a test. render()
// keeps to that by handling the loading and failed cases first. The panel is made without a parent
// and gets one when the caller adds it to a layout.
QWidget *AssignmentSheet::notice()
{
    auto *panel = new RoundedBox(12, Theme::surface(), Qt::transparent);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    col->addWidget(plainLabel(QStringLiteral("Отчёт отправлен"), Theme::font(TextStyle::callout, QFont::DemiBold),
                              Theme::primaryText(), panel));
    col->addWidget(plainLabel(Homework::noticeLine(m_model->status()), Theme::font(TextStyle::callout),
                              Theme::secondaryText(), panel));
    const auto &current = m_model->detail()->userResponse;
    if (current && current->feedback && !current->feedback->isEmpty())
        col->addWidget(feedbackText(*current->feedback, TextStyle::callout, Theme::primaryText(), panel));
    return panel;
}

// render() calls this only when there is history, so the heading does not stand over an empty
// list.
QWidget *AssignmentSheet::historySection()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(plainLabel(QStringLiteral("Что вы уже присылали"), Theme::font(TextStyle::callout, QFont::DemiBold),
                              Theme::primaryText(), box));
    // history() returns a new list by value; the range-for keeps that temporary alive for the
    // whole loop, so the references to r stay valid.
    for (const auto &r : m_model->history()) {
        auto *card = new RoundedBox(10, Theme::surface(), Qt::transparent, box);
        auto *c = new QVBoxLayout(card);
        c->setContentsMargins(12, 12, 12, 12);
        c->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(Models::AssignmentStatusText::label(r.status),
                                  Theme::font(TextStyle::caption, QFont::DemiBold), statusColor(r.status), card));
        row->addStretch(1);
        // When parseISO() gives nothing the card carries its status alone, with no placeholder for
        // the date.
        if (const auto when = Api::parseISO(r.submittedAt))
            row->addWidget(plainLabel(Lumera::russianDate(*when, QStringLiteral("d MMM HH:mm")),
                                      Theme::font(TextStyle::caption), Theme::secondaryText(), card));
        c->addLayout(row);
        // A report without photos has no strip: an empty one would only leave a blank band.
        const auto photos = Homework::photos(r.attachments);
        if (!photos.isEmpty())
            c->addWidget(photoStrip(photos, card));
        if (r.feedback && !r.feedback->isEmpty())
            c->addWidget(feedbackText(QStringLiteral("Комментарий: ") + *r.feedback, TextStyle::caption,
                                      Theme::secondaryText(), card));
        col->addWidget(card);
    }
    return box;
}

// Kept apart from the file dialog so that paths can be put on a question without opening one. A
// cancelled dialog returns an empty list, which is dropped here, so the model neither rechecks nor
// emits.
void AssignmentSheet::addPicked(const QString &questionId, const QStringList &paths)
{
    if (!paths.isEmpty())
        m_model->addFiles(questionId, paths);
}

void AssignmentSheet::pickImages(const QString &questionId)
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Выбрать фото"), Lumera::pickerStartFolder(),
        QStringLiteral("Изображения (*.jpg *.jpeg *.png *.gif *.webp *.heic *.bmp *.tif *.tiff)"));
    addPicked(questionId, paths);
}

// The callback runs while the sheet still exists, before accept() closes it. The dialog must end
// with accept() and not reject(): reject() is overridden to call this method, and the two would
// recurse without end.
void AssignmentSheet::closeSheet()
{
    if (m_onClose)
        m_onClose();
    accept();
}

void AssignmentSheet::reject()
{
    closeSheet();
}

void AssignmentSheet::keyPressEvent(QKeyEvent *event)
{
    // No key closes the sheet: Escape would leave the card's status stale.
    if (event->matches(QKeySequence::Cancel)) {
        // QDialog's own handler would call reject() for this key. Accepting the event also keeps
        // it from travelling on to the parent; other keys get the usual dialog handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace Student
