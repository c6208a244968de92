#pragma once

#include <QString>

// The data folder: the documents folder joined with "tidora", created (with its parents) on every
// call. Empty when it cannot be resolved or created.
QString GetDataFolder();

// GetDataFolder() + "/" + the file name; a path at the root when the folder is unknown.
QString GetSettingsFilePath();
QString GetTasksFilePath();
QString GetWizardFilePath();
QString GetManualFilePath();

// The built-in manual of a language code of the catalogue: ":/RCMANUAL_IT" for "it", else
// ":/RCMANUAL_EN".
QString BuiltInManualPath(const QString &languageCode);

// Writes the built-in manual in the language of the catalogue applied last (BuiltInManualPath of
// Cat().LanguageCode) to GetManualFilePath(), replacing a file there that differs from it (an
// older manual, the other language's, a damaged copy); an identical file is not written again.
// Throws std::runtime_error when the file cannot be written.
void ExtractManual();
