#pragma once

// The payments section's header pieces: the large title, the tab switch,
// the count pill, the source chip, the search field and the day divider.

#include "payments/FeedRules.h"
#include "ui/PlainLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

class QLineEdit;

namespace Payments {

// The large section title: 28 points, bold, rounded, in the brand colour.
QLabel *sectionHeader(const QString &title, QWidget *parent = nullptr);

// "Оплачено" | "Не оплачено" on a quiet rounded field; the chosen tab filled in the brand colour.
class TabSwitch : public QWidget {
    Q_OBJECT
public:
    explicit TabSwitch(QWidget *parent = nullptr);
    PaymentsTab tab() const { return m_tab; }
    void setTab(PaymentsTab tab);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRect tabRect(PaymentsTab tab) const;

signals:
    void tabClicked(PaymentsTab tab);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Reached with Tab: the arrows choose a tab, Space or Return the other one.
    void keyPressEvent(QKeyEvent *event) override;

private:
    PaymentsTab m_tab = PaymentsTab::paid;
    Ui::KeptLine m_titles[2]; // paid, unpaid
};

// A small count pill: bold callout text on a quiet capsule.
class CountPill : public Ui::PlainLabel {
    Q_OBJECT
public:
    explicit CountPill(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One source chip: "Зацепки 12", filled with its colour when chosen.
class SourceChipButton : public QAbstractButton {
    Q_OBJECT
public:
    SourceChipButton(const QString &key, QColor color, QWidget *parent = nullptr);
    QString key() const { return m_key; }
    void setChip(const QString &title, int count, bool chosen);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_key;
    QColor m_color;
    bool m_chosen = false;
};

// The search capsule: magnifier, the field, a clear button while not empty.
class FeedSearchField : public QWidget {
    Q_OBJECT
public:
    explicit FeedSearchField(QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QWidget *clearButton() const { return m_clear; }
    void setText(const QString &text);

signals:
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QWidget *m_clear;
};

// The day divider: the day's label on a quiet capsule, centred.
class DayDivider : public QWidget {
    Q_OBJECT
public:
    DayDivider(const QDateTime &day, const QDateTime &now, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    Ui::KeptLine m_line;
};

} // namespace Payments
