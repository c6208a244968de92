#include "model/VTodoMapping.h"

#include "dates/StringHelper.h"
#include "model/IcalHandles.h"
#include "model/TaskDateKey.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTime>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char kColourProperty[] = "X-TIDORA-COLOUR";

TIcalComponentPtr Parse(const QByteArray &ics)
{
    // libical reports errors through a global flag as well; the parsed tree is what counts.
    icalerror_clear_errno();
    return TIcalComponentPtr(icalcomponent_new_from_string(ics.constData()));
}

QByteArray Serialize(icalcomponent *c)
{
    return QByteArray::fromStdString(TakeIcalText(icalcomponent_as_ical_string_r(c)));
}

QString Text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

QDate DateOf(const icaltimetype &t)
{
    if (icaltime_is_null_time(t))
        return QDate();
    return QDate(t.year, t.month, t.day);
}

icaltimetype IcalUtc(const QDateTime &moment)
{
    return icaltime_from_timet_with_zone(time_t(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

std::vector<icalproperty *> Properties(icalcomponent *c, icalproperty_kind kind)
{
    std::vector<icalproperty *> found;
    for (icalproperty *p = icalcomponent_get_first_property(c, kind); p;
         p = icalcomponent_get_next_property(c, kind))
        found.push_back(p);
    return found;
}

void RemoveAll(icalcomponent *c, icalproperty_kind kind)
{
    for (icalproperty *p : Properties(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

icalproperty *ColourProperty(icalcomponent *todo)
{
    for (icalproperty *p : Properties(todo, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(p), kColourProperty) == 0)
            return p;
    }
    return nullptr;
}

// A day with, for a date-time, its time of day: what a task's date text holds. Invalid Date for
// no date; invalid Time for a date alone.
struct TMoment {
    QDate Date;
    QTime Time;

    bool IsValid() const { return Date.isValid(); }
    bool Timed() const { return Time.isValid(); }
    QDateTime Value() const { return QDateTime(Date, Timed() ? Time : QTime(0, 0)); }
};

// The moment of a task's date text: a date alone, or a date with the time of day after it.
TMoment TaskMoment(const QString &text)
{
    TMoment m;
    if (text.isEmpty())
        return m;
    if (TryStrToDate(text, m.Date))
        return m;
    QDateTime value;
    if (ParseTaskDateText(text, &value)) {
        m.Date = value.date();
        m.Time = value.time();
    }
    return m;
}

// The date text of a moment: the time of day as 24-hour hours and minutes (and seconds when
// there are any), which the date-text reader takes in every locale.
QString MomentText(const TMoment &m)
{
    if (!m.IsValid())
        return QString();
    QString text = DateToText(m.Date);
    if (m.Timed())
        text += u' '
            + m.Time.toString(m.Time.second() != 0 ? QStringLiteral("HH:mm:ss")
                                                   : QStringLiteral("HH:mm"));
    return text;
}

// The moment an iCalendar time shows here: a date as a date, a UTC time as the local time (and
// day) of that instant, a time in a zone or floating as written.
TMoment MomentOf(const icaltimetype &t)
{
    TMoment m;
    if (icaltime_is_null_time(t))
        return m;
    m.Date = QDate(t.year, t.month, t.day);
    if (t.is_date)
        return m;
    m.Time = QTime(t.hour, t.minute, t.second);
    if (icaltime_is_utc(t)) {
        const QDateTime local = QDateTime(m.Date, m.Time, Qt::UTC).toLocalTime();
        if (local.isValid()) {
            m.Date = local.date();
            m.Time = local.time();
        }
    }
    return m;
}

// A start not later than the due date: a date alone on either side compares by day.
bool StartNotAfterDue(const TMoment &start, const TMoment &due)
{
    if (!start.Timed() || !due.Timed())
        return start.Date <= due.Date;
    return start.Value() <= due.Value();
}

// ---- recurrence ----

// A code of the written form: the count and the frequency, or nothing.
std::optional<std::pair<int, icalrecurrencetype_frequency>> CodeParts(const QString &code)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,4})([dgwmya])$"));
    const QRegularExpressionMatch m = form.match(code);
    if (!m.hasMatch())
        return std::nullopt;
    const int count = m.captured(1).toInt();
    if (count < 1)
        return std::nullopt;
    switch (m.captured(2).at(0).unicode()) {
    case 'd':
    case 'g': return std::make_pair(count, ICAL_DAILY_RECURRENCE);
    case 'w': return std::make_pair(count, ICAL_WEEKLY_RECURRENCE);
    case 'm': return std::make_pair(count, ICAL_MONTHLY_RECURRENCE);
    default: return std::make_pair(count, ICAL_YEARLY_RECURRENCE);
    }
}

QString CodeOf(int count, icalrecurrencetype_frequency freq)
{
    const char *letter = freq == ICAL_DAILY_RECURRENCE ? "d"
        : freq == ICAL_WEEKLY_RECURRENCE               ? "w"
        : freq == ICAL_MONTHLY_RECURRENCE              ? "m"
                                                       : "y";
    return QString::number(count) + QLatin1String(letter);
}

QString CanonicalCode(const QString &code)
{
    const auto parts = CodeParts(code);
    return parts ? CodeOf(parts->first, parts->second) : QString();
}

bool ArrayEmpty(const short *values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The code of the VTODO's RRULE when the code can express it (one rule, a plain frequency with
// an interval and nothing else), else empty.
QString CodeOfRules(icalcomponent *todo)
{
    const std::vector<icalproperty *> rules = Properties(todo, ICAL_RRULE_PROPERTY);
    if (rules.size() != 1)
        return QString();
    const icalrecurrencetype r = icalproperty_get_rrule(rules.front());
    const bool plainFrequency = r.freq == ICAL_DAILY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE
        || r.freq == ICAL_MONTHLY_RECURRENCE || r.freq == ICAL_YEARLY_RECURRENCE;
    if (!plainFrequency || r.count != 0 || !icaltime_is_null_time(r.until)
        || (r.rscale && *r.rscale) || !ArrayEmpty(r.by_second) || !ArrayEmpty(r.by_minute)
        || !ArrayEmpty(r.by_hour) || !ArrayEmpty(r.by_day) || !ArrayEmpty(r.by_month_day)
        || !ArrayEmpty(r.by_year_day) || !ArrayEmpty(r.by_week_no) || !ArrayEmpty(r.by_month)
        || !ArrayEmpty(r.by_set_pos))
        return QString();
    return CodeOf(r.interval < 1 ? 1 : r.interval, r.freq);
}

// ---- colour ----

enum class TState { NeedsAction, InProcess, Completed, Cancelled };

TState StateOf(icalcomponent *todo)
{
    icalproperty *status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
    const icalproperty_status value = status ? icalproperty_get_status(status) : ICAL_STATUS_NONE;
    switch (value) {
    case ICAL_STATUS_COMPLETED: return TState::Completed;
    case ICAL_STATUS_CANCELLED: return TState::Cancelled;
    case ICAL_STATUS_INPROCESS: return TState::InProcess;
    default: break;
    }
    // A client that keeps no STATUS marks completion by the COMPLETED moment alone.
    if (!status && icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY))
        return TState::Completed;
    return TState::NeedsAction;
}

TState StateForColour(int colour)
{
    if (colour == 0)
        return TState::Completed;
    if (colour == 2 || colour == 3)
        return TState::InProcess;
    return TState::NeedsAction;
}

bool HighPriority(icalcomponent *todo)
{
    icalproperty *p = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY);
    if (!p)
        return false;
    const int priority = icalproperty_get_priority(p);
    return priority >= 1 && priority <= 4;
}

int ColourOf(icalcomponent *todo)
{
    const TState state = StateOf(todo);
    const bool high = HighPriority(todo);
    if (icalproperty *x = ColourProperty(todo)) {
        bool ok = false;
        const int colour = Text(icalproperty_get_x(x)).trimmed().toInt(&ok);
        if (ok && state == StateForColour(colour) && (colour == 0 || (colour == 4) == high))
            return colour;
    }
    if (state == TState::Completed || state == TState::Cancelled)
        return 0;
    if (icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY))
        return 5;
    if (high)
        return 4;
    if (state == TState::InProcess)
        return 2;
    return 1;
}

// ---- reading ----

icaltimetype TimeOf(icalproperty *p)
{
    switch (icalproperty_isa(p)) {
    case ICAL_DUE_PROPERTY: return icalproperty_get_due(p);
    case ICAL_DTSTART_PROPERTY: return icalproperty_get_dtstart(p);
    case ICAL_CREATED_PROPERTY: return icalproperty_get_created(p);
    default: return icalproperty_get_dtstamp(p);
    }
}

icaltimetype PropertyTime(icalcomponent *todo, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(todo, kind);
    return p ? TimeOf(p) : icaltime_null_time();
}

// DTSTART + DURATION, the due moment of a VTODO written with a duration; null without both. A
// start date takes whole days only (a date has no time of day to add hours to).
icaltimetype StartPlusDuration(icalcomponent *todo)
{
    icalproperty *start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    icalproperty *duration = icalcomponent_get_first_property(todo, ICAL_DURATION_PROPERTY);
    if (!start || !duration)
        return icaltime_null_time();
    const icaltimetype from = icalproperty_get_dtstart(start);
    icaldurationtype d = icalproperty_get_duration(duration);
    if (icaltime_is_null_time(from) || icaldurationtype_is_bad_duration(d))
        return icaltime_null_time();
    if (from.is_date)
        d.hours = d.minutes = d.seconds = 0;
    return icaltime_add(from, d);
}

// The due moment a VTODO states: DUE, else DTSTART + DURATION.
icaltimetype StatedDue(icalcomponent *todo)
{
    const icaltimetype due = PropertyTime(todo, ICAL_DUE_PROPERTY);
    return icaltime_is_null_time(due) ? StartPlusDuration(todo) : due;
}

TTaskItem TaskOf(icalcomponent *todo, const QString &uid)
{
    TTaskItem task;
    task.StableID = VTodoTaskID(uid);
    task.SetTitle(Text(
        icalproperty_get_summary(icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY))));
    const TMoment start = MomentOf(PropertyTime(todo, ICAL_DTSTART_PROPERTY));
    TMoment due = MomentOf(StatedDue(todo));
    if (!due.IsValid())
        due = start;
    // The moments of making and stamping stand in for a day, not for a time of day.
    if (!due.IsValid())
        due.Date = DateOf(PropertyTime(todo, ICAL_CREATED_PROPERTY));
    if (!due.IsValid())
        due.Date = DateOf(PropertyTime(todo, ICAL_DTSTAMP_PROPERTY));
    task.DueDate = MomentText(due);
    if (start.IsValid() && (!due.IsValid() || StartNotAfterDue(start, due)))
        task.StartDate = MomentText(start);
    task.ImageIndex = ColourOf(todo);
    task.Recurring = CodeOfRules(todo);
    return task;
}

// The VTODO of a calendar object that shows as a task, or the reason there is none.
struct TFound {
    icalcomponent *Todo = nullptr;
    TVTodoKind Kind = TVTodoKind::Broken;
    QString Reason;
};

TFound FindTodo(icalcomponent *root)
{
    TFound found;
    if (!root) {
        found.Reason = QStringLiteral("not iCalendar");
        return found;
    }
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        found.Reason = QStringLiteral("no VCALENDAR");
        return found;
    }
    std::vector<icalcomponent *> todos;
    int others = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VTODO_COMPONENT)
            todos.push_back(c);
        else if (kind != ICAL_VTIMEZONE_COMPONENT)
            ++others;
    }
    if (todos.empty() && others == 0) {
        found.Reason = QStringLiteral("no component");
        return found;
    }
    found.Kind = TVTodoKind::Hidden;
    if (todos.empty() || others > 0) {
        found.Reason = QStringLiteral("other components");
        return found;
    }
    // A recurring to-do with overrides of some of its instances: the master (the one without
    // RECURRENCE-ID) is the task, and the overrides stay as they are beside it.
    icalcomponent *master = nullptr;
    const QString uid = Text(icalcomponent_get_uid(todos.front()));
    for (icalcomponent *todo : todos) {
        if (Text(icalcomponent_get_uid(todo)) != uid) {
            found.Reason = QStringLiteral("several to-dos");
            return found;
        }
        if (!icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY)) {
            if (master) {
                found.Reason = QStringLiteral("several to-dos");
                return found;
            }
            master = todo;
        }
    }
    if (!master) {
        found.Reason = QStringLiteral("recurrence overrides");
        return found;
    }
    if (!icalcomponent_get_first_property(master, ICAL_UID_PROPERTY)) {
        found.Reason = QStringLiteral("no UID");
        return found;
    }
    if (Text(icalcomponent_get_summary(master)).trimmed().isEmpty()) {
        found.Reason = QStringLiteral("no SUMMARY");
        return found;
    }
    found.Todo = master;
    found.Kind = TVTodoKind::Task;
    return found;
}

// ---- writing ----

// How a time of day is written: floating, in UTC, or in a named zone (the TZID parameter).
struct TZoneForm {
    bool Utc = false;
    QByteArray Tzid;
};

// The form of the first date-time among `properties` (null ones skipped); floating when none
// is a date-time.
TZoneForm ZoneFormOf(std::initializer_list<icalproperty *> properties)
{
    TZoneForm form;
    for (icalproperty *p : properties) {
        if (!p || TimeOf(p).is_date)
            continue;
        if (icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            form.Tzid = QByteArray(icalparameter_get_tzid(tzid));
        else
            form.Utc = icaltime_is_utc(TimeOf(p));
        break;
    }
    return form;
}

// DUE or DTSTART of a moment: a date alone as VALUE=DATE, a time of day as a date-time in
// `form` (a UTC one is the instant of that local time). Nothing for no moment.
void AddTimeProperty(icalcomponent *todo, icalproperty_kind kind, const TMoment &m,
                     const TZoneForm &form)
{
    if (!m.IsValid())
        return;
    icaltimetype t = icaltime_null_date();
    QDate date = m.Date;
    QTime time = m.Time;
    if (m.Timed() && form.Utc) {
        const QDateTime utc = m.Value().toUTC();
        if (utc.isValid()) {
            date = utc.date();
            time = utc.time();
        }
    }
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    if (m.Timed()) {
        t.is_date = 0;
        t.hour = time.hour();
        t.minute = time.minute();
        t.second = time.second();
        if (form.Utc)
            t.zone = icaltimezone_get_utc_timezone();
    }
    icalproperty *p = NewIcalTimeProperty(kind, t);
    if (!p)
        return;
    if (!m.Timed())
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    else if (!form.Utc && !form.Tzid.isEmpty())
        icalproperty_add_parameter(p, icalparameter_new_tzid(form.Tzid.constData()));
    icalcomponent_add_property(todo, p);
}

// DUE and DTSTART of the task as it shows in a VTODO (one value type, the start before the due
// moment or left out), in the zone form the copy's own date-times use; DURATION goes, DUE
// states the end.
void SetDates(icalcomponent *todo, const TTaskItem &shown)
{
    const TZoneForm form = ZoneFormOf(
        {icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY),
         icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY)});
    RemoveAll(todo, ICAL_DUE_PROPERTY);
    RemoveAll(todo, ICAL_DTSTART_PROPERTY);
    RemoveAll(todo, ICAL_DURATION_PROPERTY);
    AddTimeProperty(todo, ICAL_DUE_PROPERTY, TaskMoment(shown.DueDate), form);
    AddTimeProperty(todo, ICAL_DTSTART_PROPERTY, TaskMoment(shown.StartDate), form);
}

// A copy another client wrote with DURATION gets the DUE it means instead: DUE and DURATION
// never stand together, and a later change of the due date here has one property to move.
void DurationToDue(icalcomponent *todo)
{
    if (!icalcomponent_get_first_property(todo, ICAL_DURATION_PROPERTY))
        return;
    if (!icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
        icalproperty *start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
        const icaltimetype due = StartPlusDuration(todo);
        icalproperty *p = icaltime_is_null_time(due) ? nullptr
                                                     : NewIcalTimeProperty(ICAL_DUE_PROPERTY, due);
        if (p) {
            if (due.is_date)
                icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
            else if (icalparameter *tzid = icalproperty_get_first_parameter(start,
                                                                            ICAL_TZID_PARAMETER))
                icalproperty_add_parameter(p, icalparameter_new_clone(tzid));
            icalcomponent_add_property(todo, p);
        }
    }
    RemoveAll(todo, ICAL_DURATION_PROPERTY);
}

// The instant of a DUE or DTSTART for comparing the two: in its VTIMEZONE or the zone its TZID
// names when there is one, else as written.
icaltimetype Instant(icalcomponent *root, icalproperty *p)
{
    icaltimetype t = TimeOf(p);
    if (t.is_date || t.zone)
        return t;
    if (icalparameter *param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const char *tzid = icalparameter_get_tzid(param);
        icaltimezone *zone = root ? icalcomponent_get_timezone(root, tzid) : nullptr;
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(tzid);
        t.zone = zone;
    }
    return t;
}

// What every written VTODO holds to, whatever the copy held: DTSTART of DUE's value type (a
// start date becomes the start of its day, a start time its day) and before DUE, or no DTSTART.
void KeepStartBeforeDue(icalcomponent *root, icalcomponent *todo)
{
    icalproperty *due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    icalproperty *start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    if (!due || !start)
        return;
    const icaltimetype dueTime = TimeOf(due);
    icaltimetype startTime = TimeOf(start);
    if (dueTime.is_date != startTime.is_date) {
        const TZoneForm form = ZoneFormOf({due});
        TMoment m = MomentOf(startTime);
        m.Time = dueTime.is_date ? QTime() : QTime(0, 0);
        // The start of the day in the due date's zone; a UTC one as the local day's start.
        RemoveAll(todo, ICAL_DTSTART_PROPERTY);
        AddTimeProperty(todo, ICAL_DTSTART_PROPERTY, m, form);
        start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
        if (!start)
            return;
    }
    if (icaltime_compare(Instant(root, due), Instant(root, start)) <= 0)
        RemoveAll(todo, ICAL_DTSTART_PROPERTY);
}

void SetColour(icalcomponent *todo, int colour, const QDateTime &now)
{
    RemoveAll(todo, ICAL_STATUS_PROPERTY);
    RemoveAll(todo, ICAL_COMPLETED_PROPERTY);
    const TState state = StateForColour(colour);
    icalcomponent_add_property(todo,
                               icalproperty_new_status(
                                   state == TState::Completed       ? ICAL_STATUS_COMPLETED
                                       : state == TState::InProcess ? ICAL_STATUS_INPROCESS
                                                                    : ICAL_STATUS_NEEDSACTION));
    icalproperty *percent = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    if (colour == 0) {
        icalcomponent_add_property(todo, icalproperty_new_completed(IcalUtc(now)));
        RemoveAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
    } else if (percent && icalproperty_get_percentcomplete(percent) >= 100) {
        RemoveAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    }
    // Gray keeps whatever priority the task had; red needs a high one, the others none.
    if (colour == 4 && !HighPriority(todo)) {
        RemoveAll(todo, ICAL_PRIORITY_PROPERTY);
        icalcomponent_add_property(todo, icalproperty_new_priority(1));
    } else if (colour != 0 && colour != 4 && HighPriority(todo)) {
        RemoveAll(todo, ICAL_PRIORITY_PROPERTY);
    }
    if (icalproperty *x = ColourProperty(todo)) {
        icalcomponent_remove_property(todo, x);
        icalproperty_free(x);
    }
    icalproperty *x = icalproperty_new_x(QByteArray::number(colour).constData());
    icalproperty_set_x_name(x, kColourProperty);
    icalcomponent_add_property(todo, x);
}

void SetRecurrence(icalcomponent *todo, const QString &code)
{
    RemoveAll(todo, ICAL_RRULE_PROPERTY);
    const auto parts = CodeParts(code);
    if (!parts)
        return;
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = parts->second;
    rule.interval = short(parts->first);
    icalcomponent_add_property(todo, icalproperty_new_rrule(rule));
}

void Restamp(icalcomponent *todo, const QDateTime &now)
{
    RemoveAll(todo, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(IcalUtc(now)));
    RemoveAll(todo, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(IcalUtc(now)));
}

// Writes into `todo` each mapped field where `task` differs from `shown` (all of them when
// `shown` is null). The dates go together: DUE and DTSTART are written as one pair.
void WriteChanges(icalcomponent *root, icalcomponent *todo, const TTaskItem &task,
                  const TTaskItem *shown, const QDateTime &now)
{
    const TTaskItem t = TaskAsVTodoShows(task);
    if (!shown || shown->Title != t.Title) {
        RemoveAll(todo, ICAL_SUMMARY_PROPERTY);
        icalcomponent_add_property(todo, icalproperty_new_summary(t.Title.toUtf8().constData()));
    }
    const TTaskItem was = shown ? TaskAsVTodoShows(*shown) : TTaskItem();
    if (!shown || was.DueDate != t.DueDate || was.StartDate != t.StartDate)
        SetDates(todo, t);
    else
        DurationToDue(todo);
    KeepStartBeforeDue(root, todo);
    if (!shown || shown->ImageIndex != t.ImageIndex)
        SetColour(todo, t.ImageIndex, now);
    if (!shown || shown->Recurring != t.Recurring)
        SetRecurrence(todo, t.Recurring);
}

} // namespace

QString VTodoTaskID(const QString &uid)
{
    if (IsStableID(uid))
        return uid;
    return QString::fromLatin1(
        QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

TVTodoRead ReadVTodo(const QByteArray &ics)
{
    TVTodoRead read;
    TIcalComponentPtr root = Parse(ics);
    const TFound found = FindTodo(root.get());
    read.Kind = found.Kind;
    read.Reason = found.Reason;
    if (!found.Todo)
        return read;
    read.Uid = Text(icalcomponent_get_uid(found.Todo));
    read.Task = TaskOf(found.Todo, read.Uid);
    if (!read.Task.IsValid()) {
        read.Kind = TVTodoKind::Hidden;
        read.Reason = QStringLiteral("no date");
    }
    return read;
}

QByteArray NewVTodo(const TTaskItem &task, const QDateTime &now)
{
    TIcalComponentPtr root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Tidora//Tidora//EN"));
    icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_component(root.get(), todo); // owned by the calendar from here
    icalcomponent_add_property(todo, icalproperty_new_uid(task.StableID.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_created(IcalUtc(now)));
    Restamp(todo, now);
    WriteChanges(root.get(), todo, task, nullptr, now);
    return Serialize(root.get());
}

QByteArray UpdateVTodo(const QByteArray &serverIcs, const TTaskItem &task, const QDateTime &now)
{
    TIcalComponentPtr root = Parse(serverIcs);
    const TFound found = FindTodo(root.get());
    if (found.Kind != TVTodoKind::Task)
        return QByteArray();
    icalcomponent *todo = found.Todo;
    const TTaskItem shown = TaskOf(todo, Text(icalcomponent_get_uid(todo)));
    // What the parser added about values it could not read is no part of the other client's data.
    RemoveAll(root.get(), ICAL_XLICERROR_PROPERTY);
    RemoveAll(todo, ICAL_XLICERROR_PROPERTY);
    WriteChanges(root.get(), todo, task, &shown, now);
    Restamp(todo, now);
    icalproperty *sequence = icalcomponent_get_first_property(todo, ICAL_SEQUENCE_PROPERTY);
    const int next = sequence ? icalproperty_get_sequence(sequence) + 1 : 1;
    RemoveAll(todo, ICAL_SEQUENCE_PROPERTY);
    icalcomponent_add_property(todo, icalproperty_new_sequence(next));
    return Serialize(root.get());
}

TTaskItem TaskAsVTodoShows(const TTaskItem &task)
{
    TTaskItem shown = task;
    const TMoment due = TaskMoment(task.DueDate);
    TMoment start = TaskMoment(task.StartDate);
    if (due.IsValid() && start.IsValid()) {
        // DTSTART takes DUE's value type, and stays only before DUE.
        start.Time = due.Timed() ? (start.Timed() ? start.Time : QTime(0, 0)) : QTime();
        if (start.Value() >= due.Value())
            start = TMoment();
    }
    shown.DueDate = MomentText(due);
    shown.StartDate = MomentText(start);
    shown.Recurring = CanonicalCode(task.Recurring);
    return shown;
}

bool SameInVTodo(const TTaskItem &a, const TTaskItem &b)
{
    const TTaskItem x = TaskAsVTodoShows(a);
    const TTaskItem y = TaskAsVTodoShows(b);
    return x.ImageIndex == y.ImageIndex && x.Title == y.Title && x.DueDate == y.DueDate
        && x.StartDate == y.StartDate && x.Recurring == y.Recurring;
}
