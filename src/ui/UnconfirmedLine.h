#pragma once

// The line of a write whose answer never came while it is being checked
// ("Не удалось подтвердить отправку — проверяем…"): one look wherever it
// stands, the same as a failure's place would hold. A symbol of turning
// arrows and the text in the caption font in the secondary colour, on one
// line (ending in "…" where narrow, the whole text in its tooltip), never
// taller than that line, so it pushes nothing under it further down than a
// one-line note does.

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace Ui {

class ElidedLabel;

class UnconfirmedLine : public QWidget {
    Q_OBJECT
public:
    explicit UnconfirmedLine(QWidget *parent = nullptr);

    // Shows itself while `note` is the unconfirmed text, hides otherwise;
    // returns whether it shows. The place's own failure label takes every
    // other note.
    bool follow(const std::optional<QString> &note);
    static bool isUnconfirmed(const std::optional<QString> &note);
    QString text() const;

private:
    ElidedLabel *m_text;
};

// Shows `note` in the place of a write's outcome: the unconfirmed text on
// `line`, any other note in `failure` (its text set), nothing when absent.
void showWriteNote(const std::optional<QString> &note, QLabel *failure, UnconfirmedLine *line,
                   QWidget *failureBox = nullptr);

} // namespace Ui
