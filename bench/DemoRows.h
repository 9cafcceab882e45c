#pragma once

// Answers shaped as the demo school serves them (its generator's rows: tags,
// avatars, messenger names, account chips), for benchmarks that need more
// rows than one generated school holds.

#include <QByteArray>

namespace BenchData {

// The inbox list answer with `dialogs` rows as the demo's list serves them
// (newest first). Rows past the generated school's repeat its rows under
// new ids and client ids, a day older each round. Deterministic.
QByteArray demoInboxAnswer(int dialogs);

} // namespace BenchData
