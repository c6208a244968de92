// A task file from a server, as the check before reading it sees it: a file it accepts reads as
// one task per line that is not empty, and those tasks saved again pass the check and read back
// as the same tasks.
#include "fuzz/FuzzSupport.h"

#include "model/TaskFileCheck.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"

namespace {

int NonEmptyLines(const QStringList &lines)
{
    int n = 0;
    for (const QString &line : lines)
        n += line.isEmpty() ? 0 : 1;
    return n;
}

TTaskList Tasks(const QStringList &lines)
{
    TTaskList list;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            list.Add(TTaskItem::FromLine(line));
    }
    return list;
}

// The same tasks, whatever identifier of this run each got.
bool SameTasks(const TTaskList &a, const TTaskList &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        TTaskItem t = b.At(i);
        t.InternalID = a.At(i).InternalID;
        if (!(t == a.At(i)))
            return false;
    }
    return true;
}

QString Lines(const TTaskList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.At(i).ToLine();
    return lines.join(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TTaskFileCheck check = CheckTaskFile(bytes);
    FUZZ_CHECK(check.Ok == check.Reason.isEmpty(), check.Reason);
    if (!check.Ok)
        return 0;

    const TTaskFileText text = ReadTaskFileText(bytes);
    FUZZ_CHECK(text.HasHeader == !check.Header.isEmpty(), check.Header);
    FUZZ_CHECK(!text.UnknownDateForm, check.Header);
    const QStringList lines = DecodeTaskLines(bytes);
    const TTaskList tasks = Tasks(lines);
    FUZZ_CHECK(tasks.Count() == NonEmptyLines(lines), lines.join(u'\n'));
    for (int i = 0; i < tasks.Count(); ++i)
        FUZZ_CHECK(tasks.At(i).IsValid(), tasks.At(i).ToLine());

    const QByteArray saved = EncodeTaskLines(tasks);
    const TTaskFileCheck again = CheckTaskFile(saved);
    FUZZ_CHECK(again.Ok, again.Reason + QStringLiteral("\n") + QString::fromUtf8(saved));
    FUZZ_CHECK(again.Header == TaskFileHeader(), again.Header);
    const TTaskList reread = Tasks(DecodeTaskLines(saved));
    FUZZ_CHECK(SameTasks(tasks, reread), Lines(tasks) + QStringLiteral("\n---\n") + Lines(reread));
    return 0;
}
