#pragma once

// The "Пульс" section: the landing funnel of a short period as coloured bars
// with counts and shares, under three metric cards.

#include <QWidget>

class QLabel;
class QVBoxLayout;
class Session;

namespace Ui {
class SegmentedControl;
class ShownUpdates;
class Spinner;
}

namespace Funnel {

class PulseView : public QWidget {
    Q_OBJECT
public:
    explicit PulseView(Session &session, QWidget *parent = nullptr);

    Ui::SegmentedControl *picker() const { return m_picker; }
    // "funnel", "spinner" or "empty".
    QString state() const;
    // The metric cards' values and the bars as "label | value | share".
    QStringList metricTexts() const;
    QStringList rowTexts() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    // The spinner, the empty text or the cards: which one shows.
    void syncState();

    Session &m_session;
    // Hidden, the page notes what changed and catches up once when shown: the
    // funnel or its period, made anew; or only the loading flag, which
    // decides the spinner while no funnel is there.
    Ui::ShownUpdates *m_stateUpdates;
    Ui::ShownUpdates *m_renderUpdates;
    Ui::SegmentedControl *m_picker;
    Ui::Spinner *m_spinner;
    QLabel *m_empty;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    QStringList m_metricTexts;
    QStringList m_rowTexts;
};

} // namespace Funnel
