#include "base/DialogFolds.h"

#include "base/TextFold.h"

namespace Lumera {

DialogFold DialogFolds::fold(const QString &id, const QString &name, const QString &snippet)
{
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_folds.constFind(id);
        if (it != m_folds.cend() && it->name == name && it->snippet == snippet)
            return it.value();
    }
    // Folding is per character, so the halves fold alone and join as the
    // whole text would fold.
    const QString foldedName = foldForSearch(name);
    DialogFold made{name, snippet, foldedName + QLatin1Char(' ') + foldForSearch(snippet), foldedName.size()};
    const QMutexLocker lock(&m_mutex);
    const auto it = m_folds.constFind(id);
    if (it != m_folds.cend() && it->name == name && it->snippet == snippet)
        return it.value(); // made meanwhile by another thread: that one is shared
    m_folds.insert(id, made);
    return made;
}

void DialogFolds::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_folds.clear();
}

qsizetype DialogFolds::size() const
{
    const QMutexLocker lock(&m_mutex);
    return m_folds.size();
}

DialogFolds &DialogFolds::shared()
{
    static DialogFolds folds;
    return folds;
}

} // namespace Lumera
