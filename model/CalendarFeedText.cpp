#include "model/CalendarFeedText.h"

#include "model/IcalHandles.h"

#include <memory>
#include <stdexcept>

namespace {

std::string Taken(char *text, const char *what)
{
    if (!text)
        throw std::runtime_error(std::string("libical could not write ") + what);
    return TakeIcalText(text);
}

void Add(icalcomponent *component, icalproperty *property)
{
    if (!property)
        throw std::runtime_error("libical could not make a property of the calendar feed");
    icalcomponent_add_property(component, property);
}

// A text as libical is to write it: UTF-8 without the control characters the format does not
// allow. TAB stays (the format allows it, and libical writes it as it is); a CR LF or a lone CR
// becomes LF, which libical writes as "\n"; a lone surrogate becomes U+FFFD.
QByteArray CleanText(QStringView text)
{
    QString clean;
    clean.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == 0x7F) {
            if (c == '\t' || c == '\n') {
                clean += QChar(c);
            } else if (c == '\r') {
                if (i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                clean += u'\n';
            }
        } else if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                clean += text[i];
                clean += text[i + 1];
                ++i;
            } else {
                clean += QChar(QChar::ReplacementCharacter);
            }
        } else {
            clean += QChar(c);
        }
    }
    return clean.toUtf8();
}

icaltimetype IcalDate(const QDate &date)
{
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.is_date = 1;
    return t;
}

icaldurationtype Duration(bool before, int days, int hours)
{
    icaldurationtype d = icaldurationtype_null_duration();
    d.is_neg = before ? 1 : 0;
    d.days = static_cast<unsigned int>(days);
    d.hours = static_cast<unsigned int>(hours);
    return d;
}

} // namespace

std::string FeedEventText(const TFeedEventFields &fields)
{
    const TIcalComponentPtr event(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    icalcomponent *e = event.get();
    Add(e, icalproperty_new_uid(fields.Uid.constData()));
    Add(e, NewIcalTimeProperty(ICAL_DTSTART_PROPERTY, IcalDate(fields.Due)));
    // A length rather than an end date: the day after 31 December 9999 has no date.
    Add(e, icalproperty_new_duration(Duration(false, 1, 0)));
    const QByteArray summary = CleanText(fields.Summary);
    Add(e, icalproperty_new_summary(summary.constData()));
    if (!fields.Category.isEmpty()) {
        // CATEGORIES is a list: libical writes a comma in it as it is, a separator. A name with a
        // comma stays one category with U+201A, which looks the same, in its place.
        QString category = fields.Category;
        category.replace(u',', QChar(0x201A));
        Add(e, icalproperty_new_categories(CleanText(category).constData()));
    }
    Add(e, icalproperty_new_description(CleanText(fields.Description).constData()));
    Add(e, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    if (fields.ReminderDaysBack > 0) {
        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        if (!alarm)
            throw std::runtime_error("libical could not make a reminder of the calendar feed");
        icalcomponent_add_component(e, alarm); // owned by the event from here on
        Add(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        Add(alarm, icalproperty_new_description(summary.constData()));
        // From the start of the day: 9:00 of the day `ReminderDaysBack` days before is 15 hours
        // before the start of the day after that.
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        trigger.duration = Duration(true, fields.ReminderDaysBack - 1, 15);
        Add(alarm, icalproperty_new_trigger(trigger));
    }
    return Taken(icalcomponent_as_ical_string_r(e), "an event of the calendar feed");
}

TFeedFrame FeedFrame(const QString &calendarName)
{
    const TIcalComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent *c = calendar.get();
    Add(c, icalproperty_new_version("2.0"));
    Add(c, icalproperty_new_prodid("-//Tidora//Tidora deadlines//EN"));
    Add(c, icalproperty_new_calscale("GREGORIAN"));
    // How often subscribers fetch the feed again: in the standard property (which libical writes
    // with the VALUE=DURATION it requires) and in the older one some apps still read.
    const icaldurationtype hour = Duration(false, 0, 1);
    Add(c, icalproperty_new_refreshinterval(hour));
    const std::string hourText = Taken(icaldurationtype_as_ical_string_r(hour), "a duration");
    icalproperty *ttl = icalproperty_new_x(hourText.c_str());
    Add(c, ttl);
    icalproperty_set_x_name(ttl, "X-PUBLISHED-TTL");
    icalproperty *name = icalproperty_new_x(CleanText(calendarName).constData());
    Add(c, name);
    icalproperty_set_x_name(name, "X-WR-CALNAME");

    const std::string text = Taken(icalcomponent_as_ical_string_r(c), "the calendar feed");
    const size_t end = text.rfind("END:VCALENDAR");
    if (end == std::string::npos)
        throw std::runtime_error("libical wrote a calendar without its end");
    return {text.substr(0, end), text.substr(end)};
}

QByteArray FeedStampValue(const QDateTime &moment)
{
    const icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(
                                                             moment.toSecsSinceEpoch()),
                                                         0, icaltimezone_get_utc_timezone());
    return QByteArray::fromStdString(Taken(icaltime_as_ical_string_r(t), "a moment"));
}

std::string FeedStampLines(const QByteArray &stamp, int sequence)
{
    const icaltimetype t = icaltime_from_string(stamp.constData());
    if (icaltime_is_null_time(t) || !icaltime_is_utc(t))
        throw std::runtime_error("not a UTC moment: " + stamp.toStdString());
    const TIcalPropertyPtr properties[] = {TIcalPropertyPtr(icalproperty_new_dtstamp(t)),
                                           TIcalPropertyPtr(icalproperty_new_lastmodified(t)),
                                           TIcalPropertyPtr(icalproperty_new_sequence(sequence))};
    std::string lines;
    for (const TIcalPropertyPtr &property : properties) {
        if (!property)
            throw std::runtime_error("libical could not make the stamp of an event");
        lines += Taken(icalproperty_as_ical_string_r(property.get()), "the stamp of an event");
    }
    return lines;
}
