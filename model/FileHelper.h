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

// Writes the built-in manual (resource ":/RCMANUAL") to GetManualFilePath() unless a file is
// already there. Throws std::runtime_error when the file cannot be written.
void ExtractManual();
