// One line of the task file: whatever it holds, the task read from it is written back as a line
// that reads as the same task (the quoted form carries tabs and leading quotes).
#include "fuzz/FuzzSupport.h"

#include "model/TaskFields.h"
#include "model/TaskModel.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = FuzzText(data, size);
    const TTaskItem task = TTaskItem::FromLine(line);
    // The file reader never hands over a line break.
    if (line.contains(u'\n') || line.contains(u'\r'))
        return 0;

    const QString written = task.ToLine();
    // Five fields, and the StableID as a sixth when the line held a valid one.
    FUZZ_CHECK(SplitTaskFields(written).size() == (task.StableID.isEmpty() ? 5 : 6), written);
    FUZZ_CHECK(task.StableID.isEmpty() || IsStableID(task.StableID), line);
    TTaskItem back = TTaskItem::FromLine(written);
    back.InternalID = task.InternalID;
    FUZZ_CHECK(back == task, line + QStringLiteral(" -> ") + written);
    FUZZ_CHECK(back.ToLine() == written, written);

    // A field as written reads back as itself.
    for (const QString &field : SplitTaskFields(line)) {
        const QStringList again = SplitTaskFields(EncodeTaskField(field));
        FUZZ_CHECK(field.isEmpty() ? again.isEmpty() : again == QStringList{field}, field);
    }
    return 0;
}
