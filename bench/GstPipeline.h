#pragma once

#include <QByteArray>

// Runs a gst-launch style pipeline to its end (at most `limitSeconds`); the
// seconds it played, or -1 when it could not be made, failed or ran out of time.
double runPipelineToEnd(const QByteArray &description, int limitSeconds);
