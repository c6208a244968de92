#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// Day count of "no start date": the day before 1 January 0001, counting day 0 = 30 December 1899.
constexpr double kNoStartDate = -693594;

// One task. Dates are held as date text (see StringHelper) and parsed when needed.
struct TTaskItem {
    qint64 InternalID = 0; // the task's handle within this run (NewTaskID)
    // The task's identity across saves and installations: 32 lowercase hex digits (a random
    // 128-bit value), kept in the task file as an optional sixth field. Empty for a task read
    // from a line without one until AssignMissingStableIDs gives it one.
    QString StableID;
    int ImageIndex =
        1; // 0 gray (completed), 1 blue, 2 yellow, 3 orange, 4 red, 5 green (recurring)
    QString Title;
    QString DueDate;
    QString StartDate;
    QString Recurring;

    // A new task with an identifier from NewTaskID and a new StableID. An invalid start date
    // means none.
    static TTaskItem Create(int imageIndex, const QString &title, const QString &recurring,
                            const QDate &dueDate, const QDate &startDate);
    // The same with day counts (day 0 = 30 December 1899); a start of kNoStartDate or less is none.
    static TTaskItem Create(int imageIndex, const QString &title, const QString &recurring,
                            double dueDate, double startDate);

    // One line of the task file, and back. FromLine takes an identifier for every line, and the
    // StableID from a sixth field of 32 lowercase hex digits (any other sixth field is ignored).
    // ToLine writes five fields, and the StableID as a sixth when the task has a valid one.
    static TTaskItem FromLine(const QString &line);
    QString ToLine() const;

    bool IsValid() const { return !Title.isEmpty() && !DueDate.isEmpty(); }

    // Titles are one line: line breaks become a space.
    void SetTitle(const QString &title);

    bool operator==(const TTaskItem &other) const;
    bool operator!=(const TTaskItem &other) const { return !(*this == other); }
};

// The identifier counter: returns its value, then adds one. Starts at 1 in every run.
qint64 NewTaskID();
void ResetTaskIDsForTesting();

// A new StableID: 128 bits from the system's random source, as 32 lowercase hex digits.
QString NewStableID();
// True when the text is a StableID as written: exactly 32 lowercase hex digits.
bool IsStableID(QStringView text);

// The date (and optional time) of a date text; the current moment when empty or unparsable.
QDateTime TaskDateValue(const QString &text);

// The six orderings. Compare gives < 0 when left sorts first, 0 when equal, > 0 otherwise.
class TTaskComparer
{
public:
    virtual ~TTaskComparer() = default;
    virtual int Compare(const TTaskItem &left, const TTaskItem &right) const = 0;
};
// clang-format off
class TTaskCompareDueDateAsc final : public TTaskComparer { public: int Compare(const TTaskItem &, const TTaskItem &) const override; };
class TTaskCompareDueDateDesc final : public TTaskComparer { public: int Compare(const TTaskItem &, const TTaskItem &) const override; };
class TTaskCompareStartDateAsc final : public TTaskComparer { public: int Compare(const TTaskItem &, const TTaskItem &) const override; };
class TTaskCompareStartDateDesc final : public TTaskComparer { public: int Compare(const TTaskItem &, const TTaskItem &) const override; };
class TTaskCompareTitleAsc final : public TTaskComparer { public: int Compare(const TTaskItem &, const TTaskItem &) const override; };
class TTaskCompareTitleDesc final : public TTaskComparer { public: int Compare(const TTaskItem &, const TTaskItem &) const override; };
// clang-format on
