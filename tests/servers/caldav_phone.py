"""A phone's tasks app for the tests: another CalDAV client (python3-caldav) on the collection.

Usage: caldav_phone.py URL USER PASSWORD COMMAND [ARGS]

  add SUMMARY YYYY-MM-DD     adds a VTODO due that day; prints its UID
  complete SUMMARY           completes the VTODO with that summary
  retitle SUMMARY NEW        changes its SUMMARY
  alarm-zone SUMMARY         gives it a VALARM and a DUE at 09:00 Europe/Rome (same day)
  show SUMMARY               prints its iCalendar text
  delete SUMMARY             deletes the VTODO with that summary
  list                       prints the summary of every VTODO, one a line
"""
import datetime
import sys

import caldav
import icalendar


def find(calendar, summary):
    for todo in calendar.todos(include_completed=True):
        component = icalendar.Calendar.from_ical(todo.data).walk('VTODO')[0]
        if str(component.get('SUMMARY')) == summary:
            return todo
    sys.exit('no task named ' + summary)


def edit(todo, change):
    cal = icalendar.Calendar.from_ical(todo.data)
    component = cal.walk('VTODO')[0]
    change(component)
    todo.data = cal.to_ical().decode()
    todo.save()


def main():
    url, user, password, command = sys.argv[1:5]
    args = sys.argv[5:]
    client = caldav.DAVClient(url=url, username=user, password=password)
    calendar = client.calendar(url=url)
    if command == 'add':
        todo = calendar.save_todo(summary=args[0],
                                  due=datetime.date.fromisoformat(args[1]))
        print(icalendar.Calendar.from_ical(todo.data).walk('VTODO')[0]['UID'])
    elif command == 'complete':
        find(calendar, args[0]).complete()
    elif command == 'retitle':
        edit(find(calendar, args[0]), lambda c: c.__setitem__('SUMMARY', args[1]))
    elif command == 'alarm-zone':
        def change(c):
            day = c.decoded('DUE')
            if isinstance(day, datetime.datetime):
                day = day.date()
            del c['DUE']
            due = icalendar.vDDDTypes(datetime.datetime(day.year, day.month, day.day, 9, 0))
            due.params['TZID'] = 'Europe/Rome'
            c['DUE'] = due
            alarm = icalendar.Alarm()
            alarm.add('ACTION', 'DISPLAY')
            alarm.add('DESCRIPTION', 'Reminder')
            alarm.add('TRIGGER', datetime.timedelta(hours=-1))
            c.add_component(alarm)
        edit(find(calendar, args[0]), change)
    elif command == 'delete':
        find(calendar, args[0]).delete()
    elif command == 'list':
        for todo in calendar.todos(include_completed=True):
            component = icalendar.Calendar.from_ical(todo.data).walk('VTODO')[0]
            print(str(component.get('SUMMARY')))
    elif command == 'show':
        sys.stdout.write(find(calendar, args[0]).data)
    else:
        sys.exit('unknown command ' + command)


if __name__ == '__main__':
    main()
