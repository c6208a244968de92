/*
 * Turns date texts into numbers that sort like the moments they name. The reader takes the date
 * form and the current moment once, when it is built, so one reader gives the same text the same
 * key throughout a sort. Key tries the fixed-position reading first, then the full parse, and
 * falls back to the stored moment.
 */
#include "model/TaskDateKey.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"

#include <QLocale>
#include <QTime>

namespace {
constexpr qint64 kMsPerDay = 86400000;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The caller must have checked that these positions exist and hold digits; nothing is tested here.
int Digits(const QString &text, int pos, int count)
{
    int value = 0;
    for (int i = pos; i < pos + count; ++i)
        value = value * 10 + (text.at(i).unicode() - u'0');
    return value;
}

// A time of day after the date: the locale's short and long forms, then the plain 24-hour ones.
bool ParseTimeOfDay(const QString &text, QTime *time)
{
    const QLocale locale;
    const QString forms[] = {
        locale.timeFormat(QLocale::ShortFormat),
        locale.timeFormat(QLocale::LongFormat),
        QStringLiteral("H:mm:ss.zzz"),
        QStringLiteral("H:mm:ss"),
        QStringLiteral("H:mm"),
    };
    // The first form that fits wins, so the locale's own reading goes before the plain ones.
    for (const QString &form : forms) {
        const QTime t = QTime::fromString(text, form);
        if (t.isValid()) {
            *time = t;
            return true;
        }
    }
    return false;
}
} // namespace

// For a valid moment the time part stays below kMsPerDay, so a later day outranks any time on an
// earlier one; 15:00 adds 54000000.
qint64 TaskMomentKey(const QDateTime &moment)
{
    // Day and time of day as written, free of time-zone shifts.
    return moment.date().toJulianDay() * kMsPerDay + moment.time().msecsSinceStartOfDay();
}

TTaskDateKeyReader::TTaskDateKeyReader()
    : m_format(ShortDateFormat()), m_nowKey(TaskMomentKey(Now()))
{
    // The fast path knows "dd", "MM" and "yyyy" between literal separators, nothing else.
    m_fast = true;
    for (int i = 0; i < m_format.size() && m_fast;) {
        // Each pass takes one run of equal characters. "dd/MM/yyyy" puts the day at 0, the month
        // at 3 and the year at 6. A single "d", a month name, a quote or a repeated field ends the
        // fast path for this reader.
        const QChar c = m_format.at(i);
        int run = 1;
        while (i + run < m_format.size() && m_format.at(i + run) == c)
            ++run;
        if (c == u'd' && run == 2 && m_dayPos < 0)
            m_dayPos = i;
        else if (c == u'M' && run == 2 && m_monthPos < 0)
            m_monthPos = i;
        else if (c == u'y' && run == 4 && m_yearPos < 0)
            m_yearPos = i;
        else if (c.isLetter() || c == u'\'' || IsDigit(c))
            m_fast = false;
        i += run;
    }
    m_fast = m_fast && m_dayPos >= 0 && m_monthPos >= 0 && m_yearPos >= 0;
}

bool TTaskDateKeyReader::FastKey(const QString &text, qint64 *key) const
{
    // The length must match exactly, so a date followed by a time goes to the full parse.
    if (!m_fast || text.size() != m_format.size())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const bool field = (i >= m_dayPos && i < m_dayPos + 2)
            || (i >= m_monthPos && i < m_monthPos + 2) || (i >= m_yearPos && i < m_yearPos + 4);
        if (field ? !IsDigit(text.at(i)) : text.at(i) != m_format.at(i))
            return false;
    }
    const QDate date(Digits(text, m_yearPos, 4), Digits(text, m_monthPos, 2),
                     Digits(text, m_dayPos, 2));
    // "31/02/2026" has digits in the right places but is no date; Key then tries the full parse.
    if (!date.isValid())
        return false;
    *key = date.toJulianDay() * kMsPerDay;
    return true;
}

qint64 TTaskDateKeyReader::Key(const QString &text) const
{
    if (text.isEmpty())
        return m_nowKey;
    qint64 key = 0;
    if (FastKey(text, &key))
        return key;
    QDateTime value;
    return ParseTaskDateText(text, &value) ? TaskMomentKey(value) : m_nowKey;
}

bool ParseTaskDateText(const QString &text, QDateTime *value)
{
    if (text.isEmpty())
        return false;
    // The first blank parts date from time. A blank with nothing after it fails, as an empty time
    // fits no form, and value stays untouched on failure.
    const int space = text.indexOf(u' ');
    const QString datePart = space < 0 ? text : text.left(space);
    if (!IsValidDateText(datePart))
        return false;
    // Midnight for a bare date gives the same key as the fast path.
    QTime time(0, 0);
    if (space >= 0 && !ParseTimeOfDay(text.mid(space + 1).trimmed(), &time))
        return false;
    *value = QDateTime(StrToDate(datePart), time);
    return true;
}
