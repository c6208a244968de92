#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class TTaskList;

// The built-in wizard table: seven lines, UTF-8 without byte-order mark, CR LF between lines and
// none after the last.
QByteArray BuiltInWizardTable();

// Fields of one wizard line, separated by ";". A field that begins with a double quote runs to
// the next quote that is not doubled ("" stands for one quote) and may hold ";"; the characters
// after the closing quote up to the next ";" form a field of their own. An empty line has no
// field; a line ending in ";" has an empty last field. Nothing is trimmed.
QStringList SplitWizardLine(const QString &line);

// Adds the tasks of one wizard line to the list (see the .cpp). Takes an undo snapshot first,
// always. Errors other than an offset that is not a number reach the caller.
void AddTasksFromWizard(TTaskList &list, const QString &titlePrefix, const QString &wizardLine,
                        const QDate &chosenDate);
