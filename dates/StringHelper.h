#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <stdexcept>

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
    // `format` as ShortDateFormat gives it in some locale: "dd", "MM" and "yyyy" once each, joined
    // twice by the same separator (no letter, digit, blank or quote). Any other text makes a
    // reader that is not Valid() and reads nothing.
    explicit TDateTextReader(const QString &format);

    bool Valid() const { return m_valid; }
    // Valid and the form dates are written in now (ShortDateFormat): texts need no change.
    bool IsRunningForm() const;
    // Strict parse of a date (no time after it) in this form, like TryStrToDate.
    bool TryRead(QStringView text, QDate &date) const;
    // `text` with its date part (up to the first blank) rewritten in the running form and the
    // rest (a time of day) kept as it is. False, `text` unchanged, when the date part does not
    // read in this form.
    bool ToRunningForm(QString &text) const;

private:
    bool m_valid = false;
    char m_order[3] = {'d', 'M', 'y'};
    QChar m_separator;
    QString m_format;
};

// The last `count` characters of the text (all of it when shorter, none when count <= 0).
QString RightText(const QString &text, int count);
