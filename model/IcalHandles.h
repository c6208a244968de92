#pragma once

#include <libical/ical.h>

#include <memory>
#include <string>

// Owners of what libical hands out: components, properties, parameters, and the strings its
// *_r functions return (which the caller must free).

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
