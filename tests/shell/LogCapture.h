/*
 * Installs a Qt message handler for its lifetime and puts the previous one back when destroyed.
 * The handler is a plain function without an object, so the lines sit in one static list that
 * every instance shares and each new one clears. Captured messages are not passed on to the
 * previous handler.
 */
#pragma once

// Collects every message written through Qt's message log while it lives.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    const QStringList &all() const { return lines(); }
    // The lines that start with `prefix`.
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    bool mentions(const QString &text) const
    {
        for (const QString &line : lines())
            if (line.contains(text))
                return true;
        return false;
    }

private:
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }

    QtMessageHandler m_previous = nullptr;
};

} // namespace TestSupport
