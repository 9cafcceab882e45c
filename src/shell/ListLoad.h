#pragma once

// One load of a store's list, after the store has set its busy flag and
// taken its LoadGuard: the last failure is cleared and announced, the list
// fetched, and then, only while the guard holds, the list kept (a failure
// keeps the list shown and is written as "Не удалось загрузить: …"), the
// busy flag lowered and the change announced.

#include "base/Launch.h"
#include "shell/LoadGuard.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <utility>

namespace Lumera {

template<typename Fetch, typename Keep, typename Changed>
QCoro::Task<void> loadList(const LoadGuard &guard, bool &loading, std::optional<QString> &errorText, Fetch fetch,
                           Keep keep, Changed changed)
{
    errorText.reset();
    changed();
    try {
        auto list = co_await fetch();
        if (!guard)
            co_return;
        keep(std::move(list));
        loading = false;
    } catch (const std::exception &e) {
        if (!guard)
            co_return;
        errorText = QStringLiteral("Не удалось загрузить: ") + failureText(e);
        loading = false;
    }
    changed();
}

} // namespace Lumera
