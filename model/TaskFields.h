#pragma once

#include <QString>
#include <QStringList>

// The field level of a task-file line: fields separated by tabs, a field that begins with a
// double quote read as quoted text ("" inside stands for one quote).

// Splits one line into its fields. An empty line has none; a tab at the end adds an empty field;
// text after a closing quote, up to the next tab, is a field of its own.
QStringList SplitTaskFields(const QString &line);

// A field as written: quoted (inner quotes doubled) when it holds a tab or begins with a double
// quote, so that it reads back unchanged; any other text as it is. Line breaks become a space,
// since a field cannot span lines.
QString EncodeTaskField(const QString &value);

// The colour field: a decimal whole number (sign allowed), else 1.
int ParseColourField(QStringView field);

// The text with each line break (CR LF, CR or LF) replaced by one space.
QString OneLine(const QString &text);
