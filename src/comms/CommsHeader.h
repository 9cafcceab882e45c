#pragma once

// The header both screens share: (back,) title and caption, the period chips
// and the refresh button; and the page behind them with its brand wash.

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Ui {
class SegmentedControl;
}

namespace Comms {

class CommsHeader : public QWidget {
    Q_OBJECT
public:
    // With `onBack`, a "Назад" chevron leads the header.
    CommsHeader(int titleSize, int topInset, std::function<void()> onBack, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);
    void setPeriod(const QString &periodKey);
    void setLoading(bool loading);

    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    Ui::SegmentedControl *chips() const { return m_chips; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *backButton() const { return m_back; }

signals:
    void periodPicked(const QString &periodKey);
    void refreshClicked();

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    Ui::SegmentedControl *m_chips;
    QPushButton *m_refresh;
    QPushButton *m_back = nullptr;
};

// A screen: the header, a divider and a scrolling column, over the brand wash.
class CommsPage : public QWidget {
    Q_OBJECT
public:
    CommsPage(CommsHeader *header, QWidget *parent = nullptr);
    CommsHeader *header() const { return m_header; }
    QScrollArea *scroll() const { return m_scroll; }
    // Replaces the column's content.
    void setContent(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommsHeader *m_header;
    QScrollArea *m_scroll;
};

} // namespace Comms
