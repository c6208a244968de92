/*
 * Builds a task list from a generation number alone, so the same number gives the same bytes in
 * any process. Matching goes the other way: it reads the number from the first title, builds that
 * generation again and compares all the bytes.
 */
#include "tests/reliability/Generations.h"

#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"

namespace {
const QString kPrefix = QStringLiteral("gen ");
}

TTaskList GenerationList(int generation)
{
    TTaskList list;
    // Generation 0 has 400 tasks, 6 has 1300 and 7 has 400 again, so neighbours always differ in
    // length.
    const int count = 400 + (generation % 7) * 150;
    for (int i = 0; i < count; ++i) {
        TTaskItem task;
        task.InternalID = i + 1;
        task.ImageIndex = (generation + i) % 6;
        // Accents, a tab and a leading quote go through the quoted form of the file.
        task.Title = kPrefix + QString::number(generation) + QStringLiteral(" task ")
            + QString::number(i)
            + (i % 3 == 0 ? QStringLiteral(" udienza Forlì\tpratica") : QString());
        // Never true for task 0, whose title must start with the prefix for MatchGeneration.
        if (i % 5 == 4)
            task.Title.prepend(u'"');
        task.DueDate = QStringLiteral("%1/04/2026").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        task.StartDate = i % 2 ? QStringLiteral("01/03/2026") : QString();
        task.Recurring = task.ImageIndex == 5 ? QStringLiteral("2w") : QString();
        list.Add(task);
    }
    return list;
}

QByteArray GenerationBytes(int generation)
{
    return EncodeTaskLines(GenerationList(generation));
}

int MatchGeneration(const QByteArray &bytes)
{
    const QStringList lines = DecodeTaskLines(bytes);
    if (lines.isEmpty())
        return -1;
    const QString title = TTaskItem::FromLine(lines.first()).Title;
    if (!title.startsWith(kPrefix))
        return -1;
    bool ok = false;
    // "gen 12 task 0" gives 12.
    const int generation = title.mid(kPrefix.size()).section(u' ', 0, 0).toInt(&ok);
    if (!ok || generation < 0 || GenerationBytes(generation) != bytes)
        return -1;
    return generation;
}
