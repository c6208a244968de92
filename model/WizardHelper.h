#pragma once

#include "dates/DeadlineExplanation.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TTaskList;

// The built-in wizard table: seven lines, UTF-8 without byte-order mark, CR LF between lines and
// none after the last.
QByteArray BuiltInWizardTable();

// A downloaded table is taken only when it reads as one: UTF-8 (a byte-order mark allowed), no
// NUL, at least one line, and every line that is not empty plans at least one task without
// stopping early. Otherwise false, with the first fault in `why`.
bool ReadsAsWizardTable(const QByteArray &bytes, QString *why = nullptr);

// Fields of one wizard line, separated by ";". A field that begins with a double quote runs to
// the next quote that is not doubled ("" stands for one quote) and may hold ";"; the characters
// after the closing quote up to the next ";" form a field of their own. An empty line has no
// field; a line ending in ";" has an empty last field. Nothing is trimmed.
QStringList SplitWizardLine(const QString &line);

// What one wizard line will add, task by task, with how each date was reached, and where and
// why the line stops early. AddTasksFromWizard adds exactly these tasks.
struct TWizardPlannedTask {
    QString Title;
    QDate Due;
    QDate Start; // null for the first step: no start date
    TDeadlineExplanation Explanation;
};

struct TWizardPlan {
    enum TStop { wsNone, wsFewFields, wsEmptyLabel, wsBadOffset };
    QList<TWizardPlannedTask> Tasks;
    TStop Stop = wsNone;
    int StopStep = 0;      // 1-based step where the line stopped
    QString StopText;      // the offset as written, for wsBadOffset
    QString TrailingLabel; // a last label with no offset after it (ignored)
    QString LineName;      // the first field, when there is one
};

// The plan without logging or changing anything.
TWizardPlan PlanTasksFromWizard(const QString &titlePrefix, const QString &wizardLine,
                                const QDate &chosenDate);

// The plan as text in the catalogue's language: each task's title, due date with weekday, start
// date and the explanation of its date, then where the line stops early. `titleGiven` false adds
// the reminder that nothing is added without a title.
QString WizardPlanText(const TWizardPlan &plan, bool titleGiven);

// Adds the tasks of one wizard line to the list (see the .cpp). Errors other than an offset that
// is not a number reach the caller.
void AddTasksFromWizard(TTaskList &list, const QString &titlePrefix, const QString &wizardLine,
                        const QDate &chosenDate);
