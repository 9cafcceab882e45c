#pragma once

// The channel chips above the dialog list: "Все", then the chip keys in their
// fixed order, each with its count; pressing one filters the list.

#include <QHash>
#include <QScrollArea>
#include <QStringList>

class QHBoxLayout;

namespace Inbox {

class ChipBar : public QScrollArea {
    Q_OBJECT
public:
    explicit ChipBar(QWidget *parent = nullptr);

    // keys: the chips after "Все"; counts by key ("all" for every dialog).
    void setChips(const QStringList &keys, const QHash<QString, int> &counts, const QString &selected);
    // The titles shown, "Все" first.
    QStringList titles() const;
    QString selected() const { return m_selected; }

signals:
    void chipPressed(const QString &key);

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<QWidget *> m_chips; // "Все" first, then one per key
    QStringList m_keys;
    QStringList m_titles;
    QString m_selected;
};

} // namespace Inbox
