#!/usr/bin/python3
"""Reads an iCalendar file with the icalendar library and prints its events as JSON.

Exit status 2 when the parser reports an error in any component."""
import json
import sys

import icalendar


def text(value):
    return None if value is None else str(value)


def main():
    with open(sys.argv[1], 'rb') as f:
        data = f.read()
    cal = icalendar.Calendar.from_ical(data)
    errors = []
    events = []
    for component in cal.walk():
        if getattr(component, 'errors', None):
            errors.append([component.name, [list(map(str, e)) for e in component.errors]])
        if component.name != 'VEVENT':
            continue
        cats = component.get('categories')
        if cats is not None and hasattr(cats, 'cats'):
            cats = [str(c) for c in cats.cats]
        elif cats is not None:
            cats = [str(cats)]
        alarms = []
        for sub in component.subcomponents:
            if sub.name == 'VALARM':
                trigger = sub.decoded('trigger')
                alarms.append({'action': text(sub.get('action')),
                               'description': text(sub.get('description')),
                               'trigger_seconds': int(trigger.total_seconds())})
        start = component.decoded('dtstart')
        if component.get('dtend') is not None:
            end = component.decoded('dtend')
        else:
            try:
                end = start + component.decoded('duration')
            except OverflowError:  # the day after 31 December 9999
                end = None
        events.append({
            'uid': text(component.get('uid')),
            'dtstamp': component.decoded('dtstamp').strftime('%Y%m%dT%H%M%SZ') if component.get('dtstamp') else None,
            'start': start.isoformat(),
            'start_is_date': type(start).__name__ == 'date',
            'end': None if end is None else end.isoformat(),
            'sequence': int(component.get('sequence', 0)),
            'last_modified': component.decoded('last-modified').strftime('%Y%m%dT%H%M%SZ') if component.get('last-modified') else None,
            'summary': text(component.get('summary')),
            'categories': cats,
            'description': text(component.get('description')),
            'rrule': component.get('rrule') is not None,
            'alarms': alarms,
        })
    json.dump({'calendar': {'version': text(cal.get('version')), 'prodid': text(cal.get('prodid'))},
               'events': events, 'errors': errors}, sys.stdout, ensure_ascii=False)
    return 2 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
