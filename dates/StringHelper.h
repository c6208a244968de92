#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <stdexcept>
#include <vector>

// Despite its name, this module is the date-text module: the text form of dates, its strict and
// lenient parsing, and a right-hand substring for shortening paths in log lines.

// A text that does not convert to the value asked for (a date, a whole number).
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The date-text form: the default locale's short date order and separator, with two-digit day
// and month and a four-digit year (Italian dd/MM/yyyy, US MM/dd/yyyy, German dd.MM.yyyy). A
// locale that spells the month in letters gets dd/MM/yyyy.
QString ShortDateFormat();

// Date text of a date in that form. The log uses the same form.
QString DateToText(const QDate &date);

// Strict parse of date text in that form; throws EConvertError for invalid or empty text.
QDate StrToDate(const QString &text);

// The same parse without an exception, for hot loops: false (date untouched) when invalid.
bool TryStrToDate(QStringView text, QDate &date);

// The date of the text, or the current date and time (Now()) when it does not parse.
QDateTime StrToDateOrNow(const QString &text);

// True when the text parses as a date; empty text is not valid.
bool IsValidDateText(const QString &text);

// Reads date texts written in another date-text form (a task file's header names the form its
// dates were written in) and rewrites them in the running form.
class TDateTextReader
{
public:
    // `format` in Qt's date-format letters: "d" or "dd", "M" or "MM", and "yy" or "yyyy" once
    // each, in any order, between any literal text without digits ('quoted' text too); then,
    // optionally, a time of day in Qt's time letters (H, h, m, s, z, AP, t), as in
    // "dd/MM/yyyy HH:mm". Day and month read with or without a leading zero, "yy" as 2000-2099.
    // Anything else (month or weekday names, a field twice, a time first) makes a reader that is
    // not Valid() and reads nothing.
    explicit TDateTextReader(const QString &format);

    bool Valid() const { return m_valid; }
    // Valid and the form dates are written in now (ShortDateFormat): texts need no change.
    bool IsRunningForm() const;
    // Strict parse of a date (no time after it) in this form, like TryStrToDate.
    bool TryRead(QStringView text, QDate &date) const;
    // `text` with its date rewritten in the running form and what follows it (a time of day)
    // kept: as "HH:mm" (or "HH:mm:ss") after a blank when it reads in the form's time part,
    // otherwise as it is, when it begins with a blank. False, `text` unchanged, when the date
    // does not read in this form.
    bool ToRunningForm(QString &text) const;

private:
    struct TToken {
        char Field = 0; // 'd', 'M', 'y' (four digits), 'Y' (two digits); 0 for literal text
        QString Literal;
    };
    // Reads the date at the start of `text`; `end` is where the date's text ends.
    bool ReadDatePart(QStringView text, QDate &date, qsizetype &end) const;

    bool m_valid = false;
    // The running form's shape ("dd", "MM", "yyyy" joined by one character, no time): read by
    // the same code as TryStrToDate, the fast way.
    bool m_simple = false;
    char m_order[3] = {'d', 'M', 'y'};
    QChar m_separator;
    std::vector<TToken> m_tokens;
    QString m_timeFormat; // the form after the date ("' 'HH:mm"); empty when it has no time
    QString m_format;
};

// The last `count` characters of the text (all of it when shorter, none when count <= 0).
QString RightText(const QString &text, int count);
