#pragma once

// One pending late draft of the follow-up robot: send it as it is, edit and
// send the edited text, or skip it.

#include "api/CrmActions.h"

#include <QFrame>

class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace ClientCard {

class ClientCardStore;
class GrowingTextEdit;

class DraftCard : public QFrame {
    Q_OBJECT
public:
    DraftCard(ClientCardStore &store, const Api::NyufaDraft &draft, QWidget *parent = nullptr);

    const QString &draftId() const { return m_draft.id; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    bool editing() const;

    ClientCardStore &m_store;
    Api::NyufaDraft m_draft;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPushButton *m_sendEdited = nullptr;
    bool m_shownEditing = false;
};

} // namespace ClientCard
