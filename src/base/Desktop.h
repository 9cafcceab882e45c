#pragma once

// The Linux desktop around the app: Qt's own texts in Russian, and where
// file pickers start.

#include <QString>

class QCoreApplication;
class QTranslator;

namespace Lumera {

// Loads Qt's Russian texts (the file dialog, message boxes, the text
// fields' context menu) from Qt's translations folder and installs them.
// Returns the installed translator (owned by `app`), or nullptr when none
// was found; without them Qt's texts stay English.
QTranslator *installQtTranslations(QCoreApplication &app);

// Where a file picker opens: the user's pictures folder when it exists,
// else the home folder (never the working folder).
QString pickerStartFolder();

} // namespace Lumera
