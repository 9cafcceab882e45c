#pragma once

// The card's column of facts: contacts, learning, deals, leads, payments,
// bonus, tasks, tags, two placeholders and the cabinet access panel.

#include <QHash>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace Ui {
class IconButton;
}

namespace ClientCard {

class ClientCardStore;
class CollapsibleCard;
class AccessPanel;

class FactsColumn : public QWidget {
    Q_OBJECT
public:
    FactsColumn(ClientCardStore &store, std::function<void(QString)> openDeal, QWidget *parent = nullptr);

    CollapsibleCard *card(const QString &title) const { return m_cards.value(title); }
    QLineEdit *tagField() const { return m_tagField; }
    AccessPanel *accessPanel() const { return m_access; }

private:
    CollapsibleCard *addCard(const QString &title, const QString &icon);
    void rebuild();
    void rebuildTags();

    ClientCardStore &m_store;
    std::function<void(QString)> m_openDeal;
    QHash<QString, CollapsibleCard *> m_cards;
    QWidget *m_tagsHost = nullptr;
    QLineEdit *m_tagField = nullptr;
    Ui::IconButton *m_tagAdd = nullptr;
    AccessPanel *m_access = nullptr;
};

} // namespace ClientCard
