#pragma once

#include <QDateTime>
#include <QString>

// A date text (optionally followed by a time of day) read in the short date and time forms;
// false when it is empty or does not parse.
bool ParseTaskDateText(const QString &text, QDateTime *value);

// A moment as one number, ordered like the moments and equal on the same millisecond.
qint64 TaskMomentKey(const QDateTime &moment);

// Reads many date texts as moment keys with one look at the date form and one reading of "now"
// (the value of empty and unparsable texts): what a sort needs to parse each date only once.
// Texts in the exact short form take a fast path; any other text the full parse.
class TTaskDateKeyReader
{
public:
    TTaskDateKeyReader();
    qint64 Key(const QString &text) const;

private:
    bool FastKey(const QString &text, qint64 *key) const;

    QString m_format;
    bool m_fast = false;
    int m_dayPos = -1, m_monthPos = -1, m_yearPos = -1;
    qint64 m_nowKey = 0;
};
