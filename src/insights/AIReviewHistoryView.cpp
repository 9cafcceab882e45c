/*
 * Shows a fold-out list of saved reviews that takes its content and its folded state from the card
 * model. Clicks on the toggle or a row only call the model; nothing here redraws afterwards, so
 * sync() has to be called again once the model has changed. sync() refreshes the toggle on each
 * call but rebuilds the rows only when the listed ids differ from those on show.
 */
#include "insights/AIReviewHistoryView.h"

#include "base/Graphemes.h"
#include "insights/AIReviewCardModel.h"
#include "insights/DeepSeek.h"
#include "insights/ReviewWidgets.h"
#include "ui/Buttons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Insights {

namespace {

// One saved review as a borderless button: time, model, start of the summary.
class HistoryRow : public QAbstractButton {
public:
    HistoryRow(const AIReviewHistoryEntry &entry, QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("historyRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 1, 0, 1);
        row->setSpacing(6);
        auto *when = plainLabel(reviewDateTime(entry.savedAt), Ui::TextStyle::caption, Ui::Theme::primaryText(), this);
        when->setWordWrap(false);
        auto *model = plainLabel(entry.model, Ui::TextStyle::caption2, Ui::Theme::secondaryText(), this);
        model->setWordWrap(false);
        row->addWidget(when);
        row->addWidget(model);
        const QString start = Lumera::firstGraphemes(entry.result.summary, AIReviewHistoryView::kSummaryChars);
        if (!start.isEmpty()) {
            // Created without text: what fits depends on the width, so resizeEvent() fills it in.
            auto *summary = plainLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
            summary->setWordWrap(false);
            summary->setMinimumWidth(40);
            // Ignored keeps the text's own length out of the layout, so a long summary cannot
            // widen the row; it gets the space left over by the time and the model.
            summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_summary = summary;
            m_text = QString(start).replace(QLatin1Char('\n'), QLatin1Char(' '));
            row->addWidget(summary, 1);
        } else {
            row->addStretch(1);
        }
        // Mouse events pass through the labels to the button beneath, so a press on the text
        // counts as a click on the row.
        for (auto *child : findChildren<QLabel *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // QAbstractButton leaves paintEvent() pure virtual; the body is empty because the child labels
    // do the drawing.
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        // Shortened from the full m_text, not from the text on show, so a wider row brings the cut
        // words back.
        if (m_summary)
            m_summary->setText(m_summary->fontMetrics().elidedText(m_text, Qt::ElideRight, m_summary->width()));
    }

private:
    // Stays null when the review has no summary; resizeEvent() tests for that.
    QLabel *m_summary = nullptr;
    QString m_text;
};

} // namespace

AIReviewHistoryView::AIReviewHistoryView(AIReviewCardModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    m_toggle = new Ui::IconButton(QStringLiteral("chevron.right"), this);
    m_toggle->setObjectName(QStringLiteral("historyToggle"));
    m_toggle->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    m_toggle->setIconSize(11);
    m_toggle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_model.toggleHistory(); });
    col->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_list = new QWidget(this);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    col->addWidget(m_list);
    sync();
}

void AIReviewHistoryView::sync()
{
    const auto &history = m_model.history();
    m_toggle->setText(QStringLiteral("История разборов · ") + QString::number(history.size()));
    m_toggle->setSymbol(m_model.showHistory() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_toggle->updateGeometry();
    m_list->setVisible(m_model.showHistory());

    // The ids of the listed entries stand for the content of the rows. The toggle is updated
    // before this comparison because folding changes it while the ids stay the same.
    QStringList ids;
    for (const auto &entry : history.mid(0, kListed))
        ids << entry.id.toString();
    if (ids == m_shownIds)
        return;
    m_shownIds = ids;
    clearReviewLayout(m_rows);
    for (int i = 0; i < ids.size(); ++i) {
        auto *row = new HistoryRow(history.at(i), m_list);
        // The row remembers a position in the history, not an id. A new review in front shifts the
        // positions, but it also changes the ids, so the rows are rebuilt with fresh positions.
        connect(row, &QAbstractButton::clicked, this, [this, i] { m_model.showHistoryEntry(i); });
        m_rows->addWidget(row);
    }
}

} // namespace Insights
