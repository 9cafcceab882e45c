/*
 * Shows one lesson as a row that can be switched between open and locked, and reports when an open
 * row is chosen. Construction builds the widgets once and ends in the open state; from then on one
 * method restyles the row for each change of lock. Mouse and keyboard both test that same lock
 * flag before they emit the row's own copy of the lesson, so a locked row emits nothing.
 */
#include "student/LessonRow.h"

#include "student/StudentLogic.h"
#include "ui/ElidedLabel.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Student {

LessonRow::LessonRow(int number, const Models::ClientLesson &lesson, QWidget *parent)
    : RoundedBox(10, Ui::Theme::surface(), Ui::Theme::quaternaryText(), parent), m_lesson(lesson)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_iconHost = new QWidget(this);
    m_iconHost->setFixedWidth(22);
    auto *iconLayout = new QHBoxLayout(m_iconHost);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_iconHost);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // At most two lines, the second ending in "…" when the title goes on.
    m_title = Ui::elidedLabel(lessonRowTitle(number, lesson), Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium),
                              Ui::Theme::primaryText(), this);
    m_title->setMaximumLines(2);
    m_reason = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), this);
    m_reason->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_reason);
    row->addLayout(texts, 1);
    m_chevron = new SymbolLabel(QStringLiteral("chevron.right"), 12, Ui::Theme::tertiaryText(), this);
    row->addWidget(m_chevron);
    // The first icon is created here, so the labels, chevron and icon host must exist before this
    // call.
    setLocked(false);
}

QString LessonRow::titleText() const
{
    // The full title is returned, not the text as cut to two lines.
    return m_title->fullText();
}

QString LessonRow::lockedText() const
{
    return m_locked ? m_reason->text() : QString();
}

QString LessonRow::iconSymbol() const
{
    return m_icon ? m_icon->symbol() : QString();
}

// Sets everything that depends on the lock in one pass, so calling it again with the same or
// another state leaves no trace of the last one. The lock takes precedence over the lesson's kind:
// a locked video lesson shows the lock, not the play symbol.
void LessonRow::setLocked(bool locked, const QString &label)
{
    m_locked = locked;
    // Deleting the old icon also takes it out of the host's layout; the first call deletes null,
    // which does nothing.
    delete m_icon;
    if (locked)
        m_icon = new SymbolLabel(QStringLiteral("lock.fill"), 18, Ui::Theme::secondaryText(), m_iconHost);
    else if (m_lesson.hasVideo)
        m_icon = new SymbolLabel(QStringLiteral("play.rectangle.fill"), 18, Ui::Style::brand(), m_iconHost);
    else
        m_icon = new SymbolLabel(QStringLiteral("doc.text"), 18, Ui::Theme::secondaryText(), m_iconHost);
    m_iconHost->layout()->addWidget(m_icon);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, locked ? Ui::Theme::secondaryText() : Ui::Theme::primaryText());
    m_title->setPalette(pal);
    m_reason->setText(label);
    m_reason->setVisible(locked);
    m_chevron->setVisible(!locked);
    QColor fill = Ui::Theme::surface();
    if (locked)
        fill.setAlphaF(0.5);
    setFill(fill);
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    setAccessibleName(m_title->fullText());
}

void LessonRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the row and released outside it does not choose the lesson.
    if (!m_locked && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen(m_lesson);
}

void LessonRow::keyPressEvent(QKeyEvent *event)
{
    if (!m_locked && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit chosen(m_lesson);
        return;
    }
    // Other keys, and every key on a locked row, go on to the base class.
    RoundedBox::keyPressEvent(event);
}

} // namespace Student
