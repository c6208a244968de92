#include "model/VTodoMapping.h"

#include "dates/StringHelper.h"
#include "model/IcalHandles.h"

#include <QCryptographicHash>
#include <QRegularExpression>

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

// The date of a task's date text; invalid for empty text.
QDate TaskDate(const QString &text)
{
    if (text.isEmpty())
        return QDate();
    QDate date;
    if (TryStrToDate(text, date))
        return date;
    return TaskDateValue(text).date();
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
    case 'g':
        return std::make_pair(count, ICAL_DAILY_RECURRENCE);
    case 'w':
        return std::make_pair(count, ICAL_WEEKLY_RECURRENCE);
    case 'm':
        return std::make_pair(count, ICAL_MONTHLY_RECURRENCE);
    default:
        return std::make_pair(count, ICAL_YEARLY_RECURRENCE);
    }
}

QString CodeOf(int count, icalrecurrencetype_frequency freq)
{
    const char *letter = freq == ICAL_DAILY_RECURRENCE    ? "d"
                         : freq == ICAL_WEEKLY_RECURRENCE ? "w"
                         : freq == ICAL_MONTHLY_RECURRENCE ? "m"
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
                                || r.freq == ICAL_MONTHLY_RECURRENCE
                                || r.freq == ICAL_YEARLY_RECURRENCE;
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
    case ICAL_STATUS_COMPLETED:
        return TState::Completed;
    case ICAL_STATUS_CANCELLED:
        return TState::Cancelled;
    case ICAL_STATUS_INPROCESS:
        return TState::InProcess;
    default:
        break;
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

QDate PropertyDate(icalcomponent *todo, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(todo, kind);
    if (!p)
        return QDate();
    const icaltimetype t = kind == ICAL_DUE_PROPERTY       ? icalproperty_get_due(p)
                           : kind == ICAL_DTSTART_PROPERTY ? icalproperty_get_dtstart(p)
                           : kind == ICAL_CREATED_PROPERTY ? icalproperty_get_created(p)
                                                           : icalproperty_get_dtstamp(p);
    return DateOf(t);
}

TTaskItem TaskOf(icalcomponent *todo, const QString &uid)
{
    TTaskItem task;
    task.StableID = VTodoTaskID(uid);
    task.SetTitle(Text(icalproperty_get_summary(
        icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY))));
    const QDate start = PropertyDate(todo, ICAL_DTSTART_PROPERTY);
    QDate due = PropertyDate(todo, ICAL_DUE_PROPERTY);
    if (!due.isValid())
        due = start;
    if (!due.isValid())
        due = PropertyDate(todo, ICAL_CREATED_PROPERTY);
    if (!due.isValid())
        due = PropertyDate(todo, ICAL_DTSTAMP_PROPERTY);
    if (due.isValid())
        task.DueDate = DateToText(due);
    if (start.isValid() && (!due.isValid() || start <= due))
        task.StartDate = DateToText(start);
    task.ImageIndex = ColourOf(todo);
    task.Recurring = CodeOfRules(todo);
    return task;
}

// The one VTODO of a calendar object, or the reason there is none to show.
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
    int todos = 0, others = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VTODO_COMPONENT) {
            ++todos;
            found.Todo = c;
        } else if (kind != ICAL_VTIMEZONE_COMPONENT) {
            ++others;
        }
    }
    if (todos == 0 && others == 0) {
        found.Todo = nullptr;
        found.Reason = QStringLiteral("no component");
        return found;
    }
    found.Kind = TVTodoKind::Hidden;
    if (todos == 0 || others > 0) {
        found.Todo = nullptr;
        found.Reason = QStringLiteral("other components");
        return found;
    }
    if (todos > 1
        || icalcomponent_get_first_property(found.Todo, ICAL_RECURRENCEID_PROPERTY)) {
        found.Todo = nullptr;
        found.Reason = QStringLiteral("recurrence overrides");
        return found;
    }
    if (!icalcomponent_get_first_property(found.Todo, ICAL_UID_PROPERTY)) {
        found.Todo = nullptr;
        found.Reason = QStringLiteral("no UID");
        return found;
    }
    if (Text(icalcomponent_get_summary(found.Todo)).trimmed().isEmpty()) {
        found.Todo = nullptr;
        found.Reason = QStringLiteral("no SUMMARY");
        return found;
    }
    found.Kind = TVTodoKind::Task;
    return found;
}

// ---- writing ----

icaltimetype TimeOf(icalproperty *p)
{
    return icalproperty_isa(p) == ICAL_DUE_PROPERTY ? icalproperty_get_due(p)
                                                    : icalproperty_get_dtstart(p);
}

// Sets DUE or DTSTART to the date of `dateText` (removes it for no date). A date-time keeps its
// time of day and its zone (TZID, UTC or floating) with the new date: the date is what changed
// here, and DUE and DTSTART must keep one value type. A property that was not there is written
// like the other one when that is a date-time, else as a plain date.
void SetDateProperty(icalcomponent *todo, icalproperty_kind kind, const QString &dateText)
{
    const QDate date = TaskDate(dateText);
    icalproperty *old = icalcomponent_get_first_property(todo, kind);
    icalproperty *other = icalcomponent_get_first_property(
        todo, kind == ICAL_DUE_PROPERTY ? ICAL_DTSTART_PROPERTY : ICAL_DUE_PROPERTY);
    icalproperty *model = old ? old : other;
    const bool timed = model && !TimeOf(model).is_date;
    // The zone parameter and the time of day of the model, taken before the old property goes.
    icalparameter *tzid =
        timed ? icalproperty_get_first_parameter(model, ICAL_TZID_PARAMETER) : nullptr;
    TIcalParameterPtr zone(tzid ? icalparameter_new_clone(tzid) : nullptr);
    icaltimetype t = timed ? TimeOf(model) : icaltime_null_date();
    RemoveAll(todo, kind);
    if (!date.isValid())
        return;
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.is_date = timed ? 0 : 1;
    icalproperty *p = NewIcalTimeProperty(kind, t);
    if (!p)
        return;
    if (!timed)
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    else if (zone)
        icalproperty_add_parameter(p, zone.release());
    icalcomponent_add_property(todo, p);
}

void SetColour(icalcomponent *todo, int colour, const QDateTime &now)
{
    RemoveAll(todo, ICAL_STATUS_PROPERTY);
    RemoveAll(todo, ICAL_COMPLETED_PROPERTY);
    const TState state = StateForColour(colour);
    icalcomponent_add_property(todo, icalproperty_new_status(
                                         state == TState::Completed   ? ICAL_STATUS_COMPLETED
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
// `shown` is null).
void WriteChanges(icalcomponent *todo, const TTaskItem &task, const TTaskItem *shown,
                  const QDateTime &now)
{
    const TTaskItem t = TaskAsVTodoShows(task);
    if (!shown || shown->Title != t.Title) {
        RemoveAll(todo, ICAL_SUMMARY_PROPERTY);
        icalcomponent_add_property(todo, icalproperty_new_summary(t.Title.toUtf8().constData()));
    }
    if (!shown || TaskDate(shown->DueDate) != TaskDate(t.DueDate))
        SetDateProperty(todo, ICAL_DUE_PROPERTY, t.DueDate);
    if (!shown || TaskDate(shown->StartDate) != TaskDate(t.StartDate))
        SetDateProperty(todo, ICAL_DTSTART_PROPERTY, t.StartDate);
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
    WriteChanges(todo, task, nullptr, now);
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
    WriteChanges(todo, task, &shown, now);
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
    const QDate due = TaskDate(task.DueDate);
    const QDate start = TaskDate(task.StartDate);
    shown.DueDate = due.isValid() ? DateToText(due) : QString();
    shown.StartDate = start.isValid() && (!due.isValid() || start <= due) ? DateToText(start)
                                                                           : QString();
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
