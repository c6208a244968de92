#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Reads a feed file with a real iCalendar parser (Debian's python3-icalendar, through
// parse_feed.py): {"events": [{uid, dtstamp, start, end, summary, categories, description,
// rrule, alarms}], "errors": [...]}. An empty object (and a warning) when the parser fails.
QJsonObject ParseFeedFile(const QString &path);

// What the parser forgives, checked on the bytes: CRLF after every line and nowhere else, no line
// over 75 octets, no fold inside a UTF-8 sequence, one DTSTAMP and one UID in every event, no UID
// twice. Empty when all holds, else what failed.
QString FeedFormatProblem(const QByteArray &feed);

// The content lines of a feed with the folds undone.
QList<QByteArray> UnfoldedLines(const QByteArray &feed);

// "summary@yyyy-MM-dd" of every event, sorted.
QStringList EventDays(const QJsonObject &parsed);

// Moves the file's modification time back, so that a rewrite would show; returns the new time.
QDateTime Backdate(const QString &path);
