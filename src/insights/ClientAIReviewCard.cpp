/*
 * Shows the review card of one client and turns clicks into calls on AIReviewCardModel, which
 * holds the state. Control runs in a loop: a widget calls the model, the model emits changed, and
 * sync() copies the state back into the widgets. The build methods only create widgets and
 * connections, and the order in which the constructor calls them is the order on screen. sync()
 * touches widgets from all of them, so it may run only once everything is built. The model is
 * started by the first show event, not by construction.
 */
#include "insights/ClientAIReviewCard.h"

#include "base/Launch.h"
#include "insights/AIReviewCardModel.h"
#include "insights/AIReviewHistoryView.h"
#include "insights/AIReviewPrompt.h"
#include "insights/AIReviewResultView.h"
#include "insights/DeepSeek.h"
#include "insights/ReviewWidgets.h"
#include "ui/IconRegistry.h"
#include "ui/FlowLayout.h"
#include "ui/SegmentedControl.h"
#include "ui/Spinner.h"
#include "ui/Buttons.h"
#include "ui/StyledLooks.h"
#include "ui/UnconfirmedLine.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Insights {

namespace {

// The pixmap is rendered for the parent's pixel ratio at the time of the call, so the parent must
// not be null. The fixed size keeps layouts from stretching the symbol's box.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Ui::Icons::pixmap(symbol, color, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

// The model is created in the initialiser list because the build methods already connect widgets
// to it. It is a child of the card and is destroyed with it.
ClientAIReviewCard::ClientAIReviewCard(Models::AdminClient client, Session &session, QWidget *parent)
    : QFrame(parent), m_model(new AIReviewCardModel(std::move(client), session, this))
{
    setObjectName(QStringLiteral("aiReviewCard"));
    // paintEvent() draws the rounded surface itself, so no style sheet background is wanted
    // beneath it.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);

    buildHeader(col);
    buildKeySetup(col);
    buildControls(col);
    buildPreview(col);

    m_progress = new QWidget(this);
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_spinner = new Ui::Spinner(14, m_progress);
    m_stage = plainLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), m_progress);
    m_stage->setObjectName(QStringLiteral("stageText"));
    progress->addWidget(m_spinner);
    progress->addWidget(m_stage, 1);
    col->addWidget(m_progress);

    m_errorRow = new QWidget(this);
    auto *error = new QHBoxLayout(m_errorRow);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(6);
    error->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), Ui::Theme::orange(), 14, m_errorRow),
                     0, Qt::AlignTop);
    m_error = plainLabel(QString(), Ui::TextStyle::callout, Ui::Theme::orange(), m_errorRow, true);
    m_error->setObjectName(QStringLiteral("errorText"));
    error->addWidget(m_error, 1);
    col->addWidget(m_errorRow);

    buildResultArea(col);

    m_history = new AIReviewHistoryView(*m_model, this);
    col->addWidget(m_history);

    // The closing sync() gives the widgets their first texts and visibility. Without it the empty
    // progress, error and result rows would show until the model's first change.
    connect(m_model, &AIReviewCardModel::changed, this, &ClientAIReviewCard::sync);
    sync();
}

// Handed straight to the model, which runs the saving; the card keeps no copy of the callback.
void ClientAIReviewCard::setOnSavedComment(std::function<void()> callback)
{
    m_model->setOnSavedComment(std::move(callback));
}

// Static, so an answer can be read without building a card or having a Session.
AIReviewResult ClientAIReviewCard::parse(const QString &answer)
{
    return AIReviewPrompt::parse(answer);
}

// Badge and meta label are created without regard to state; sync() shows the badge when there is a
// key and the meta label when there is result data.
void ClientAIReviewCard::buildHeader(QVBoxLayout *col)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(symbolLabel(QStringLiteral("sparkles"), reviewAccent(), 14, this));
    row->addWidget(plainLabel(QStringLiteral("РАЗБОР ИИ"), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this, false,
                              QFont::DemiBold));
    m_keyBadge = new QWidget(this);
    m_keyBadge->setObjectName(QStringLiteral("keyBadge"));
    {
        auto *badge = new QHBoxLayout(m_keyBadge);
        badge->setContentsMargins(0, 0, 0, 0);
        badge->setSpacing(3);
        badge->addWidget(symbolLabel(QStringLiteral("checkmark.seal.fill"), Ui::Theme::green(), 11, m_keyBadge));
        badge->addWidget(plainLabel(QStringLiteral("ключ задан"), Ui::TextStyle::caption2, Ui::Theme::green(), m_keyBadge));
    }
    row->addWidget(m_keyBadge);
    row->addStretch(1);
    m_meta = plainLabel(QString(), Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), this);
    m_meta->setObjectName(QStringLiteral("resultMeta"));
    m_meta->setWordWrap(false);
    m_meta->setMinimumWidth(1); // never widens the card
    row->addWidget(m_meta);
    col->addLayout(row);
}

// The whole block is shown only while the model has no key. The field and the model's draft mirror
// each other: edits go out through textChanged, and sync() writes back a draft that differs.
void ClientAIReviewCard::buildKeySetup(QVBoxLayout *col)
{
    m_keySetup = new QWidget(this);
    m_keySetup->setObjectName(QStringLiteral("keySetup"));
    auto *v = new QVBoxLayout(m_keySetup);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(plainLabel(QStringLiteral("Ключ DeepSeek ещё не задан на этом компьютере. Вставьте его один раз — он сохранится "
                                           "в связке ключей (не в открытом виде)."),
                            Ui::TextStyle::caption, Ui::Theme::secondaryText(), m_keySetup));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_keyField = new QLineEdit(m_keySetup);
    m_keyField->setObjectName(QStringLiteral("keyField"));
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(QStringLiteral("sk-…"));
    Ui::setFieldLook(m_keyField, Ui::fieldLook());
    m_keyField->setMaximumWidth(340);
    // Typed characters go straight into the field with no input method in between, which
    // complements the masked echo.
    m_keyField->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(m_keyField, &QLineEdit::textChanged, m_model, &AIReviewCardModel::setKeyDraft);
    // Enter works regardless of the button's state, so canSaveKey() is asked here. The button
    // needs no such check, since sync() disables it.
    connect(m_keyField, &QLineEdit::returnPressed, this, [this] {
        if (m_model->canSaveKey())
            m_model->saveKey();
    });
    m_saveKey = reviewButton(QStringLiteral("Сохранить ключ"), QStringLiteral("key.fill"), reviewBrand(), false, m_keySetup);
    m_saveKey->setObjectName(QStringLiteral("saveKey"));
    connect(m_saveKey, &QPushButton::clicked, this, [this] { m_model->saveKey(); });
    row->addWidget(m_keyField, 1);
    row->addWidget(m_saveKey);
    row->addStretch(0);
    v->addLayout(row);
    col->addWidget(m_keySetup);
}

void ClientAIReviewCard::buildControls(QVBoxLayout *col)
{
    // The row wraps in a narrow client card instead of widening its column.
    auto *controls = new QWidget(this);
    auto *row = new Ui::FlowLayout(controls, 10, 8);
    row->setContentsMargins(0, 0, 0, 0);
    m_picker = new Ui::SegmentedControl(
        {QStringLiteral("Flash · быстрее, дешевле"), QStringLiteral("Pro · глубже, дольше")}, controls);
    m_picker->setObjectName(QStringLiteral("modelPicker"));
    m_picker->setAccessibleName(QStringLiteral("Модель"));
    // A segment's position is used as the position in kAllModels, so the titles above must keep
    // the order of that list. The range check drops an index such as -1, which stands for no
    // segment.
    connect(m_picker, &Ui::SegmentedControl::currentChanged, this, [this](int index) {
        if (index >= 0 && index < kAllModels.size())
            m_model->setModel(kAllModels.at(index));
    });
    m_run = reviewButton(QStringLiteral("Разобрать"), QStringLiteral("wand.and.stars"), reviewBrand(), true, controls);
    m_run->setObjectName(QStringLiteral("runButton"));
    connect(m_run, &QPushButton::clicked, this, &ClientAIReviewCard::run);
    m_preview = reviewButton(QStringLiteral("Что уйдёт"), QStringLiteral("doc.text.magnifyingglass"), reviewBrand(), false,
                             controls);
    m_preview->setObjectName(QStringLiteral("previewButton"));
    m_preview->setToolTip(QStringLiteral("Показать материал, который будет отправлен в DeepSeek"));
    connect(m_preview, &QPushButton::clicked, this, &ClientAIReviewCard::preparePreview);
    row->addWidget(m_picker);
    row->addWidget(m_run);
    row->addWidget(m_preview);
    col->addWidget(controls);
}

// Two separate states decide what is seen: sync() shows the box once the model has a preview,
// while the toggle folds the text inside it. sync() leaves the toggle's state alone, so an opened
// preview stays open across updates.
void ClientAIReviewCard::buildPreview(QVBoxLayout *col)
{
    m_previewBox = new QWidget(this);
    auto *v = new QVBoxLayout(m_previewBox);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    m_previewToggle = new Ui::IconButton(QStringLiteral("chevron.right"), m_previewBox);
    m_previewToggle->setObjectName(QStringLiteral("previewToggle"));
    m_previewToggle->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    m_previewToggle->setIconSize(10);
    m_previewToggle->setCheckable(true);
    m_previewText = new QPlainTextEdit(m_previewBox);
    m_previewText->setObjectName(QStringLiteral("previewText"));
    m_previewText->setReadOnly(true);
    // Longer material scrolls inside the field instead of stretching the card.
    m_previewText->setMaximumHeight(260);
    Ui::setFieldLook(m_previewText, Ui::textBoxLook());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(10);
    m_previewText->setFont(mono);
    // Matches the unchecked toggle, whose signal fires only when its state changes.
    m_previewText->setVisible(false);
    connect(m_previewToggle, &QAbstractButton::toggled, this, [this](bool on) {
        m_previewToggle->setSymbol(on ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
        m_previewText->setVisible(on);
    });
    v->addWidget(m_previewToggle, 0, Qt::AlignLeft);
    v->addWidget(m_previewText);
    col->addWidget(m_previewBox);
}

void ClientAIReviewCard::buildResultArea(QVBoxLayout *col)
{
    m_resultArea = new QWidget(this);
    auto *v = new QVBoxLayout(m_resultArea);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    // A layout of its own for the review view, so sync() can empty and refill it without
    // disturbing the action row below.
    m_resultSlot = new QVBoxLayout;
    m_resultSlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_resultSlot);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_save = reviewButton(QStringLiteral("Сохранить в карточку"), QStringLiteral("square.and.arrow.down"), reviewBrand(),
                          false, m_resultArea);
    m_save->setObjectName(QStringLiteral("saveToCard"));
    connect(m_save, &QPushButton::clicked, this, &ClientAIReviewCard::saveToCard);
    m_copy = reviewButton(QStringLiteral("Копировать"), QStringLiteral("doc.on.doc"), Ui::Theme::secondaryText(), false,
                          m_resultArea);
    m_copy->setObjectName(QStringLiteral("copyReview"));
    connect(m_copy, &QPushButton::clicked, this, &ClientAIReviewCard::copyToClipboard);
    m_commentState = plainLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), m_resultArea);
    m_commentState->setObjectName(QStringLiteral("commentState"));
    m_commentState->setWordWrap(false);
    actions->addWidget(m_save);
    actions->addWidget(m_copy);
    actions->addWidget(m_commentState);
    // Gets its content from the model's save note in sync(), separately from the comment state
    // beside it.
    m_saveChecking = new Ui::UnconfirmedLine(m_resultArea);
    m_saveChecking->setObjectName(QStringLiteral("saveChecking"));
    actions->addWidget(m_saveChecking, 1);
    actions->addStretch(1);
    v->addLayout(actions);
    col->addWidget(m_resultArea);
}

// Show events come again each time the card is hidden and shown, so the flag lets the model start
// once per card. A card that is never shown never starts it. The flag is set before the call, so a
// nested show event cannot start it twice.
void ClientAIReviewCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_model->start();
    }
}

// Replaces the frame's own painting altogether. The border is stroked after the fill so that the
// surface does not cover its inner half.
void ClientAIReviewCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 pixel pen is centred on its path. Insetting by half a pixel puts the line on whole
    // pixels: with a width of 100 the path runs from 0.5 to 99.5 and the left stroke covers 0 to
    // 1.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    p.fillPath(path, Ui::Theme::surface());
    p.setPen(QPen(Ui::Theme::withAlpha(reviewBrand(), 0.14), 1));
    p.drawPath(path);
}

// Hands the model's task to launch(); progress, result and errors come back through changed and
// sync(). There is no check here, as sync() enables the button only while canRun() holds.
void ClientAIReviewCard::run()
{
    Lumera::launch(m_model->run(), "ai review run");
}

// Repeats the condition under which sync() disables the button, because this method is public and
// can be called without a click.
void ClientAIReviewCard::preparePreview()
{
    if (m_model->isRunning())
        return;
    Lumera::launch(m_model->preparePreview(), "ai review preview");
}

void ClientAIReviewCard::saveToCard()
{
    Lumera::launch(m_model->saveToCard(), "ai review save");
}

// The plain text names the model and the date, so both the result and its meta data are needed. If
// either is missing, the method returns before touching the clipboard and its old content stays.
void ClientAIReviewCard::copyToClipboard()
{
    const auto &result = m_model->result();
    const auto &meta = m_model->resultMeta();
    if (!result || !meta)
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(result->plainText(meta->model, meta->date));
}

// Refreshes the whole card from the model on each change, so every step has to bear repetition.
// Where setting the same value again would cost the user a caret, a scroll position or an opened
// fold, the step compares first.
void ClientAIReviewCard::sync()
{
    const AIReviewCardModel &m = *m_model;
    m_keyBadge->setVisible(m.hasKey());
    // The result area needs both parts, while the meta label in the header depends on the meta
    // data alone.
    const bool onShow = m.result() && m.resultMeta();
    m_meta->setVisible(m.resultMeta().has_value());
    if (m.resultMeta())
        m_meta->setText(m.resultMeta()->model + QStringLiteral(" · ") + reviewDateTime(m.resultMeta()->date));

    m_keySetup->setVisible(!m.hasKey());
    // Typing changes the draft, which can lead back here. Writing the same text again would move
    // the caret to the end, so the field is set only when the model's draft differs.
    if (m_keyField->text() != m.keyDraft())
        m_keyField->setText(m.keyDraft());
    m_saveKey->setEnabled(m.canSaveKey());

    // The reverse of the picker's handler: the model's position in kAllModels selects the segment.
    m_picker->setCurrentIndex(int(kAllModels.indexOf(m.model())));
    m_run->setText(m.runLabel());
    m_run->setEnabled(m.canRun());
    m_preview->setEnabled(!m.isRunning());

    m_previewBox->setVisible(m.dossierPreview().has_value());
    if (m.dossierPreview()) {
        const QString &text = *m.dossierPreview();
        // Setting the text resets scroll position and selection, so unchanged material is left
        // alone.
        if (m_previewText->toPlainText() != text)
            m_previewText->setPlainText(text);
        // Counts characters as a reader sees them, not UTF-16 units; see characterCount().
        m_previewToggle->setText(QStringLiteral("Материал, который уйдёт в DeepSeek (")
                                 + QString::number(characterCount(text)) + QStringLiteral(" символов)"));
    }

    m_progress->setVisible(m.isRunning());
    m_spinner->setRunning(m.isRunning());
    // A run that has not named a stage yet shows the general text instead of an empty line beside
    // the spinner.
    m_stage->setText(m.stage().isEmpty() ? QStringLiteral("Готовлю разбор…") : m.stage());

    m_errorRow->setVisible(m.errorText().has_value());
    // Without an error the label is emptied too, so the hidden row keeps no old message.
    m_error->setText(m.errorText().value_or(QString()));

    m_resultArea->setVisible(onShow);
    // Rebuilds the view only for another review. With 3 rendered and 3 shown, the view stays and
    // so does its opened detailed text; with 4 shown, it is replaced. The rendered number starts
    // at 0, so a review must carry another number to be drawn at all. While nothing is on show the
    // number is not recorded, and a later review still gets its view.
    if (onShow && m_renderedGeneration != m.shownGeneration()) {
        m_renderedGeneration = m.shownGeneration();
        // The slot has to be emptied first, or the new review would be stacked under the old one.
        clearReviewLayout(m_resultSlot);
        m_resultSlot->addWidget(new AIReviewResultView(*m.result(), m_resultArea));
    }
    m_save->setText(m.saveLabel());
    m_save->setEnabled(m.canSave());
    m_commentState->setVisible(m.commentState().has_value());
    m_commentState->setText(m.commentState().value_or(QString()));
    m_saveChecking->follow(m.saveNote());

    m_history->setVisible(!m.history().isEmpty());
    // Runs even while the history is hidden, so the view also follows a list that has become
    // empty.
    m_history->sync();
}

} // namespace Insights
