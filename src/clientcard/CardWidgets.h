#pragma once

// Small pieces every part of the client card uses: its two colours, plain
// text labels, the stub text of empty lists, and a text field that grows
// from one line to a few and submits on Return.

#include "ui/ElidedLabel.h"
#include "ui/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <functional>

namespace ClientCard {

enum class Tone; // clientcard/FactsLogic.h

QColor accentColor(); // sRGB 130, 90, 170
QColor brandColor();  // sRGB 61, 37, 137
// The colour of a fact's tone.
QColor toneColor(Tone tone);

// A label that never reads its text as rich text.
QLabel *textLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent = nullptr,
                  QFont::Weight weight = QFont::Normal);
// The one style of empty lists and placeholders: caption, tertiary.
QLabel *stubText(const QString &text, QWidget *parent = nullptr);
// A horizontal hairline.
QWidget *divider(QWidget *parent = nullptr);
// Removes and deletes every item of a layout.
void clearLayout(class QLayout *layout);

// One line of plain text, cut with "…" when it does not fit.
Ui::ElidedLabel *elidedLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent = nullptr,
                             QFont::Weight weight = QFont::Normal);

// Return submits (Shift+Return breaks the line); the height follows the
// text between minLines and maxLines.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(const QString &placeholder, int minLines, int maxLines, QWidget *parent = nullptr);
    // Replaces the text only when it differs (keeps the cursor otherwise).
    void setTextIfDifferent(const QString &text);

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A new look or font changes the room the lines need.
    void changeEvent(QEvent *event) override;

private:
    void fitHeight();
    int m_minLines;
    int m_maxLines;
};

} // namespace ClientCard
