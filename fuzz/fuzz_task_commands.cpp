// Sequences of the task rules the window applies (colour step, next phase or occurrence,
// re-date, postpone, delete completed), each aimed at a task by its identifier while the list is
// re-sorted between steps: a rule changes only its task (delete completed only removes completed
// ones), a refused rule leaves the list as it was, and undoing every step restores the start.
#include "fuzz/FuzzSupport.h"

#include "dates/StringHelper.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"

#include <QMap>

namespace {

QMap<qint64, QString> ById(const TTaskList &list)
{
    QMap<qint64, QString> map;
    for (int i = 0; i < list.Count(); ++i)
        map.insert(list.At(i).InternalID, list.At(i).ToLine());
    return map;
}

QStringList Lines(const TTaskList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.At(i).ToLine();
    lines.sort();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TTaskDocument doc;
    TTaskList startList;
    const char *lines[] = {"1\tA\t10/03/2026\t01/03/2026\t",
                           "4\tB\t10/03/2026\t\t",
                           "5\tC\t31/01/2026\t\t1m",
                           "0\tD\t05/05/2026\t\t",
                           "5\tE\t29/02/2028\t28/02/2028\t1y",
                           "-1\tF\tnot a date\t\t",
                           "2\tA\t11/03/2026\t\t",
                           "5\tG\t01/01/2026\t\t7000y"};
    for (const char *line : lines)
        startList.Add(TTaskItem::FromLine(QString::fromUtf8(line)));
    doc.ResetForTesting(startList);
    const TTaskList &list = doc.Tasks();
    QList<qint64> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids << list.At(i).InternalID;
    const QStringList start = Lines(list);

    // Three bytes a step: the rule, its task, and an amount.
    int steps = 0;
    for (size_t at = 0; at + 3 <= size && steps < 60; at += 3, ++steps) {
        const int rule = data[at] % 8;
        const qint64 id = ids.at(data[at + 1] % ids.size());
        const int amount = int(int8_t(data[at + 2]));
        const QMap<qint64, QString> before = ById(list);
        const int depth = doc.UndoDepth();
        try {
            switch (rule) {
            case 0: doc.StepColour(id); break;
            case 1: doc.Advance(id); break;
            case 2:
                doc.Redate(id, TTaskDateField::Due, QDate(2026, 1, 1).addDays(amount * 37));
                break;
            case 3: doc.Redate(id, TTaskDateField::Start, QDate(2026, 1, 1).addDays(amount)); break;
            case 4:
                doc.Postpone(id, amount * (data[at + 1] & 0x80 ? 1000 : 1),
                             QStringLiteral("dwmy").mid(data[at + 1] % 4, 1));
                break;
            case 5: doc.DeleteCompleted(); break;
            case 6: doc.Sort(TTaskCompareDueDateAsc()); break;
            default: doc.Sort(TTaskCompareTitleDesc()); break;
            }
        } catch (const EConvertError &) {
            // Refused: the task is as it was (its snapshot was taken first).
            FUZZ_CHECK(ById(list) == before,
                       QStringLiteral("refused rule %1 changed the list").arg(rule));
        }
        const QMap<qint64, QString> after = ById(list);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (rule == 5 && !after.contains(it.key())) {
                FUZZ_CHECK(it.value().startsWith(QLatin1String("0\t")),
                           QStringLiteral("deleted an open task: ") + it.value());
                continue;
            }
            if (rule >= 6 || rule == 5 || it.key() != id)
                FUZZ_CHECK(after.value(it.key()) == it.value(),
                           QStringLiteral("rule %1 changed another task: %2")
                               .arg(rule)
                               .arg(it.value()));
        }
        FUZZ_CHECK(after.size() <= before.size(), QStringLiteral("a rule added a task"));
        FUZZ_CHECK(doc.UndoDepth() <= depth + 1,
                   QStringLiteral("rule %1 took more than one step").arg(rule));
        // Dates written by a rule always read back.
        if (rule >= 1 && rule <= 4 && after.contains(id) && after.value(id) != before.value(id)) {
            const TTaskItem task = list.Item(IndexOfTaskID(list, id));
            FUZZ_CHECK(IsValidDateText(task.DueDate)
                           || task.DueDate == before.value(id).section(QLatin1Char('\t'), 2, 2),
                       task.ToLine());
        }
    }
    while (doc.Undo()) {
    }
    FUZZ_CHECK(Lines(list) == start, QStringLiteral("undo did not restore the start"));
    return 0;
}
