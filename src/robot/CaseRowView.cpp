/*
 * Draws one case as a rounded card with an avatar, up to three lines of text and badges, and a
 * narrow column at the right with the sent count and the time. The constructor turns the JSON item
 * into a CaseRow once and builds all child widgets from it, adding those for optional values only
 * when they are present. shapeOf tells from the same CaseRow which of the lower lines have
 * content, so it must be kept in step with the constructor's conditions.
 */
#include "robot/CaseRowView.h"

#include "inbox/CachedAvatar.h"
#include "robot/RobotParts.h"
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Robot {

namespace {

// The grey circle with the name's first letter.
class LetterCircle : public QWidget {
public:
    // The size equals the avatar's in CaseRowView; change the 34s together or the circle no longer
    // fits.
    LetterCircle(const QString &letter, QWidget *parent) : QWidget(parent), m_letter(letter) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(Ui::Theme::secondaryText(), 0.15));
        p.drawEllipse(QRectF(rect()));
        // The pen was off so that the circle has no outline; text is drawn with the pen, so it has
        // to be set again.
        p.setPen(Ui::Theme::secondaryText());
        p.setFont(Ui::Theme::systemFont(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

} // namespace

CaseRowView::CaseRowView(const QJsonObject &item, QWidget *parent) : QWidget(parent), m_row(caseRow(item))
{
    // Takes whatever width is offered but keeps its height at the size hint, so spare room in a
    // list does not stretch the row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    auto *avatar = new Inbox::CachedAvatar(m_row.avatarUrl, 34, new LetterCircle(m_row.letter, nullptr), this);
    avatar->setFixedSize(34, 34);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *middle = new QVBoxLayout();
    middle->setSpacing(3);
    auto *line1 = new QHBoxLayout();
    line1->setSpacing(6);
    // On a narrow page the name and the LTV end in "…" before the badges go.
    auto *name = new Ui::ElidedLabel(m_row.name, this);
    name->setFont(Ui::Theme::systemFont(13, QFont::DemiBold));
    Ui::setLabelColor(name, Ui::Theme::primaryText());
    // The name may shrink to 40 pixels and the LTV to 20, which leaves the badges their room.
    name->setMinimumTextWidth(40);
    line1->addWidget(name, 0);
    if (m_row.ltv) {
        auto *ltv = new Ui::ElidedLabel(QStringLiteral("LTV ") + Ui::Style::rub(*m_row.ltv), this);
        ltv->setFont(Ui::Theme::systemFont(9, QFont::DemiBold));
        Ui::setLabelColor(ltv, Ui::Theme::brand());
        ltv->setMinimumTextWidth(20);
        line1->addWidget(ltv, 0);
    }
    // The stretch pushes the badges to the right edge. The payment badge is always there, the
    // processing one only when set.
    line1->addStretch(1);
    line1->addWidget(new BadgeLabel(m_row.payment, this));
    if (m_row.processing)
        line1->addWidget(new BadgeLabel(*m_row.processing, this));
    middle->addLayout(line1);

    auto *line2 = new QHBoxLayout();
    line2->setSpacing(6);
    const QFont caption = Ui::Theme::font(Ui::TextStyle::caption);
    if (m_row.phone)
        line2->addWidget(plainLabel(*m_row.phone, caption, Ui::Theme::secondaryText(), this));
    // The phone keeps its full width and the product gives way: with a minimum of 1 pixel it can
    // shrink almost to nothing.
    if (m_row.product) {
        auto *product = new Ui::ElidedLabel(QStringLiteral("· ") + *m_row.product, this); // "…" when narrow
        product->setFont(caption);
        Ui::setLabelColor(product, Ui::Theme::secondaryText());
        product->setMinimumTextWidth(1);
        line2->addWidget(product, 1);
    }
    line2->addStretch(1);
    // Added even when it has neither phone nor product, unlike the line of numbers below, which is
    // made only when there are any.
    middle->addLayout(line2);

    if (!m_row.numbers.isEmpty()) {
        auto *line3 = new QHBoxLayout();
        line3->setSpacing(4);
        // as_const keeps the loop from detaching the shared container.
        for (const Badge &b : std::as_const(m_row.numbers))
            line3->addWidget(new BadgeLabel(b, this));
        line3->addStretch(1);
        middle->addLayout(line3);
    }
    row->addLayout(middle, 1);

    auto *right = new QWidget(this);
    // The fixed width lines this column up from row to row, whatever the length of the texts.
    right->setFixedWidth(90);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(2);
    QLabel *sent = plainLabel(sentText(m_row.sentCount), Ui::Theme::systemFont(10), Ui::Theme::secondaryText(), right);
    QLabel *time = plainLabel(m_row.time, Ui::Theme::systemFont(9), Ui::Theme::tertiaryText(), right);
    sent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightColumn->addWidget(sent);
    rightColumn->addWidget(time);
    rightColumn->addStretch(1);
    row->addWidget(right, 0, Qt::AlignTop);
}

int CaseRowView::shapeOf(const CaseRow &row)
{
    // Bit 1 stands for the phone and product line, where either is enough, and bit 2 for the
    // numbers. A phone alone gives 1, numbers alone 2, a product with numbers 3, none of them 0.
    // LTV and the processing badge do not count, as they share the first line.
    return (row.phone || row.product ? 1 : 0) | (row.numbers.isEmpty() ? 0 : 2);
}

// Paints only the background; Qt draws the child widgets over it afterwards.
void CaseRowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Ui::Theme::surface());
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace Robot
