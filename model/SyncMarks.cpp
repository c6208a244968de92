/*
 * Keeps one process-wide table of sync marks, swapped whole by each new set, and words a single
 * mark for display.
 */
#include "model/SyncMarks.h"

#include "settings/LangHelper.h"

namespace {

// Built on first call; references handed out by SyncMarks see every later replacement.
QHash<QString, TSyncMark> &Marks()
{
    static QHash<QString, TSyncMark> marks;
    return marks;
}

} // namespace

const QHash<QString, TSyncMark> &SyncMarks()
{
    return Marks();
}

bool SetSyncMarks(const QHash<QString, TSyncMark> &marks)
{
    if (Marks() == marks)
        return false;
    Marks() = marks;
    return true;
}

QString SyncMarkText(const TSyncMark &mark)
{
    const TCatalogue &c = Cat();
    QString reason;
    switch (mark.Kind) {
    case TSyncMarkKind::Unreadable: reason = c.sSyncMarkUnreadable; break;
    case TSyncMarkKind::NotFetched: reason = c.sSyncMarkNotFetched; break;
    case TSyncMarkKind::Refused: reason = c.sSyncMarkRefused; break;
    case TSyncMarkKind::NotMerged: reason = c.sSyncMarkNotMerged; break;
    }
    // A Detail of "403" turns the reason into "reason (403)" before it enters the catalogue's
    // sentence.
    if (!mark.Detail.isEmpty())
        reason += QStringLiteral(" (") + mark.Detail + u')';
    return c.sSyncMark.arg(reason);
}
