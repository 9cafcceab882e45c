#pragma once

// The sheet that writes a task or a note for a lead: a window-modal dialog
// over the section, bound to the lead action model. Return and the save
// button start the same save; the model refuses a second one while busy.

#include "payments/LeadActionModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Payments {

class LeadActionSheet : public QDialog {
    Q_OBJECT
public:
    LeadActionSheet(LeadActionModel &model, Models::AdminUnpaidItem item, LeadActionKind kind, QWidget *parent);

    LeadActionKind kind() const { return m_kind; }
    QLineEdit *input() const { return m_input; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }

protected:
    void reject() override; // Escape: as "Отмена"

private:
    void sync();
    void save();

    LeadActionModel &m_model;
    Models::AdminUnpaidItem m_item;
    LeadActionKind m_kind;
    QLineEdit *m_input = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Payments
