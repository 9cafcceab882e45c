/*
 * Builds a one-line note of icon and elided text, and decides when it stands in for a failure
 * message. The note's kind is told by comparing its text with Api::kUnconfirmedText, so writers of
 * a note must use that exact constant. showWriteNote() sends each note through follow() first and
 * gives the failure label what is left.
 */
#include "ui/UnconfirmedLine.h"

#include "api/WriteCheck.h"
#include "ui/ElidedLabel.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Ui {

UnconfirmedLine::UnconfirmedLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("unconfirmedLine"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    const QFont font = Theme::font(TextStyle::caption);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("unconfirmedSymbol"));
    const int size = QFontMetrics(font).height() - 2;
    icon->setPixmap(Icons::pixmap(QStringLiteral("arrow.triangle.2.circlepath"), Theme::secondaryText(), size,
                                  devicePixelRatioF()));
    icon->setFixedSize(size, size);
    h->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = new ElidedLabel(Api::kUnconfirmedText, this);
    m_text->setObjectName(QStringLiteral("unconfirmedText"));
    m_text->setFont(font);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, Theme::secondaryText());
    m_text->setPalette(pal);
    h->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(Api::kUnconfirmedText);
    // Hidden explicitly, so showing the parent does not reveal the line before follow() does.
    hide();
}

bool UnconfirmedLine::isUnconfirmed(const std::optional<QString> &note)
{
    return note && *note == Api::kUnconfirmedText;
}

bool UnconfirmedLine::follow(const std::optional<QString> &note)
{
    const bool shows = isUnconfirmed(note);
    setVisible(shows);
    // Returns the decision, not isVisible(), which would be false while a parent is hidden.
    return shows;
}

QString UnconfirmedLine::text() const
{
    return m_text->fullText();
}

void showWriteNote(const std::optional<QString> &note, QLabel *failure, UnconfirmedLine *line, QWidget *failureBox)
{
    const bool checking = line->follow(note);
    // An absent note is neither case, so both places end up hidden and the old failure text is
    // cleared.
    const bool failed = note.has_value() && !checking;
    failure->setText(failed ? *note : QString());
    (failureBox ? failureBox : failure)->setVisible(failed);
}

} // namespace Ui
