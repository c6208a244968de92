#pragma once

#include <libical/ical.h>

#include <memory>
#include <string>

// Owners of what libical hands out (components, properties, parameters, and the strings its *_r
// functions return, which the caller must free), and a time property that keeps every year.

struct TIcalComponentDeleter {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using TIcalComponentPtr = std::unique_ptr<icalcomponent, TIcalComponentDeleter>;

struct TIcalPropertyDeleter {
    void operator()(icalproperty *p) const { icalproperty_free(p); }
};
using TIcalPropertyPtr = std::unique_ptr<icalproperty, TIcalPropertyDeleter>;

struct TIcalParameterDeleter {
    void operator()(icalparameter *p) const { icalparameter_free(p); }
};
using TIcalParameterPtr = std::unique_ptr<icalparameter, TIcalParameterDeleter>;

struct TIcalBufferDeleter {
    void operator()(char *text) const { icalmemory_free_buffer(text); }
};
using TIcalBufferPtr = std::unique_ptr<char, TIcalBufferDeleter>;

// The text of a libical *_r function, its buffer freed; empty for none.
inline std::string TakeIcalText(char *text)
{
    const TIcalBufferPtr owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

// A property (DUE, DTSTART, ...) of the date or date-time `t`. libical's time setters refuse years
// after 3000 (a task may be due on 31 December 9999) and write zeros instead; a value read from
// libical's own text of the time keeps them, as its parser does. Null when libical fails.
inline icalproperty *NewIcalTimeProperty(icalproperty_kind kind, const icaltimetype &t)
{
    const std::string text = TakeIcalText(icaltime_as_ical_string_r(t));
    icalvalue *value = text.empty()
        ? nullptr
        : icalvalue_new_from_string(t.is_date ? ICAL_DATE_VALUE : ICAL_DATETIME_VALUE,
                                    text.c_str());
    if (!value)
        return nullptr;
    icalproperty *property = icalproperty_new(kind);
    if (!property) {
        icalvalue_free(value);
        return nullptr;
    }
    icalproperty_set_value(property, value);
    return property;
}
