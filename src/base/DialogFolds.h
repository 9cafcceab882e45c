#pragma once

// The search form of each dialog, "name snippet" folded (see foldForSearch),
// made once per dialog and its texts and shared by every list that searches
// dialogs (the inbox and the command palette hold the same string). Safe to
// use from worker threads.

#include <QHash>
#include <QMutex>
#include <QString>

namespace Lumera {

struct DialogFold {
    QString name;    // the texts it was made from
    QString snippet;
    QString folded;  // fold(name) + ' ' + fold(snippet)
    qsizetype nameLength = 0; // of fold(name) within `folded`

    QStringView foldedName() const { return QStringView(folded).left(nameLength); }
    QStringView foldedSnippet() const { return QStringView(folded).sliced(nameLength + 1); }
};

class DialogFolds {
public:
    // The fold of dialog `id` with these texts: the kept one while they stay,
    // else made now and kept.
    DialogFold fold(const QString &id, const QString &name, const QString &snippet);
    // Forgets every fold (sign-out).
    void clear();
    qsizetype size() const;

    // The table of the program.
    static DialogFolds &shared();

private:
    mutable QMutex m_mutex;
    QHash<QString, DialogFold> m_folds;
};

} // namespace Lumera
