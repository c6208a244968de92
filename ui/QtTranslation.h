#pragma once

#include <QString>

// Qt's own texts (standard buttons, the line edits' context menu, the date picker) in the
// interface language: "qtbase_<language>" from Qt's translations folder, swapped at each call.
// English, or a language Qt has no file for, leaves Qt's own English. Needs the application
// object.
void UseQtTranslation(const QString &language);
