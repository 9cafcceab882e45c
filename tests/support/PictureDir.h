#pragma once

// The folder a test saves its pictures in, made when it is missing; fails the
// test (fatally) when it cannot be made.

#include <QDir>
#include <gtest/gtest.h>

namespace TestSupport {

inline void makePictureDir(QDir &dir, const QString &path)
{
    dir = QDir(path);
    ASSERT_TRUE(dir.mkpath(QStringLiteral("."))) << path.toStdString();
}

} // namespace TestSupport
