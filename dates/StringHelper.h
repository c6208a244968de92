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

// The last `count` characters of the text (all of it when shorter, none when count <= 0).
QString RightText(const QString &text, int count);
