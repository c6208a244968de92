#include "model/OutsideEdits.h"

#include "dates/Clock.h"
#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskFileCheck.h"
#include "model/TaskFileHelper.h"
#include "model/TaskFileStamp.h"
#include "model/TaskMerge.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace {

const QString kWho = QStringLiteral("tasks.tsv");

// The newest backup in the folder that holds exactly `bytes`; empty when none does.
QString BackupHolding(const QString &folder, const QByteArray &bytes)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files);
    // The time-stamped names sort by their time: newest first.
    std::sort(names.begin(), names.end(), std::greater<QString>());
    for (const QString &name : std::as_const(names)) {
        const QString path = folder + u'/' + name;
        if (!BackupFileTime(name).isValid() || QFileInfo(path).size() != bytes.size())
            continue;
        const std::optional<QByteArray> held = TryReadWholeFile(path);
        if (held && *held == bytes)
            return name;
    }
    return QString();
}

// Backs up the file as it is now; the backup holding `bytes` afterwards (empty when the copy
// failed, or the file changed again meanwhile).
QString KeepOutsideVersion(const QString &path, const QString &folder, const QByteArray &bytes)
{
    try {
        CreateBackup(path, folder);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorBackup + QString::fromUtf8(e.what()), etInfo);
    }
    return BackupHolding(folder, bytes);
}

// The five fields of a task as a line, without its identity.
QString FieldsOf(TTaskItem task)
{
    task.StableID.clear();
    return task.ToLine();
}

// Gives each task of the outside list an identity and records as deleted there the tasks of the
// base it no longer holds. A line without an identity (or with one an earlier line has) is a new
// task, unless its fields are those of a task of the base missing there: an identity dropped
// along with an edit elsewhere on the line keeps its task.
void PrepareOutsideList(const TTaskList &base, TTaskList &outside)
{
    QSet<QString> ids;
    for (int i = 0; i < outside.Count(); ++i)
        if (IsStableID(outside.At(i).StableID))
            ids.insert(outside.At(i).StableID);
    QHash<QString, QStringList> missing; // fields -> identities of base tasks missing outside
    for (int i = 0; i < base.Count(); ++i) {
        const TTaskItem &task = base.At(i);
        if (IsStableID(task.StableID) && !ids.contains(task.StableID))
            missing[FieldsOf(task)] << task.StableID;
    }
    QSet<QString> seen;
    for (int i = 0; i < outside.Count(); ++i) {
        TTaskItem task = outside.At(i);
        if (IsStableID(task.StableID) && !seen.contains(task.StableID)) {
            seen.insert(task.StableID);
            continue;
        }
        QStringList &sameFields = missing[FieldsOf(task)];
        task.StableID = sameFields.isEmpty() ? NewStableID() : sameFields.takeFirst();
        seen.insert(task.StableID);
        outside.SetItem(i, task);
    }
    const QDate today = Today();
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        for (const QString &id : it.value())
            outside.Tombstones().Add(id, today);
}

// The same tasks (by identity and fields, in any order) and the same deletions.
bool SameContent(const TTaskList &a, const TTaskList &b)
{
    if (a.Count() != b.Count() || a.Tombstones() != b.Tombstones())
        return false;
    QHash<QString, QString> fields;
    for (int i = 0; i < a.Count(); ++i)
        fields.insert(a.At(i).StableID, FieldsOf(a.At(i)));
    for (int i = 0; i < b.Count(); ++i) {
        const auto it = fields.constFind(b.At(i).StableID);
        if (it == fields.cend() || *it != FieldsOf(b.At(i)))
            return false;
    }
    return fields.size() == b.Count();
}

} // namespace

TOutsideEdits::TOutsideEdits(TTaskDocument &document, TTaskWriter &writer,
                             TSyncCoordinator &coordinator, QObject *parent)
    : QObject(parent), m_document(document), m_writer(writer), m_coordinator(coordinator)
{
    connect(&m_writer, &TTaskWriter::OutsideChange, this, &TOutsideEdits::OnOutsideChange,
            Qt::DirectConnection);
    m_writer.SetWatchingOutsideChanges(true);
}

TOutsideEdits::~TOutsideEdits()
{
    m_writer.SetWatchingOutsideChanges(false);
}

bool TOutsideEdits::ReadsAsTaskFile(const QByteArray &bytes)
{
    if (bytes.size() > kMaxTaskFileBytes || bytes.contains('\0'))
        return false;
    // An emptied file (another program cut short while writing it, a sync tool's placeholder) is
    // no evidence that every task was deleted: it is kept aside like any other stranger.
    if (bytes.trimmed().isEmpty())
        return false;
    if (CheckTaskFile(bytes).Ok)
        return true;
    if (!bytes.endsWith('\n') && !bytes.endsWith('\r') && CheckTaskFile(bytes + '\n').Ok)
        return true;
    const TTaskFileText text = ReadTaskFileText(bytes);
    return text.HasHeader && !text.UnknownDateForm;
}

void TOutsideEdits::OnOutsideChange(bool now)
{
    // A question about the last change is open: its answer brings the file in.
    if (m_busy && !now)
        return;
    // Reported by the worker, then dealt with by the quit's write before this came.
    if (!now && !m_writer.OutsideChangeHeld())
        return;
    m_busy = true;
    const QString folder = GetDataFolder();
    const QString path = folder + QStringLiteral("/tasks.tsv");
    QString error;
    const std::optional<QByteArray> read = folder.isEmpty() ? std::nullopt
                                                            : TryReadWholeFile(path, &error);
    if (!read) {
        // Gone or unreadable again: the next write goes on and tells of its own failure.
        WriteLog(QStringLiteral("tasks.tsv was changed by another program and cannot be read: ")
                     + error,
                 etWarning);
        m_writer.ReleaseOutsideHold();
        m_busy = false;
        return;
    }
    const QByteArray bytes = *read;
    const TTaskFileStamp stamp = TTaskFileStamp::OfBytes(path, bytes);
    // Looked for before the backup below, which would then hold it.
    const QString restoredFrom = BackupHolding(folder, bytes);
    const QString backup = KeepOutsideVersion(path, folder, bytes);
    const TTaskList base = m_writer.Base();

    if (!ReadsAsTaskFile(bytes)) {
        WriteLog(QStringLiteral("tasks.tsv was changed by another program and is not a task file; "
                                "it is kept as ")
                     + backup + QStringLiteral(" and the list written again"),
                 etWarning);
        m_writer.AcceptOutsideVersion(stamp, base);
        if (!now) // the quit's write follows at once
            m_writer.Save(m_document.Tasks());
        Finish(TOutcome::NotATaskFile, Cat().sOutsideEditNotTaskFile.arg(backup), backup);
        return;
    }
    TTaskList outside = TaskListOfFileBytes(bytes);
    PrepareOutsideList(base, outside);
    if (!restoredFrom.isEmpty()) {
        // A backup put back by hand replaces what was last written, with nothing asked; what was
        // changed here since stays. Tasks deleted here since the backup come back.
        for (int i = 0; i < outside.Count(); ++i) {
            if (!m_document.Tasks().Tombstones().Contains(outside.At(i).StableID))
                continue;
            TTaskItem task = outside.At(i);
            task.StableID = NewStableID();
            outside.SetItem(i, task);
        }
        WriteLog(QStringLiteral("tasks.tsv was replaced by the backup ") + restoredFrom
                     + QStringLiteral("; the list is now that backup's"),
                 etInfo);
        m_writer.AcceptOutsideVersion(stamp, outside);
        const TTaskMergeResult merge = MergeTaskLists(base, m_document.Tasks(), outside);
        if (merge.ChangesLocal)
            m_document.ReplaceAll(merge.Merged);
        else if (!now && !SameContent(m_document.Tasks(), outside))
            m_writer.Save(m_document.Tasks());
        Finish(TOutcome::Restored, Cat().sOutsideEditRestored.arg(restoredFrom), backup);
        return;
    }

    TReconcileRequest request;
    request.Document = &m_document;
    request.Who = kWho;
    request.Base = base;
    request.Server = outside;
    request.SendsDeletions = false; // the next write puts the list there, deletions and all
    request.MayAsk = !now;
    request.KeepWhenUnasked = now;
    request.UndoStep = true;
    request.DeleteLocalQuestion = Cat().sOutsideEditDeleteLocal;
    // The quit's write waits on this call: the merge is applied in it (nobody is asked then), so
    // the file is taken as read at once.
    if (now)
        m_writer.AcceptOutsideVersion(stamp, outside);
    const QPointer<TOutsideEdits> self(this);
    m_coordinator
        .Reconcile(request, [self, now, stamp, outside, backup](const TReconcileResult &result) {
            if (!self)
                return;
            if (result.Deferred) {
                self->m_writer.ReleaseOutsideHold();
                self->Finish(TOutcome::Deferred, QString(), backup);
                return;
            }
            if (!now)
                self->m_writer.AcceptOutsideVersion(stamp, outside);
            const TTaskList &list = self->m_document.Tasks();
            if (!result.ListChanged) {
                // Nothing new here; the file is written only when it lacks something of the list.
                if (!SameContent(list, outside))
                    self->m_writer.Save(list);
                WriteLog(QStringLiteral(
                             "tasks.tsv was changed by another program; nothing new in it"),
                         etInfo);
                self->Finish(TOutcome::NothingNew, QString(), backup);
                return;
            }
            WriteLog(QStringLiteral("tasks.tsv was changed by another program; merged: %1 tasks "
                                    "changed or added, %2 deleted there")
                         .arg(result.Counts.FromServer)
                         .arg(result.Counts.RemovedByServer),
                     etInfo);
            self->Finish(TOutcome::Merged, Cat().sOutsideEditMerged, backup);
        });
}

void TOutsideEdits::Finish(TOutcome outcome, const QString &notice, const QString &backup)
{
    m_busy = false;
    emit Handled(outcome, notice, backup);
}
