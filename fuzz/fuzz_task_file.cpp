// A whole task file: loaded from disk it gives the valid tasks of its lines, and the file saved
// from them loads back as the very same tasks and tombstones.
#include "fuzz/FuzzSupport.h"

#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"

#include <QFile>
#include <QSet>

namespace {

// The same tasks. A task of `a` without a StableID, or with one an earlier task of `a` holds,
// matches whatever StableID the task of `b` got, as long as the StableIDs of `b` are all valid
// and different.
bool SameTasks(const TTaskList &a, const TTaskList &b)
{
    if (a.Count() != b.Count())
        return false;
    QSet<QString> seenA, seenB;
    for (int i = 0; i < a.Count(); ++i) {
        TTaskItem t = b.At(i);
        t.InternalID = a.At(i).InternalID;
        const QString &id = a.At(i).StableID;
        if (id.isEmpty() || seenA.contains(id))
            t.StableID = id;
        seenA.insert(id);
        if (!IsStableID(b.At(i).StableID) || seenB.contains(b.At(i).StableID))
            return false;
        seenB.insert(b.At(i).StableID);
        if (!(t == a.At(i)))
            return false;
    }
    return true;
}

TTaskList ValidTasks(const QStringList &lines)
{
    TTaskList list;
    for (const QString &line : lines) {
        const TTaskItem task = TTaskItem::FromLine(line);
        if (task.IsValid())
            list.Add(task);
    }
    return list;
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
    const QString path = GetTasksFilePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            return 0;
    }
    TTaskList loaded;
    loaded.Add(TTaskItem::FromLine(QStringLiteral("1\tkept on failure\t05/04/2026")));
    TTaskFileLoad found;
    const bool ok = LoadTasksFromFile(path, loaded, true, &found);
    const TTaskFileText text = ReadTaskFileText(bytes);
    if (text.UnknownDateForm) {
        // Nothing is read from a file whose dates cannot be placed, and nothing is written over
        // it: the list stays, and so do the file's bytes.
        FUZZ_CHECK(!ok && found.UnreadableDateForm && found.DateForm == text.DateForm, path);
        FUZZ_CHECK(loaded.Count() == 1 && loaded.At(0).Title == QStringLiteral("kept on failure"),
                   QString::number(loaded.Count()));
        FUZZ_CHECK(IsTaskFileHeld(path), path);
        FUZZ_CHECK(!WriteTasksInFolder(GetDataFolder(), loaded), path);
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes, path);
        return 0;
    }
    FUZZ_CHECK(ok, path);
    FUZZ_CHECK(!IsTaskFileHeld(path), path);
    // Every line that is neither blank nor a task is counted, and then the file as it was is in
    // a backup.
    int dropped = 0;
    for (const QString &line : text.Lines)
        if (!TTaskItem::FromLine(line).IsValid() && !line.trimmed().isEmpty())
            ++dropped;
    FUZZ_CHECK(found.DroppedLines == dropped, QString::number(found.DroppedLines));
    if (dropped > 0) {
        QFile backup(found.Backup);
        FUZZ_CHECK(backup.open(QIODevice::ReadOnly) && backup.readAll() == bytes, found.Backup);
    }
    const TTaskList expected = ValidTasks(text.Lines);
    FUZZ_CHECK(SameTasks(expected, loaded), QString::number(loaded.Count()));
    for (int i = 0; i < loaded.Count(); ++i)
        FUZZ_CHECK(loaded.At(i).IsValid(), loaded.At(i).ToLine());

    // What a save writes reads back as the same tasks, and saving those writes the same bytes.
    const QByteArray saved = EncodeTaskLines(loaded);
    FUZZ_CHECK(saved.isEmpty() || saved.endsWith('\n'), QString::fromUtf8(saved));
    const TTaskFileText savedText = ReadTaskFileText(saved);
    TTaskList reread = ValidTasks(savedText.Lines);
    reread.Tombstones() = savedText.Tombstones;
    FUZZ_CHECK(SameTasks(loaded, reread), QString::fromUtf8(saved));
    FUZZ_CHECK(reread.Tombstones() == loaded.Tombstones(), QString::fromUtf8(saved));
    FUZZ_CHECK(EncodeTaskLines(reread) == saved, QString::fromUtf8(saved));
    return 0;
}
