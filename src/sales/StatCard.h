#pragma once

// The revenue stat card of the money blocks: title, amount, an optional count
// and extra line, an optional comparison with the 90-day average and an
// optional net row.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace Ui {
class CardSurface;
class ShrinkLabel;
} // namespace Ui

namespace Sales {

using Ui::ShrinkLabel;

struct StatCardParams {
    QString title;
    double amount = 0;
    std::optional<qint64> count;
    QColor accent;
    bool forecast = false;
    std::optional<QString> extra;
    bool showNet = false;
    std::optional<double> deltaVs90;
    std::optional<QString> avg90Hint;
    QString countLabel;
    // The figures have not arrived yet: the card says so instead of a sum.
    bool loading = false;
    // Their load ended without them: the card says so, with "Повторить",
    // which runs `retry`.
    bool failed = false;
    std::function<void()> retry;
};

class StatCard : public QWidget {
    Q_OBJECT
public:
    explicit StatCard(QWidget *parent = nullptr);
    void setParams(const StatCardParams &params);
    const StatCardParams &params() const { return m_params; }

    // For tests and tooltips: what is shown.
    QString amountText() const;
    // The line that says the figures did not load, with "Повторить"; shown
    // instead of the amount.
    QWidget *failedLine() const { return m_failedLine; }
    bool failedShown() const { return m_params.failed; }
    // The amount's text while the figures are loading.
    static QString loadingText();
    QString countText() const;     // empty without a count
    QString extraText() const;     // empty without an extra line
    bool comparisonShown() const;
    QString comparisonText() const;
    QString comparisonSymbol() const;
    QColor comparisonColor() const;
    QString comparisonHint() const;
    bool netShown() const;
    QString netText() const;
    QString netCaption() const;
    QString titleSymbol() const;
    QColor amountColor() const;

private:
    StatCardParams m_params;
    QLabel *m_title;
    QLabel *m_titleSymbol;
    ShrinkLabel *m_amount;
    QWidget *m_countRule;
    QWidget *m_countBox;
    QLabel *m_count;
    QLabel *m_countWord;
    QWidget *m_extraRule;
    ShrinkLabel *m_extra;
    QWidget *m_comparison;
    QLabel *m_arrow;
    QLabel *m_delta;
    QWidget *m_net;
    ShrinkLabel *m_netAmount;
    QLabel *m_netCaption;
    QWidget *m_failedLine;
};

// The sales section's card: title, a ready value text, a subtitle.
class SectionStatCard : public QWidget {
    Q_OBJECT
public:
    SectionStatCard(const QString &title, const QString &value, const QString &subtitle, const QColor &valueColor,
                    QWidget *parent = nullptr);
    void set(const QString &title, const QString &value, const QString &subtitle);
    QString title() const;
    QString value() const;
    QString subtitle() const;

private:
    QLabel *m_title;
    QLabel *m_value;
    QLabel *m_subtitle;
};


// The small grey note beside a block's heading; cut with "…" when narrow.
QLabel *elidedNote(const QString &text, QWidget *parent);

// The top of a money block: the block's column (20 left and right, 14 on
// top) and in it the heading row, the capitals heading and its note; a
// control added to the row goes after the note, at the trailing end.
struct BlockTop {
    QVBoxLayout *column;
    QHBoxLayout *header;
};
BlockTop blockTop(QWidget *block, const QString &heading, const QString &note);

} // namespace Sales
