/*
 * Carries what a user typed, picked and scrolled from one widget tree to a rebuilt one.
 * captureKeptState() files values under a one-letter kind (t text, c checked, i index, v and h
 * scroll, r rows) plus the widget's path; restoreKeptState() walks the new tree and looks up the
 * same keys. Texts, checks and indexes are applied at once, while scroll positions and rows go to
 * a PendingRestore that retries on a timer until the data is there. A value is found again only if
 * its widget has the same path in both trees.
 */
#include "ui/KeptState.h"

#include "ui/SegmentedControl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <functional>

namespace Ui {

namespace {

// Calls `visit(widget, path)` for every widget below `root` (not the root).
void walk(const QWidget *root, const QString &prefix, const std::function<void(QWidget *, const QString &)> &visit)
{
    // Numbers siblings that share a name: two unnamed line edits under one parent become
    // /QLineEdit#0 and /QLineEdit#1. The number follows child order, so creating such siblings in
    // another order would swap their values.
    QHash<QString, int> seen;
    for (QObject *child : root->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child windows, such as dialogs, are skipped along with everything below them.
        if (!w || w->isWindow())
            continue;
        QString name = w->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(w->metaObject()->className());
        const int n = seen[name]++;
        const QString path = prefix + QLatin1Char('/') + name + QLatin1Char('#') + QString::number(n);
        visit(w, path);
        walk(w, path, visit);
    }
}

// Asked both when capturing and when restoring, so a field that is read-only at either time keeps
// the text its screen gave it.
bool editable(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

// One of several exclusive choices (a tab, a filter chip). Other checkable
// buttons may stand for the data (a favourite star): clicking those would
// write, so they are left to the screen.
bool choice(const QAbstractButton *button)
{
    if (!button->isCheckable())
        return false;
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

// Rows below a parent are left out, because a row number alone would not identify them in a tree.
QVariantList selectedRows(const QAbstractItemView *view)
{
    QVariantList rows;
    const QItemSelectionModel *selection = view->selectionModel();
    if (!selection)
        return rows;
    for (const QModelIndex &index : selection->selectedIndexes())
        if (index.column() == 0 && !index.parent().isValid())
            rows.append(index.row());
    return rows;
}

// Scroll positions and selections that wait for the rebuilt screen's data.
class PendingRestore : public QObject {
public:
    // One try runs in the constructor and up to 99 timer ticks follow, so whatever is still
    // waiting after about five seconds is dropped.
    static constexpr int kTryEveryMs = 50;
    static constexpr int kTries = 100;

    // As a child of root, this object and its timer go away with the screen if that is closed
    // first.
    PendingRestore(QWidget *root, QVariantHash pending) : QObject(root), m_root(root), m_pending(std::move(pending))
    {
        m_timer.setInterval(kTryEveryMs);
        connect(&m_timer, &QTimer::timeout, this, &PendingRestore::attempt);
        attempt();
        // If the first attempt settled everything, it has already called deleteLater() and no
        // timer is needed.
        if (!m_pending.isEmpty())
            m_timer.start();
    }

private:
    void attempt()
    {
        // The tree is walked afresh at each try, so widgets the screen creates late are found too.
        walk(m_root, QString(), [this](QWidget *w, const QString &path) {
            if (m_pending.isEmpty())
                return;
            if (auto *view = qobject_cast<QAbstractItemView *>(w))
                applySelection(view, QStringLiteral("r:") + path);
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                applyScroll(area->verticalScrollBar(), QStringLiteral("v:") + path);
                applyScroll(area->horizontalScrollBar(), QStringLiteral("h:") + path);
            }
        });
        if (m_pending.isEmpty() || ++m_tries >= kTries)
            deleteLater();
    }

    // The first value a widget showed: one the user has changed meanwhile is left alone.
    bool untouched(const QString &key, const QVariant &now)
    {
        // The first call for a key records the value and returns true. A list first seen at 0 and
        // found at 40 on a later try returns false, and the caller then gives up its entry,
        // leaving the list at 40.
        auto it = m_first.find(key);
        if (it == m_first.end())
            it = m_first.insert(key, now);
        return it.value() == now;
    }

    void applyScroll(QScrollBar *bar, const QString &key)
    {
        auto it = m_pending.find(key);
        if (it == m_pending.end())
            return;
        if (!untouched(key, bar->value())) {
            m_pending.erase(it);
            return;
        }
        const int wanted = it.value().toInt();
        // A maximum of 120 for a wanted 300 means the content is not complete yet. setValue()
        // would clamp to 120, so the entry stays for the next try.
        if (bar->maximum() < wanted)
            return;
        bar->setValue(wanted);
        m_first[key] = bar->value();
        m_pending.erase(it);
    }

    void applySelection(QAbstractItemView *view, const QString &key)
    {
        auto it = m_pending.find(key);
        if (it == m_pending.end())
            return;
        QItemSelectionModel *selection = view->selectionModel();
        if (!selection || !view->model())
            return;
        if (!untouched(key, selectedRows(view))) {
            m_pending.erase(it);
            return;
        }
        const QVariantList rows = it.value().toList();
        int last = -1;
        for (const QVariant &row : rows)
            last = std::max(last, row.toInt());
        // The highest wanted row decides: rows 2 and 7 need a model of at least 8 rows. Until then
        // nothing is selected, rather than a part of it.
        if (view->model()->rowCount() <= last)
            return;
        QItemSelection wanted;
        for (const QVariant &row : rows) {
            const QModelIndex index = view->model()->index(row.toInt(), 0);
            wanted.select(index, index);
        }
        // Only the selection: a current index would scroll the view to it.
        selection->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_first[key] = selectedRows(view);
        m_pending.erase(it);
    }

    QWidget *m_root;
    QVariantHash m_pending;
    QHash<QString, QVariant> m_first;
    QTimer m_timer;
    int m_tries = 0;
};

} // namespace

// Empty fields, unchecked choices, bars at 0 and empty selections are not stored, so on restore
// the new screen keeps its own defaults there.
QVariantHash captureKeptState(const QWidget *root)
{
    QVariantHash state;
    if (!root)
        return state;
    walk(root, QString(), [&state](QWidget *w, const QString &path) {
        if (auto *line = qobject_cast<QLineEdit *>(w); line && editable(line) && !line->text().isEmpty())
            state.insert(QStringLiteral("t:") + path, line->text());
        else if (auto *text = qobject_cast<QTextEdit *>(w); text && editable(text) && !text->document()->isEmpty())
            state.insert(QStringLiteral("t:") + path, text->toPlainText());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w); plain && editable(plain) && !plain->document()->isEmpty())
            state.insert(QStringLiteral("t:") + path, plain->toPlainText());
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && choice(button) && button->isChecked())
            state.insert(QStringLiteral("c:") + path, true);
        if (auto *segments = qobject_cast<SegmentedControl *>(w))
            state.insert(QStringLiteral("i:") + path, segments->currentIndex());
        // An editable combo is left out here; its inner line edit is a child widget, which the
        // walk reaches and stores as text.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable())
            state.insert(QStringLiteral("i:") + path, combo->currentIndex());
        if (auto *tabs = qobject_cast<QTabBar *>(w))
            state.insert(QStringLiteral("i:") + path, tabs->currentIndex());
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            if (const int v = area->verticalScrollBar()->value())
                state.insert(QStringLiteral("v:") + path, v);
            if (const int h = area->horizontalScrollBar()->value())
                state.insert(QStringLiteral("h:") + path, h);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            const QVariantList rows = selectedRows(view);
            if (!rows.isEmpty())
                state.insert(QStringLiteral("r:") + path, rows);
        }
    });
    return state;
}

void restoreKeptState(QWidget *root, const QVariantHash &state)
{
    if (!root || state.isEmpty())
        return;
    QVariantHash later;
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        if (it.key().startsWith(QLatin1String("v:")) || it.key().startsWith(QLatin1String("h:"))
            || it.key().startsWith(QLatin1String("r:")))
            later.insert(it.key(), it.value());
    // Fields, toggles and choices first, as a user would set them: the
    // screen's own handlers run, so its filters follow.
    walk(root, QString(), [&state](QWidget *w, const QString &path) {
        if (const auto t = state.constFind(QStringLiteral("t:") + path); t != state.cend()) {
            const QString text = t.value().toString();
            if (auto *line = qobject_cast<QLineEdit *>(w); line && editable(line) && line->text() != text) {
                line->setText(text);
                // setText() emits textChanged() but not textEdited(), so handlers that listen for
                // typing have to be told.
                emit line->textEdited(text);
            } else if (auto *edit = qobject_cast<QTextEdit *>(w); edit && editable(edit) && edit->toPlainText() != text) {
                edit->setPlainText(text);
            } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w);
                       plain && editable(plain) && plain->toPlainText() != text) {
                plain->setPlainText(text);
            }
        }
        if (const auto c = state.constFind(QStringLiteral("c:") + path); c != state.cend()) {
            auto *button = qobject_cast<QAbstractButton *>(w);
            // click() toggles the button and emits clicked() as a real press would; setChecked()
            // would not emit clicked().
            if (button && choice(button) && !button->isChecked() && button->isEnabled())
                button->click();
        }
        if (const auto i = state.constFind(QStringLiteral("i:") + path); i != state.cend()) {
            const int index = i.value().toInt();
            if (auto *segments = qobject_cast<SegmentedControl *>(w)) {
                segments->setCurrentIndex(index);
            } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && index < combo->count()
                                                                    && combo->currentIndex() != index) {
                combo->setCurrentIndex(index);
                // setCurrentIndex() leaves out activated(), which Qt reserves for a user's choice.
                // An index beyond a now shorter list is ignored above, so the combo keeps its own
                // entry.
                emit combo->activated(index);
            } else if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && index < tabs->count()) {
                tabs->setCurrentIndex(index);
            }
        }
    });
    // Comes after the walk, because the handlers run there can change the lists these positions
    // belong to. The object deletes itself when it is done.
    if (!later.isEmpty())
        new PendingRestore(root, std::move(later));
}

} // namespace Ui
