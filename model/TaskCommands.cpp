/*
 * Finds a task by its identifier, edits a copy and writes it back with SetItem, so an error while
 * the copy is edited leaves the list as it was. Recurrence, postponing and the removal of
 * completed tasks work on the list itself. The wizard reader stands apart and touches no list.
 */
#include "model/TaskCommands.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/ListOperations.h"
#include "model/TaskList.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QRegularExpression>
#include <QStringDecoder>

int NextPhase(int colour)
{
    // Both callers turn aside colours 5 and above first: here 5 would give 0, and a recurring task
    // would count as completed.
    return colour <= 3 ? colour + 1 : 0;
}

bool StepTaskColour(TTaskList &list, qint64 id)
{
    const int index = IndexOfTaskID(list, id);
    if (index < 0)
        return false;
    TTaskItem task = list.Item(index);
    if (task.ImageIndex > 4)
        return false; // a recurring task moves on only through Return or simulate-click
    task.ImageIndex = NextPhase(task.ImageIndex);
    list.SetItem(index, task);
    return true;
}

bool AdvanceTask(TTaskList &list, qint64 id)
{
    const int index = IndexOfTaskID(list, id);
    if (index < 0)
        return false;
    if (list.At(index).ImageIndex >= 5) {
        ApplyRecurrence(list, index); // stays green, the dates move on
        return true;
    }
    TTaskItem task = list.Item(index);
    task.ImageIndex = NextPhase(task.ImageIndex);
    list.SetItem(index, task);
    return true;
}

bool RedateTask(TTaskList &list, qint64 id, TTaskDateField field, const QDate &date,
                QString *oldText)
{
    const int index = IndexOfTaskID(list, id);
    if (index < 0)
        return false;
    TTaskItem task = list.Item(index);
    QString &text = field == TTaskDateField::Due ? task.DueDate : task.StartDate;
    if (oldText)
        *oldText = text;
    // A time of day after the old date ("26/12/2026 15:00") stays with the new date.
    QString timeOfDay;
    const qsizetype blank = text.indexOf(u' ');
    QDate oldDate;
    // The time is kept only when the text before the blank reads as a date. The blank is copied
    // with it, so " 15:00" can be appended as it is.
    if (blank > 0 && date.isValid() && TryStrToDate(QStringView(text).left(blank), oldDate))
        timeOfDay = text.mid(blank);
    text = DateToText(date) + timeOfDay;
    list.SetItem(index, task);
    return true;
}

bool PostponeTaskByID(TTaskList &list, qint64 id, int count, const QString &unitText)
{
    const int index = IndexOfTaskID(list, id);
    if (index < 0)
        return false;
    PostponeTask(list, index, count, unitText);
    return true;
}

void DeleteCompletedTasks(TTaskList &list)
{
    const QDate today = Today();
    // Going backwards, a deletion shifts only indexes already visited. The tombstone is added
    // first, while At(i) is still the task being removed.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (list.At(i).ImageIndex != 0)
            continue;
        list.Tombstones().Add(list.At(i).StableID, today);
        list.Delete(i);
    }
    WriteLog(QStringLiteral("Tidora... %1 tasks").arg(list.Count()), etInfo);
}

QStringList ReadWizardLines(const QString &path)
{
    const QByteArray bytes = ReadWholeFile(path);
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // "\r\n" comes first among the alternatives, so a two-character break does not produce an
    // extra empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // "a\nb\n" splits into "a", "b" and an empty text, which goes; an empty file ends with no
    // lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break adds no item
    return lines;
}
