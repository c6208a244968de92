#pragma once

#include "model/TaskList.h"

#include <QString>

// The list written where it can be found again when "tasks.tsv" cannot be written at quit: a new
// file "tidora-tasks-<yyyy-MM-dd_HH-mm-ss>-XXXXXX.tsv" in the temporary folder, readable by its
// owner only, in the task file's format. Gives its path, or an empty string (with `error` set)
// when even that fails. Never throws.
QString WriteEmergencyCopy(const TTaskList &list, QString *error = nullptr);
