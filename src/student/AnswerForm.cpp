/*
 * Builds the form in which a student answers an assignment's questions and sends them for
 * checking. The constructor makes one card per question, with a control chosen by the question's
 * type, and the model holds the answers. Text, number and checkbox controls take their initial
 * value from the model once and from then on only write to it. Picked files go the other way too:
 * their rows are rebuilt from the model on each formChanged. The send button and the error lines
 * follow the model's submitting state and error text.
 */
#include "student/AnswerForm.h"

#include "base/Launch.h"
#include "student/AssignmentSheetModel.h"
#include "student/RemotePicture.h"
#include "student/StudentWidgets.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "ui/Buttons.h"
#include "ui/UnconfirmedLine.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Student {

using Ui::TextStyle;
using Ui::Theme;

// Lays out attachments as a single row of 88 by 88 thumbnails. Both scroll bars are hidden, and
// the fixed height equals that of a thumbnail, so nothing is reserved for a bar.
QWidget *photoStrip(const QList<Models::AssignmentAttachment> &attachments, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(88);
    auto *row = new QWidget(scroll);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const auto &a : attachments) {
        auto *thumb = new RemotePicture(a.absoluteURL(), 8, row);
        thumb->setFixedSize(88, 88);
        layout->addWidget(thumb);
    }
    // The stretch keeps a few thumbnails at the left when the row is wider than they need.
    layout->addStretch(1);
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    Ui::seeThrough(scroll);
    Ui::seeThrough(row);
    return scroll;
}

AnswerForm::AnswerForm(AssignmentSheetModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    // Decided once, at construction: a later status change does not add or remove this hint.
    if (m_model->status() == QLatin1String("failed"))
        col->addWidget(plainLabel(QStringLiteral("Можно прислать ещё раз — посмотрите комментарий выше."),
                                  Theme::font(TextStyle::callout), Theme::secondaryText(), this));
    const auto &questions = m_model->questions();
    // Cards are numbered from 1 in the model's order. Building them also fills m_fileBlocks, which
    // renderFiles() needs.
    for (int i = 0; i < questions.size(); ++i)
        col->addWidget(questionCard(questions[i], i + 1));
    m_error = plainLabel(QString(), Theme::font(TextStyle::callout), Theme::red(), this);
    m_error->setWordWrap(true);
    col->addWidget(m_error);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    col->addWidget(m_unconfirmed);
    m_send = new QPushButton(this);
    m_send->setMinimumHeight(40);
    m_send->setFont(Theme::font(TextStyle::body, QFont::DemiBold));
    Ui::ButtonLook sendLook = Ui::filledLook(QColor(Theme::brand().rgb()), Qt::white, 8);
    // The disabled look is the brand colour at half opacity, seen while a submission runs.
    sendLook.disabledFill = Theme::withAlpha(Theme::brand(), 0.5);
    Ui::setButtonLook(m_send, sendLook);
    col->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this, [this] { Lumera::launch(m_model->submit(), "homework report"); });
    // Only file rows and the state lines are refreshed here. Rebuilding the text fields on each
    // change would lose the cursor while the student types, as typing itself goes through the
    // model.
    connect(m_model, &AssignmentSheetModel::formChanged, this, [this] {
        renderFiles();
        renderState();
    });
    connect(m_model, &AssignmentSheetModel::submittingChanged, this, &AnswerForm::renderState);
    // The first fill, done by hand because no signal has arrived yet; it also gives the file and
    // send buttons their texts.
    renderFiles();
    renderState();
}

// Brings the send button and the error lines in step with the model. Disabling the button while
// busy keeps a second click from submitting again. It uses m_send, m_error and m_unconfirmed, so
// it must not run before the constructor has created them.
void AnswerForm::renderState()
{
    const bool busy = m_model->isSubmitting();
    m_send->setEnabled(!busy);
    m_send->setText(busy ? QStringLiteral("Отправляем…") : QStringLiteral("Отправить на проверку"));
    Ui::showWriteNote(m_model->errorText(), m_error, m_unconfirmed);
}

QWidget *AnswerForm::questionCard(const Models::AssignmentMaskQuestion &question, int number)
{
    auto *card = new RoundedBox(12, Theme::windowBackground(), Qt::transparent, this);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    auto *title = plainLabel(Homework::questionHeader(question, number), Theme::font(TextStyle::callout, QFont::Medium),
                             Theme::primaryText(), card);
    title->setObjectName(QStringLiteral("questionTitle"));
    title->setWordWrap(true);
    if (question.required.value_or(false)) {
        // The required mark follows the question's last word (the question's
        // own text stays plain: it is escaped).
        title->setTextFormat(Qt::RichText);
        // Escaping comes first, so that the added <br> stays markup: "a<b", a newline and "c"
        // become "a&lt;b<br>c". The non-breaking space keeps the asterisk on the same line as the
        // last word.
        title->setText(Homework::questionHeader(question, number).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                       + QStringLiteral("&nbsp;<span style=\"color:%1\">*</span>").arg(Theme::red().name()));
    }
    head->addWidget(title, 1);
    col->addLayout(head);
    // A type not named here falls through to the plain text control, so an unfamiliar question can
    // still be answered.
    QWidget *control = nullptr;
    if (question.type == QLatin1String("file"))
        control = fileControl(question);
    else if (question.type == QLatin1String("number"))
        control = numberControl(question);
    else if (question.type == QLatin1String("checkbox"))
        control = checkboxControl(question);
    else
        control = textControl(question);
    // The controls are created without a parent, so the card takes ownership of them here.
    control->setParent(card);
    col->addWidget(control);
    // Measured before renderFiles() has added any picked rows. It is a lower bound only, so a file
    // card can still grow.
    card->setMinimumHeight(card->sizeHint().height());
    return card;
}

QWidget *AnswerForm::textControl(const Models::AssignmentMaskQuestion &question)
{
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("answer_") + question.id);
    edit->setFixedHeight(80);
    edit->setFont(Theme::font(TextStyle::callout));
    // The saved answer is set before the signal is connected; textChanged also fires for changes
    // made by code and would write the same text back to the model.
    edit->setPlainText(m_model->form().textValues.value(question.id));
    // Copied for the lambda, which outlives the question reference passed to this method.
    const QString id = question.id;
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, id] { m_model->setText(id, edit->toPlainText()); });
    return edit;
}

// Places the input between the texts that surround it in the answer template; an empty side gets
// no label.
QWidget *AnswerForm::numberControl(const Models::AssignmentMaskQuestion &question)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto parts = Homework::templateParts(question.answerTemplate);
    if (!parts.before.isEmpty())
        layout->addWidget(plainLabel(parts.before, Theme::font(TextStyle::callout), Theme::primaryText(), row));
    auto *field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("answer_") + question.id);
    field->setPlaceholderText(QStringLiteral("0"));
    Ui::setFieldLook(field, Ui::fieldLook());
    field->setFixedWidth(70);
    field->setText(m_model->form().textValues.value(question.id));
    const QString id = question.id;
    // textEdited fires only for the user's edits, unlike textChanged. The text goes to the model
    // as typed, without a numeric check here.
    connect(field, &QLineEdit::textEdited, this, [this, id](const QString &text) { m_model->setText(id, text); });
    layout->addWidget(field);
    if (!parts.after.isEmpty())
        layout->addWidget(plainLabel(parts.after, Theme::font(TextStyle::callout), Theme::primaryText(), row));
    layout->addStretch(1);
    return row;
}

QWidget *AnswerForm::checkboxControl(const Models::AssignmentMaskQuestion &question)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const QSet<QString> chosen = m_model->form().checkboxValues.value(question.id);
    // Missing options give an empty box rather than an error. Choices are matched and stored by
    // option id; the trimmed text is for display only.
    for (const auto &option : question.options.value_or(QList<Models::AssignmentMaskOption>{})) {
        auto *check = new QCheckBox(Homework::trimSpaces(option.text), box);
        check->setFont(Theme::font(TextStyle::callout));
        // Set before toggled is connected, so restoring a saved choice does not call back into the
        // model.
        check->setChecked(chosen.contains(option.id));
        const QString qid = question.id, oid = option.id;
        connect(check, &QCheckBox::toggled, this, [this, qid, oid](bool on) { m_model->setChecked(qid, oid, on); });
        col->addWidget(check);
    }
    return box;
}

// Builds the fixed parts of a file question: the files already uploaded, an empty layout for
// picked ones, the add button and the limit. The layout and button are recorded in m_fileBlocks,
// and renderFiles() fills them later. The uploaded strip is read once and not refreshed.
QWidget *AnswerForm::fileControl(const Models::AssignmentMaskQuestion &question)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const auto uploaded = Homework::uploadedFiles(question, m_model->detail());
    if (!uploaded.isEmpty()) {
        col->addWidget(plainLabel(QStringLiteral("Уже загружено"), Theme::font(TextStyle::caption),
                                  Theme::secondaryText(), box));
        col->addWidget(photoStrip(uploaded, box));
    }
    auto *rows = new QVBoxLayout;
    rows->setSpacing(4);
    col->addLayout(rows);
    auto *add = new QPushButton(box);
    add->setObjectName(QStringLiteral("add_") + question.id);
    Ui::setButtonRole(add, Ui::ButtonRole::bordered);
    const QString id = question.id;
    // The form does not open a picker itself; it emits the question id and shows the picked files
    // once the model reports formChanged.
    connect(add, &QPushButton::clicked, this, [this, id] { emit pickRequested(id); });
    col->addWidget(add, 0, Qt::AlignLeft);
    col->addWidget(plainLabel(QStringLiteral("Максимум файлов: ") + QString::number(Homework::fileLimit(question)),
                              Theme::font(TextStyle::caption2), Theme::secondaryText(), box));
    m_fileBlocks.append({question.id, question, rows, add});
    return box;
}

// Rebuilds the picked rows of each file question from scratch, so it can be called any number of
// times.
void AnswerForm::renderFiles()
{
    for (auto &block : m_fileBlocks) {
        while (auto *item = block.rows->takeAt(0)) {
            if (auto *w = item->widget()) {   // a remove button may be the one being clicked
                // Hidden at once because the deferred deletion happens only back in the event
                // loop, and the old row would otherwise linger beside the new ones.
                w->hide();
                w->deleteLater();
            }
            // takeAt() hands the layout item over to the caller. Deleting the item does not delete
            // its widget, which is why the widget is handled separately above.
            delete item;
        }
        const QStringList picked = m_model->form().pickedFiles.value(block.questionId);
        for (int i = 0; i < picked.size(); ++i) {
            auto *row = new QWidget;
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(new SymbolLabel(QStringLiteral("photo"), 14, Theme::brand(), row));
            layout->addWidget(plainLabel(QFileInfo(picked[i]).fileName(), Theme::font(TextStyle::caption),
                                         Theme::primaryText(), row));
            layout->addStretch(1);
            auto *remove = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), row);
            remove->setIconSize(14);
            const QString id = block.questionId;
            // The row remembers its position in the picked list, so rows must be rebuilt whenever
            // that list changes: once file 0 of three is removed, the former file 1 is at index 0.
            connect(remove, &QAbstractButton::clicked, this, [this, id, i] { m_model->removeFile(id, i); });
            layout->addWidget(remove);
            block.rows->addWidget(row);
        }
        block.add->setText(picked.isEmpty() ? QStringLiteral("Выбрать фото") : QStringLiteral("Добавить ещё"));
        // The count passed covers the files picked now, not those already uploaded.
        block.add->setEnabled(Homework::canAddFiles(block.question, picked.size()));
    }
}

} // namespace Student
