#pragma once

// Small widget helpers the sections share: a plain-text label, a spinner
// that runs from the start, the refresh button of a screen's header, and the
// hairline between two panes, a spinner page and the line of a part whose load
// failed.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <functional>

class QScrollArea;

namespace Ui {

class IconButton;
class Spinner;

// A plain-text label (text from outside never becomes markup) in a font and colour.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

// A plain-text label that wraps, yet asks for the width its text takes on
// one line: centred between stretches (a failure text in the middle of an
// empty page) it stands on one line where there is room and wraps only where
// there is not, never into a narrow column of short lines.
class LineFirstLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineFirstLabel(const QString &text = QString(), QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

// A spinner that is running from the start.
Spinner *runningSpinner(int diameter, QWidget *parent);

// The round arrow that reloads a screen ("Обновить" as its tip and name).
IconButton *refreshButton(QWidget *parent);

// A vertical hairline in the separator colour between two panes.
QWidget *paneRule(QWidget *parent);

// A horizontal hairline (1 px) in the separator colour.
QWidget *hairline(QWidget *parent = nullptr);

// A scroll area without a frame, with the slim scroll bars, whose content
// follows its width; with `seeThrough` its viewport fills nothing, so what lies
// behind it shows.
QScrollArea *plainScrollArea(QWidget *parent, bool seeThrough = true);
// Fills `page` with one plain scroll area (no margins around it) and returns it.
QScrollArea *pageScrollArea(QWidget *page, bool seeThrough = true);

// A page that only shows a running spinner (20 pt) in its middle.
QWidget *spinnerPage(QWidget *parent);
// The line of a part whose load failed: "Не загрузилось" and a "Повторить"
// button that runs `retry` (object name "loadFailed"). Never the empty
// state of a successful empty answer.
QWidget *failedText(std::function<void()> retry, QWidget *parent = nullptr);

} // namespace Ui
