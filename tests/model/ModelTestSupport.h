#pragma once

#include "dates/Clock.h"
#include "model/TaskList.h"
#include "system/LogHelper.h"
#include "system/UserMessage.h"
#include "tests/common/TestLists.h"

#include <QObject>
#include <QStringList>
#include <QTest>

// The messages logged (without time stamps) and the message boxes shown while it lives.
class TMessageCapture
{
public:
    TMessageCapture()
    {
        SetLogMemoSink(&m_context, [this](const QString &line) { logged << line; });
        SetUserMessagePresenter([this](const QString &text) { shown << text; });
    }
    ~TMessageCapture()
    {
        SetLogMemoSink(nullptr, {});
        SetUserMessagePresenter({});
    }
    TMessageCapture(const TMessageCapture &) = delete;
    TMessageCapture &operator=(const TMessageCapture &) = delete;

    QStringList logged;
    QStringList shown;

private:
    QObject m_context;
};

// Pins "now" while it lives.
class TPinnedClock
{
public:
    explicit TPinnedClock(const QDateTime &moment) : m_moment(moment)
    {
        SetClockForTesting([this] { return m_moment; });
    }
    ~TPinnedClock() { SetClockForTesting({}); }
    TPinnedClock(const TPinnedClock &) = delete;
    TPinnedClock &operator=(const TPinnedClock &) = delete;

    void Set(const QDateTime &moment) { m_moment = moment; }
    void AddSecs(int secs) { m_moment = m_moment.addSecs(secs); }

private:
    QDateTime m_moment;
};

inline TTaskItem MakeTask(const QString &title, const QString &due, const QString &start = {},
                          int colour = 1, const QString &recurring = {})
{
    TTaskItem task;
    task.InternalID = NewTaskID();
    task.ImageIndex = colour;
    task.Title = title;
    task.DueDate = due;
    task.StartDate = start;
    task.Recurring = recurring;
    return task;
}

// Equal in every field but the identifier, which a file does not keep, and the StableID when `a`
// has none (a task read from a file gets one).
inline bool SameContent(const TTaskItem &a, const TTaskItem &b)
{
    TTaskItem c = b;
    c.InternalID = a.InternalID;
    if (a.StableID.isEmpty())
        c.StableID.clear();
    return a == c;
}

// The value of a data column, for use inside an expression.
template <typename T>
T Fetch(const char *column)
{
    return *static_cast<T *>(QTest::qData(column, ::qMetaTypeId<T>()));
}
