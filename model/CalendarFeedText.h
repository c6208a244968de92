#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <string>

// The iCalendar text of the calendar feed, written by libical: its escaping, its folding at 75
// octets (never inside a UTF-8 sequence), its CRLF line ends, its dates and durations.

// What one event of the feed shows.
struct TFeedEventFields {
    QByteArray Uid;
    QDate Due; // an all-day event of one day
    QString Summary;
    QString Category;         // none when empty
    QString Description;      // lines separated by '\n'
    int ReminderDaysBack = 0; // a reminder at 9:00 this many days before Due; none below 1
};

// The event from BEGIN:VEVENT to END:VEVENT (CRLF included) without DTSTAMP, LAST-MODIFIED and
// SEQUENCE, its UID line first. Control characters of the texts other than TAB and line breaks,
// which the format does not allow, are left out; a lone surrogate becomes U+FFFD. Throws
// std::runtime_error when libical cannot write the event.
std::string FeedEventText(const TFeedEventFields &fields);

// The calendar around the events: from BEGIN:VCALENDAR to the last line before the events, and
// the END:VCALENDAR line.
struct TFeedFrame {
    std::string Header;
    std::string Footer;
};
TFeedFrame FeedFrame(const QString &calendarName);

// A UTC moment as the feed writes it, yyyymmddThhmmssZ.
QByteArray FeedStampValue(const QDateTime &moment);

// The DTSTAMP, LAST-MODIFIED (both `stamp`, a FeedStampValue) and SEQUENCE lines of an event.
std::string FeedStampLines(const QByteArray &stamp, int sequence);
