#pragma once

// The sheet that writes a task or a note for a lead, shown on the window's
// sheet host and bound to the lead action model. Return in the field and the
// save button start the same save; the model refuses a second one while busy.
// "Отмена" and a save that went through close it through `close`; `closed`
// follows once the window has taken it away, whatever closed it.

#include "payments/LeadActionModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class UnconfirmedLine;
}

namespace Payments {

class LeadActionSheet : public QWidget {
    Q_OBJECT
public:
    LeadActionSheet(LeadActionModel &model, Models::AdminUnpaidItem item, LeadActionKind kind,
                    std::function<void()> close, QWidget *parent = nullptr);

    LeadActionKind kind() const { return m_kind; }
    QLineEdit *input() const { return m_input; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }
    Ui::UnconfirmedLine *unconfirmedLine() const { return m_unconfirmed; }

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    void save();

    LeadActionModel &m_model;
    Models::AdminUnpaidItem m_item;
    LeadActionKind m_kind;
    std::function<void()> m_close;
    bool m_closed = false;
    QLineEdit *m_input = nullptr;
    QLabel *m_error = nullptr;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Payments
