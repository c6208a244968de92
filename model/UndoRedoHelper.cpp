#include "model/UndoRedoHelper.h"

#include "settings/LangHelper.h"
#include "system/LogHelper.h"

namespace {
// Above this many snapshots after an undo, the oldest one goes too.
constexpr size_t kTrimAt = 100;
} // namespace

void TUndoStack::Push(const TTaskList &list)
{
    m_snapshots.push_back(list.TakeSnapshot());
    WriteLog(Cat().sUndoSnapshotAdded, etInfo);
}

bool TUndoStack::Undo(TTaskList &list)
{
    if (m_snapshots.empty())
        return false;
    list.Restore(*m_snapshots.back());
    m_snapshots.pop_back();
    if (m_snapshots.size() >= kTrimAt)
        m_snapshots.pop_front();
    return true;
}
