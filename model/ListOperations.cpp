#include "model/ListOperations.h"

#include "dates/DateHelper.h"
#include "dates/StringHelper.h"
#include "model/TaskList.h"

#include <limits>

namespace {

// A whole number of decimal digits, in the 32-bit range.
int DigitsToInt(const QString &digits)
{
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok, 10);
    if (digits.isEmpty() || !ok || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    return static_cast<int>(value);
}

void MoveDates(TTaskItem &task, int count, const QString &unitText)
{
    // Both parsed before either is written: a bad start date leaves the due date alone too.
    const bool hasDue = !task.DueDate.isEmpty();
    const bool hasStart = !task.StartDate.isEmpty();
    const QDate due = hasDue ? StrToDate(task.DueDate) : QDate();
    const QDate start = hasStart ? StrToDate(task.StartDate) : QDate();
    if (hasDue)
        task.DueDate = DateToText(AddPeriod(count, unitText, due));
    if (hasStart)
        task.StartDate = DateToText(AddPeriod(count, unitText, start));
}

} // namespace

void ApplyRecurrence(TTaskList &list, int index)
{
    TTaskItem task = list.Item(index);
    const QString &code = task.Recurring;
    qsizetype p = 0;
    while (p < code.size() && code.at(p) >= u'0' && code.at(p) <= u'9')
        ++p;
    if (p >= code.size())
        return; // no unit letter: not a recurrence to apply
    const int count = DigitsToInt(code.left(p));
    MoveDates(task, count, code.mid(p, 1));
    list.SetItem(index, task);
}

void PostponeTask(TTaskList &list, int index, int count, const QString &unitText)
{
    TTaskItem task = list.Item(index);
    MoveDates(task, count, unitText);
    list.SetItem(index, task);
}
