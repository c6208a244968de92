// Wizard table lines: whatever a line holds, the tasks it adds are valid ones with dates the
// program can read, they stay within the fields of the line, and one undo takes them all back.
#include "fuzz/FuzzSupport.h"

#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/WizardHelper.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Two bytes choose the date, some 90 years around the present.
    const QDate chosen = QDate(2026, 1, 1).addDays((int(data[0]) << 8 | data[1]) - 32768);
    const QString text = FuzzText(data + 2, size - 2);

    TTaskDocument doc;
    doc.AddTask(TTaskItem::FromLine(QStringLiteral("1\tbefore\t05/04/2026")));
    const TTaskList &list = doc.Tasks();
    const TTaskList before = list;
    // Every line of the table, the way the wizard's list offers them.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const int start = list.Count();
        const QStringList fields = SplitWizardLine(line);
        doc.AddWizardPlan(QStringLiteral("Rossi"), line, chosen);
        const int added = list.Count() - start;
        FUZZ_CHECK(added >= 0 && added <= std::max<qsizetype>(0, (fields.size() - 1) / 2), line);
        for (int i = start; i < list.Count(); ++i) {
            const TTaskItem &task = list.At(i);
            FUZZ_CHECK(task.IsValid() && IsValidDateText(task.DueDate), task.ToLine());
            FUZZ_CHECK(task.StartDate.isEmpty() || IsValidDateText(task.StartDate), task.ToLine());
            FUZZ_CHECK(!task.Title.contains(u'\n') && !task.Title.contains(u'\r'), task.Title);
        }
        doc.Undo();
        FUZZ_CHECK(list.Count() == before.Count() && list.At(0) == before.At(0), line);
    }
    return 0;
}
