#pragma once

// The toolbar of the detail column: the header buttons left of the search
// field, the search field in the centre, the buttons right of it and the
// mode button (configure, or done while editing). Long-press or drag a
// button to rearrange; the buttons rock while in edit mode.

#include "window/NavNames.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace Ui {
class IconButton;
}

namespace Window {

class SearchField;
class HeaderToken;

class HeaderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    // The search field narrows down to this before buttons move to the overflow.
    static constexpr int kSearchMinWidth = 140;

    explicit HeaderBar(QWidget *parent = nullptr);
    ~HeaderBar() override;

    // Redraws from the token list (existing token widgets are reused, never
    // deleted while the bar lives, so a drag can end safely on any of them).
    void setTokens(const QStringList &layout, Section current, bool editMode);
    SearchField *searchField() const { return m_search; }
    Ui::IconButton *modeButton() const { return m_mode; }
    // "…": the buttons that did not fit beside the search field (hidden when all fit).
    Ui::IconButton *overflowButton() const { return m_overflow; }
    QList<qsizetype> overflowed() const { return m_overflowed; }
    // The visible token widget at a position of the list (nullptr for "search").
    QWidget *tokenWidget(qsizetype index) const;
    QSize sizeHint() const override { return {800, kHeight}; }

signals:
    void tokenClicked(qsizetype index);
    void tokenLongPressed(qsizetype index);
    void tokenDragStarted(qsizetype index);
    // Set `accepted` to take the drop.
    void tokenDropped(qsizetype index, bool *accepted);
    void configureClicked();
    void doneClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    void setRockPhase(double phase);

    SearchField *m_search;
    Ui::IconButton *m_mode;
    Ui::IconButton *m_overflow;
    QList<qsizetype> m_overflowed;
    QList<HeaderToken *> m_pool;
    QStringList m_layout;
    bool m_editMode = false;
    QVariantAnimation *m_rock;
};

} // namespace Window
