/*
 * Each keychain call builds one QtKeychain job, hands it to `runJob` and blocks until the job
 * reports or the time is up. A result variable starts at its failure value and only a job that
 * ended in time changes it, so a timeout reads as failure. The memory store answers at once from
 * its hash.
 */
#include "platform/SecretStore.h"

#include <QEventLoop>
#include <QStringDecoder>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace Platform {

namespace {

// Starts the job and waits for its end in a local loop. The outcome is
// captured inside `onFinished` (the job deletes itself afterwards). Gives false
// when the job did not end in time; it then finishes on its own later.
template<typename Job, typename OnFinished>
bool runJob(Job *job, int timeoutMs, OnFinished onFinished)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    // The loop is the connection's context, so the connection goes with it: after a timeout a late
    // job can't reach the locals captured here by reference.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        onFinished(job);
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside `start()`; its `quit()` would come before `exec()` and be lost,
    // leaving the loop to run until the timer. Timers and other events still run during the wait.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

std::optional<QString> KeychainSecretStore::read(const QString &account)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(account);
    std::optional<QString> result;
    runJob(job, m_timeoutMs, [&](QKeychain::ReadPasswordJob *j) {
        if (j->error() != QKeychain::NoError)
            return;
        // Stateless decoding counts a sequence cut off at the end as an error too; such text is
        // reported as absent, not with replacement characters.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decode(j->binaryData());
        if (!decode.hasError())
            result = std::move(text);
    });
    return result;
}

int KeychainSecretStore::writeStatus(const QString &account, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(account);
    job->setBinaryData(secret.toUtf8());
    int status = -1;
    runJob(job, m_timeoutMs, [&](QKeychain::WritePasswordJob *j) { status = int(j->error()); });
    return status;
}

bool KeychainSecretStore::remove(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(account);
    bool ok = false;
    runJob(job, m_timeoutMs, [&](QKeychain::DeletePasswordJob *j) {
        ok = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
    });
    return ok;
}

std::optional<QString> MemorySecretStore::read(const QString &account)
{
    const auto it = items.constFind(account);
    if (it == items.constEnd())
        return std::nullopt;
    return *it;
}

int MemorySecretStore::writeStatus(const QString &account, const QString &secret)
{
    // Failing attempts count too, and they leave `items` as it was.
    ++writes;
    if (failWrites)
        return failStatus != 0 ? failStatus : -1;
    items.insert(account, secret);
    return 0;
}

bool MemorySecretStore::remove(const QString &account)
{
    items.remove(account);
    return true;
}

} // namespace Platform
