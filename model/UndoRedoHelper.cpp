#include "model/UndoRedoHelper.h"

#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <deque>

namespace {
// Above this many snapshots after an undo, the oldest one goes too.
constexpr size_t kTrimAt = 100;

std::deque<std::shared_ptr<const TTaskList::Snapshot>> &UndoStack()
{
    static std::deque<std::shared_ptr<const TTaskList::Snapshot>> stack;
    return stack;
}
} // namespace

void PushUndoSnapshot(const TTaskList &list)
{
    UndoStack().push_back(list.TakeSnapshot());
    WriteLog(Cat().sUndoSnapshotAdded, etInfo);
}

void UndoLastChange(TTaskList &list)
{
    auto &stack = UndoStack();
    if (stack.empty())
        return;
    list.Restore(*stack.back());
    stack.pop_back();
    if (stack.size() >= kTrimAt)
        stack.pop_front();
}

int UndoStackDepth()
{
    return static_cast<int>(UndoStack().size());
}

void ClearUndoStack()
{
    UndoStack().clear();
}
