/*
 * Builds a read-only widget tree from one parsed review, top to bottom, in a single pass of the
 * constructor. The view keeps no copy of the review and has no update method, so another review
 * needs another view. Absent or empty parts add no widget, which keeps the column free of gaps.
 * The static helpers serve the constructor: one filters the profile down to rows with text, the
 * other lays out the coloured lists. The one interactive piece is the fold of the detailed text,
 * handled by a local lambda.
 */
#include "insights/AIReviewResultView.h"

#include "base/TextFold.h"
#include "insights/ReviewWidgets.h"
#include "ui/IconRegistry.h"
#include "ui/Buttons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Insights {

namespace {

// The bullet mark. Its fixed 4 by 4 size keeps a layout from stretching it, so the ellipse drawn
// over the full rect stays a circle.
class Dot : public QWidget {
public:
    Dot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(4, 4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// Gives the bullet blocks, the labs and the quotes one title style; only the colour differs
// between them.
QLabel *heading(const QString &text, const QColor &color, QWidget *parent)
{
    return plainLabel(text, Ui::TextStyle::caption2, color, parent, false, QFont::DemiBold);
}

} // namespace

// Keeps the order that labelled() returns. The trimmed copy only decides whether a row survives: a
// value of two spaces is dropped, while " 12 " goes out with its spaces intact.
QList<QPair<QString, QString>> AIReviewResultView::profileRows(const AIReviewResult::Profile &p)
{
    const auto rows = p.labelled(QStringLiteral("Этап программы"));
    QList<QPair<QString, QString>> out;
    for (const auto &[label, value] : rows) {
        // A missing value becomes an empty string, so the test below drops absent and blank values
        // alike.
        const QString v = value.value_or(QString());
        if (!Lumera::trimSpacesAndTabs(v).isEmpty())
            out.append({label, v});
    }
    return out;
}

// The block belongs to the given parent, but the caller still has to add it to a layout. An empty
// list would yield a bare title, which is why the constructor checks each list before calling.
QWidget *AIReviewResultView::bulletBlock(const QString &title, const QStringList &items, const QColor &color,
                                         QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(heading(title, color, block));
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *dotBox = new QVBoxLayout;
        // The 6 pixels on top lower the 4 pixel dot towards the first text line, and the stretch
        // below holds it there when an item takes several lines.
        dotBox->setContentsMargins(0, 6, 0, 0);
        dotBox->addWidget(new Dot(color, block));
        dotBox->addStretch(1);
        row->addLayout(dotBox);
        row->addWidget(plainLabel(item, Ui::TextStyle::callout, Ui::Theme::primaryText(), block, true), 1);
        col->addLayout(row);
    }
    return block;
}

// The review is read only while the constructor runs; the labels take the texts, so the caller may
// drop the review afterwards.
AIReviewResultView::AIReviewResultView(const AIReviewResult &r, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aiReviewResult"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    const QColor secondary = Ui::Theme::secondaryText();
    const QColor tertiary = Ui::Theme::tertiaryText();

    if (!r.summary.isEmpty())
        col->addWidget(plainLabel(r.summary, Ui::TextStyle::callout, Ui::Theme::primaryText(), this, true));

    // Two checks are needed: a profile can be present with nothing but blank values, and then no
    // empty box may be added.
    if (r.profile) {
        const auto rows = profileRows(*r.profile);
        if (!rows.isEmpty()) {
            auto *box = new QWidget(this);
            auto *grid = new QVBoxLayout(box);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(4);
            for (const auto &[label, value] : rows) {
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                auto *l = plainLabel(label, Ui::TextStyle::caption, secondary, box);
                // Each row is a layout of its own, so nothing aligns the columns by itself. The
                // fixed width makes the values start at the same x.
                l->setFixedWidth(120);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                row->addWidget(l, 0, Qt::AlignTop);
                row->addWidget(plainLabel(value, Ui::TextStyle::callout, Ui::Theme::primaryText(), box, true), 1);
                grid->addLayout(row);
            }
            col->addWidget(box);
        }
    }

    if (!r.redFlags.isEmpty())
        col->addWidget(bulletBlock(QStringLiteral("НА ЧТО СМОТРЕТЬ"), r.redFlags, Ui::Theme::orange(), this));

    if (!r.labs.isEmpty()) {
        auto *box = new QWidget(this);
        auto *labs = new QVBoxLayout(box);
        labs->setContentsMargins(0, 0, 0, 0);
        labs->setSpacing(4);
        labs->addWidget(heading(QStringLiteral("АНАЛИЗЫ"), secondary, box));
        for (const auto &lab : r.labs) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(plainLabel(lab.name, Ui::TextStyle::callout, Ui::Theme::primaryText(), box, false, QFont::Medium),
                           0, Qt::AlignTop);
            // The space is added together with the unit: "5.4" with "mmol" reads "5.4 mmol", and
            // without a unit the value stands alone.
            auto *value = plainLabel(lab.value + (lab.unit ? QLatin1Char(' ') + *lab.unit : QString()),
                                     Ui::TextStyle::callout, Ui::Theme::primaryText(), box);
            value->setFont(Ui::Theme::monospacedDigits(value->font()));
            row->addWidget(value, 0, Qt::AlignTop);
            // Reference, date and note are each skipped when absent or empty; the stretch at the
            // row's end then keeps the remaining labels packed to the left.
            if (lab.reference && !lab.reference->isEmpty())
                row->addWidget(plainLabel(QStringLiteral("референс ") + *lab.reference, Ui::TextStyle::caption, secondary, box),
                               0, Qt::AlignTop);
            if (lab.date && !lab.date->isEmpty())
                row->addWidget(plainLabel(*lab.date, Ui::TextStyle::caption, tertiary, box), 0, Qt::AlignTop);
            if (lab.note && !lab.note->isEmpty())
                row->addWidget(plainLabel(*lab.note, Ui::TextStyle::caption, secondary, box), 0, Qt::AlignTop);
            row->addStretch(1);
            labs->addLayout(row);
        }
        col->addWidget(box);
    }

    if (!r.openQuestions.isEmpty())
        col->addWidget(bulletBlock(QStringLiteral("ЧТО УТОЧНИТЬ"), r.openQuestions, reviewAccent(), this));
    if (!r.nextSteps.isEmpty())
        col->addWidget(bulletBlock(QStringLiteral("ДАЛЬШЕ"), r.nextSteps, Ui::Theme::green(), this));

    if (!r.facts.isEmpty()) {
        auto *box = new QWidget(this);
        auto *facts = new QVBoxLayout(box);
        facts->setContentsMargins(0, 0, 0, 0);
        facts->setSpacing(5);
        facts->addWidget(heading(QStringLiteral("ЦИТАТЫ"), secondary, box));
        // Caps the quotes at the first kMaxExportedFacts; mid() returns a shorter list whole, so
        // no length check is needed.
        for (const auto &fact : r.facts.mid(0, kMaxExportedFacts)) {
            auto *one = new QVBoxLayout;
            one->setSpacing(1);
            one->setContentsMargins(0, 0, 0, 2);
            one->addWidget(plainLabel(fact.claim, Ui::TextStyle::callout, Ui::Theme::primaryText(), box));
            // The source is part of the quote line, so a fact without a quote shows its claim
            // alone.
            if (!fact.quote.isEmpty())
                one->addWidget(plainLabel(QStringLiteral("«") + fact.quote + QStringLiteral("» — ") + fact.source,
                                          Ui::TextStyle::caption, secondary, box, true));
            facts->addLayout(one);
        }
        col->addWidget(box);
    }

    // Trimming is for the blank test only; the label gets the text as stored.
    if (r.detailed && !r.detailed->trimmed().isEmpty()) {
        auto *box = new QWidget(this);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *toggle = new Ui::IconButton(QStringLiteral("chevron.right"), box);
        toggle->setObjectName(QStringLiteral("detailedToggle"));
        toggle->setText(QStringLiteral("Подробный разбор"));
        toggle->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        toggle->setIconSize(10);
        toggle->setCheckable(true);
        auto *text = plainLabel(*r.detailed, Ui::TextStyle::callout, Ui::Theme::primaryText(), box, true);
        // Hidden text, unchecked toggle and right-pointing chevron have to agree at the start,
        // because toggled fires only on a change.
        text->setVisible(false);
        // The text label is the connection's context, so the lambda cannot run once that label is
        // gone. Both captured widgets are children of the same box.
        connect(toggle, &QAbstractButton::toggled, text, [toggle, text](bool on) {
            toggle->setSymbol(on ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
            text->setVisible(on);
        });
        v->addWidget(toggle, 0, Qt::AlignLeft);
        v->addWidget(text);
        col->addWidget(box);
    }

    if (r.confidence && !r.confidence->isEmpty())
        col->addWidget(plainLabel(QStringLiteral("Уверенность: ") + *r.confidence, Ui::TextStyle::caption2, tertiary, this));
}

} // namespace Insights
