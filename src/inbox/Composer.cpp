/*
 * Turns typing, clicks and key presses into calls on the dialog's ChatPaneModel and draws the
 * model's state back. No sending state is kept here: signals from the model, its recorder and the
 * field lead to refresh(), which sets visibility, enabling, symbols and height anew. The draft is
 * held by both the field and the model, and two handlers keep them equal. The round button sends
 * when the draft has text and otherwise starts a recording, which swaps the input row for the
 * recording row. A channel with a note gets only that note, with no rows and no connections.
 */
#include "inbox/Composer.h"

#include "ui/ElidedLabel.h"

#include "base/Desktop.h"
#include "inbox/ChatPaneModel.h"
#include "inbox/InboxLogic.h"
#include "ui/Looks.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/StyledLooks.h"
#include "ui/UnconfirmedLine.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace Inbox {

using Ui::runningSpinner;

namespace {
// The field grows with its text up to this many lines, then keeps its height and scrolls.
constexpr int kMaxLines = 8;
constexpr int kPadX = 16;
constexpr int kPadY = 11;

QLabel *caption(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Keeps markup characters in a message literal; a QLabel would otherwise guess whether the
    // text is rich.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}
} // namespace

// --- DraftEdit -----------------------------------------------------------------

DraftEdit::DraftEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setPlaceholderText(QStringLiteral("Сообщение"));
    setFont(Ui::Theme::systemFont(15));
    setFrameShape(QFrame::NoFrame);
    // These margins lie outside the scrolled text, so the padding stays in place while a long
    // draft scrolls. sizeHint adds the same kPadY twice.
    setViewportMargins(kPadX, kPadY, kPadX, kPadY);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // The document's own margin would add height that sizeHint does not count.
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The hint depends on the text, so the layout has to be told to ask for it again.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
}

int DraftEdit::visibleLines() const
{
    int lines = 0;
    // Counts laid-out lines, so a wrapped paragraph counts once for each of its rows; a block not
    // laid out yet counts as 1. Paragraphs of 1, 4 and 1 rows give 6, while 12 rows are cut to 8.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    return std::clamp(lines, 1, kMaxLines);
}

QSize DraftEdit::sizeHint() const
{
    const int line = fontMetrics().lineSpacing();
    // With a line spacing of 18, three lines give 3 * 18 + 22 + 2 = 78.
    return {200, visibleLines() * line + 2 * kPadY + 2};
}

QSize DraftEdit::minimumSizeHint() const
{
    // The minimum height equals the hint, so a layout that respects it cannot squeeze lines out of
    // view.
    return {2 * kPadX + 70, sizeHint().height()};
}

void DraftEdit::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the one on the numeric keypad; both behave alike.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            QPlainTextEdit::keyPressEvent(event); // a line break
            return;
        }
        // Return (also held, also with other modifiers) sends and never breaks the line.
        event->accept();
        emit returnPressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// --- RoundButton ---------------------------------------------------------------

RoundButton::RoundButton(QWidget *parent) : QAbstractButton(parent), m_spinner(new Ui::Spinner(16, this))
{
    setFixedSize(46, 46);
    setCursor(Qt::PointingHandCursor);
    // The kit's spinner, white on the brand circle, in the symbol's place.
    m_spinner->setColor(Qt::white);
    // The spinner is a child lying over the button, so without this it would be the one to receive
    // the mouse there.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->resize(m_spinner->sizeHint());
    // Placing it once is enough, because the button's size is fixed.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->hide();
}

void RoundButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

// Changes only the look; refresh disables the button separately.
void RoundButton::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setRunning(busy);
    m_spinner->setVisible(busy);
    update();
}

void RoundButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Ui::Style::brand();
    // Disabled is tested first, so a button disabled while held down looks faded, not pressed.
    if (!isEnabled())
        fill = Ui::Theme::withAlpha(fill, 0.55);
    else if (isDown())
        fill = fill.darker(120);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The half-pixel inset keeps the smoothed edge of the circle inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_busy)
        return;
    // Leaves a square of 46 - 27 = 19 for the symbol.
    Ui::Icons::paint(p, QRectF(rect()).adjusted(13.5, 13.5, -13.5, -13.5), m_symbol, Qt::white);
}

// --- Composer ------------------------------------------------------------------

Composer::Composer(ChatPaneModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    // Kept as a replaceable function returning the chosen path; an empty path means the dialog was
    // cancelled.
    m_picker = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Выберите фото, видео или файл"),
                                            Lumera::pickerStartFolder());
    };
    auto *outer = new QVBoxLayout(this);
    if (const auto note = channelNote(model.thread().channel)) {
        outer->setContentsMargins(10, 10, 10, 10);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *icon = new QLabel(this);
        icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("info.circle"), Ui::Theme::secondaryText(), 14, devicePixelRatioF()));
        row->addWidget(icon);
        // One line beside its symbol, ending in "…" in a pane narrower than it.
        row->addWidget(Ui::elidedLabel(*note, Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), this), 1);
        outer->addLayout(row);
        return;
    }
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(6);

    m_uploading = new QWidget(this);
    auto *up = new QHBoxLayout(m_uploading);
    up->setContentsMargins(0, 0, 0, 0);
    up->setSpacing(8);
    up->addWidget(runningSpinner(14, m_uploading));
    up->addWidget(caption(QStringLiteral("Загружается…"), Ui::Theme::secondaryText(), m_uploading));
    up->addStretch();
    outer->addWidget(m_uploading);

    m_error = caption(QString(), Ui::Theme::red(), this);
    outer->addWidget(m_error);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    outer->addWidget(m_unconfirmed);

    // A stacked widget asks for the height of its tallest page, so refresh fixes the height to
    // suit the row shown.
    m_rows = new QStackedWidget(this);
    outer->addWidget(m_rows);

    // Input row.
    m_inputRow = new QWidget(m_rows);
    auto *input = new QHBoxLayout(m_inputRow);
    input->setContentsMargins(0, 0, 0, 0);
    input->setSpacing(10);
    m_attach = new Ui::IconButton(QStringLiteral("paperclip"), m_inputRow);
    m_attach->setIconSize(17);
    m_attach->setFixedSize(34, 34);
    input->addWidget(m_attach, 0, Qt::AlignVCenter);
    auto *fieldFrame = new QFrame(m_inputRow);
    fieldFrame->setObjectName(QStringLiteral("draftFrame"));
    Ui::useStandardPalette(fieldFrame);
    Ui::paintFrame(fieldFrame, QColor(Ui::Theme::surface().rgb()), Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.12), 1, 22);
    auto *frameLayout = new QVBoxLayout(fieldFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_field = new DraftEdit(fieldFrame);
    frameLayout->addWidget(m_field);
    input->addWidget(fieldFrame, 1);
    m_round = new RoundButton(m_inputRow);
    input->addWidget(m_round, 0, Qt::AlignVCenter);
    m_rows->addWidget(m_inputRow);

    // Recording row.
    m_recordingRow = new QWidget(m_rows);
    auto *rec = new QHBoxLayout(m_recordingRow);
    rec->setContentsMargins(0, 4, 0, 4);
    rec->setSpacing(12);
    auto *dot = new QLabel(m_recordingRow);
    // Sized in device pixels and then given the ratio: at a ratio of 2 it is 20 x 20 pixels, shown
    // as 10 x 10 and sharp.
    QPixmap red(10 * devicePixelRatioF(), 10 * devicePixelRatioF());
    red.setDevicePixelRatio(devicePixelRatioF());
    red.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label.
        QPainter p(&red);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::red());
        p.drawEllipse(QRectF(0, 0, 10, 10));
    }
    dot->setPixmap(red);
    rec->addWidget(dot);
    m_elapsed = caption(QString(), Ui::Theme::red(), m_recordingRow);
    m_elapsed->setFont(Ui::Theme::font(Ui::TextStyle::body));
    rec->addWidget(m_elapsed);
    rec->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), m_recordingRow);
    Ui::setButtonRole(cancel, Ui::ButtonRole::bordered);
    rec->addWidget(cancel);
    auto *send = new RoundButton(m_recordingRow);
    send->setSymbol(QStringLiteral("paperplane.fill"));
    m_recordSend = send;
    rec->addWidget(send);
    m_rows->addWidget(m_recordingRow);

    connect(m_attach, &QAbstractButton::clicked, this, &Composer::pickAndSendFile);
    connect(m_round, &QAbstractButton::clicked, this, &Composer::roundPressed);
    // Unlike the round button, Return on a blank draft does nothing, so a stray key press cannot
    // start a recording.
    connect(m_field, &DraftEdit::returnPressed, this, [this] {
        if (!m_model.sending() && !replyText(m_model.draft()).isEmpty())
            m_model.send();
    });
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // Ctrl+Return stands for the round button, so on a blank draft it does start a recording. It
    // is ignored while an upload runs or the recording row is shown.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_round->isEnabled() && m_rows->currentWidget() == m_inputRow)
            roundPressed();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.recorder().cancel(); });
    // No check for a second press is needed here: sendVoice takes a ticket and sends nothing while
    // an earlier voice message is under way.
    connect(send, &QAbstractButton::clicked, this, [this] { m_model.sendVoice(); });
    // Typing sets the model's draft, which signals back at once; the handler below then finds both
    // texts equal and stops. Without that comparison setPlainText would run on each key and reset
    // the cursor and undo history.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_field->toPlainText() != m_model.draft())
            m_model.setDraft(m_field->toPlainText());
        refresh();
    });
    // Brings in drafts changed by the model itself, such as the emptying on send or a caption
    // given back after a failed upload.
    connect(&m_model, &ChatPaneModel::draftChanged, this, [this] {
        if (m_field->toPlainText() != m_model.draft())
            m_field->setPlainText(m_model.draft());
        refresh();
    });
    connect(&m_model, &ChatPaneModel::sendingChanged, this, &Composer::refresh);
    connect(&m_model, &ChatPaneModel::sendErrorChanged, this, &Composer::refresh);
    connect(&m_model.recorder(), &VoiceRecorder::recordingChanged, this, &Composer::refresh);
    connect(&m_model.recorder(), &VoiceRecorder::elapsedChanged, this, &Composer::refresh);
    // The model may already hold a send error or a running upload from an earlier pane, so the
    // first state is drawn without waiting for a signal.
    refresh();
}

void Composer::roundPressed()
{
    if (m_model.sending())
        return;
    // The same test picks the symbol in refresh, so the button does what it shows.
    if (!replyText(m_model.draft()).isEmpty())
        m_model.send();
    else
        m_model.recorder().start();
}

void Composer::pickAndSendFile()
{
    if (m_model.sending())
        return;
    // The picked file takes the current draft as its caption; that happens in the model's
    // sendFile.
    const QString path = m_picker ? m_picker(this) : QString();
    if (!path.isEmpty())
        m_model.sendFile(path);
}

void Composer::refresh()
{
    if (!m_rows)
        return;
    // True for uploads only. A text reply on its way does not count, so the field stays open for
    // the next one.
    const bool sending = m_model.sending();
    const bool hasText = !replyText(m_model.draft()).isEmpty();
    m_uploading->setVisible(sending);
    // One error text serves two widgets, the red label and the unconfirmed line; this call is
    // given both to set.
    Ui::showWriteNote(m_model.sendError(), m_error, m_unconfirmed);
    m_attach->setEnabled(!sending);
    m_field->setReadOnly(sending);
    m_field->setEnabled(!sending);
    m_round->setEnabled(!sending);
    m_round->setBusy(sending);
    m_round->setSymbol(hasText ? QStringLiteral("paperplane.fill") : QStringLiteral("mic.fill"));
    m_round->setToolTip(hasText ? QStringLiteral("Отправить (Ctrl+Enter)") : QStringLiteral("Записать голосовое"));
    const bool recording = m_model.recorder().isRecording();
    m_rows->setCurrentWidget(recording ? m_recordingRow : m_inputRow);
    m_elapsed->setText(QStringLiteral("Запись… ") + m_model.recorder().elapsedText());
    // The recording row needs the 46 of its button plus margins of 4 + 4, which is 54. The input
    // row follows the field but never drops below the button: at a line spacing of 18, one line
    // asks for 42 and gets 46, and eight lines get 168.
    m_rows->setFixedHeight(recording ? 54 : std::max(46, m_field->sizeHint().height()));
}

} // namespace Inbox
