// The local AI advice exchange: the task the service sends (system and user
// prompts), the prompt and arguments the tool gets, the tool's error text
// cut for the message, and the advice the service returns, as the block
// reads it.
#include "FuzzSupport.h"
#include "base/Graphemes.h"
#include "localai/DetailLogic.h"
#include "localai/VelorixLocal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::body(data, size);
    const QJsonObject object = Fuzz::objectOf(body).value_or(QJsonObject());
    const QString system = object.value(QStringLiteral("system")).toString();
    const QString user = object.value(QStringLiteral("user")).toString();
    const QString prompt = LocalAI::Velorix::composePrompt(system, user);
    FUZZ_CHECK(prompt.contains(user) && prompt.contains(system));
    const QStringList args = LocalAI::Velorix::arguments(prompt, QStringLiteral("model"));
    FUZZ_CHECK(args.size() == 6 && args.contains(prompt));

    // The tool's error stream, as the failure message shows it.
    const QString text = QString::fromUtf8(body);
    const QString cut = Lumera::firstGraphemes(text, 400);
    FUZZ_CHECK(text.startsWith(cut));
    LocalAI::RunError::failed(1, text);

    // The advice the service returns, directly or under "advice".
    LocalAI::readAdvice(object);
    LocalAI::readAdvice(object.value(QStringLiteral("advice")).toObject());
    return 0;
}
