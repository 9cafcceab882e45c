/*
 * Builds and paints the search capsule around a frameless line edit. Typing goes out as
 * textEdited, Return as submitted and a click on the clear button as cleared; the capsule does not
 * empty the text itself, so the owner answers through setText. A text drag lights the border on
 * entry, and a drop asks the owner through tokenDropped whether to take it.
 */
#include "window/SearchField.h"

#include "ui/Looks.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>

namespace Window {

SearchField::SearchField(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchField"));
    setFixedWidth(kWidth);
    setFixedHeight(32);
    setAcceptDrops(true);
    // The left margin is 12 + 16 + 8 = 36: the inset, the painted magnifier and a gap, so typed
    // text starts clear of the symbol.
    auto *layout = new QHBoxLayout(this);
    // 12 points left and right, 6 above and below; the magnifier is painted.
    layout->setContentsMargins(12 + 16 + 8, 6, 8, 6);
    layout->setSpacing(8);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setFrame(false);
    m_edit->setAcceptDrops(false); // dropped header buttons belong to the capsule
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setFont(Ui::Theme::font(Ui::TextStyle::body));
    Ui::seeThrough(m_edit);
    m_edit->installEventFilter(this); // the capsule shows the focus
    layout->addWidget(m_edit, 1);
    m_clear = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), this);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setIconSize(15);
    m_clear->setFixedSize(22, 22);
    m_clear->setTint(Ui::Theme::tertiaryText());
    m_clear->setVisible(false);
    layout->addWidget(m_clear);

    // QLineEdit::textEdited reports the user's edits only, so a setText call from the owner does
    // not echo back as typing.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        emit textEdited(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchField::submitted);
    connect(m_clear, &QAbstractButton::clicked, this, &SearchField::cleared);
}

void SearchField::setText(const QString &text)
{
    // Setting equal text again would move the cursor to the end, which would disturb typing when
    // the owner hands the same text back.
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setPlaceholder(const QString &text)
{
    m_edit->setPlaceholderText(text);
}

void SearchField::setDropHighlight(bool on)
{
    m_dropHighlight = on;
    update();
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    // The border and fill read the edit's focus while painting, so the capsule itself must repaint
    // when that focus moves.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = m_edit->hasFocus();
    // The drop highlight outranks the focus for the border; with neither, an invalid QColor is
    // passed.
    Ui::Theme::paintCapsule(p, r, focused ? QColor(255, 255, 255, 235) : Ui::Theme::quaternaryFill(),
                            m_dropHighlight ? Ui::Theme::brand()
                            : focused      ? Ui::Theme::withAlpha(Ui::Theme::brand(), 0.35)
                                           : QColor());
    Ui::Icons::paint(p, QRectF(12, (height() - 16) / 2.0, 16, 16), QStringLiteral("magnifyingglass"),
                     Ui::Theme::secondaryText());
}

void SearchField::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText()) {
        setDropHighlight(true);
        event->acceptProposedAction();
    }
}

void SearchField::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropHighlight(false);
}

void SearchField::dropEvent(QDropEvent *event)
{
    setDropHighlight(false);
    bool accepted = false;
    // The receiver must be connected directly, because the pointer leads to a local. With no
    // receiver the flag stays false and the drop is ignored.
    emit tokenDropped(&accepted);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace Window
