#pragma once

// The client card's collapsible card: a header with title, symbol and
// chevron that folds the card; while folded, the summary line (if any)
// stands in for the content. The fold state lives in the store, keyed by
// the card's title.

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace Ui {
class IconButton;
}

namespace ClientCard {

class ClientCardStore;

class CollapsibleCard : public QFrame {
    Q_OBJECT
public:
    CollapsibleCard(ClientCardStore &store, const QString &title, const QString &icon, QWidget *parent = nullptr);

    // The content's own stack; its elements stand 8 apart.
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    void setSummary(std::optional<QString> summary);
    bool isFolded() const;
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    ClientCardStore &m_store;
    QString m_title;
    Ui::IconButton *m_chevron = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
};

} // namespace ClientCard
