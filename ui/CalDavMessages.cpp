/*
 * Turns a CalDAV problem into a sentence for the user by choosing a catalogue text for its kind
 * and filling in the detail. The catalogue is fetched anew on each call, so the wording follows
 * the language in use.
 */
#include "ui/CalDavMessages.h"

#include "net/CalDavProblem.h"
#include "settings/LangHelper.h"

namespace {

QString WhatText(TCalDavWhat what)
{
    const TCatalogue &c = Cat();
    switch (what) {
    case TCalDavWhat::Account: return c.sCalDAVWhatAccount;
    case TCalDavWhat::AddressBook: return c.sCalDAVWhatAddressBook;
    case TCalDavWhat::EventCalendar: return c.sCalDAVWhatEvents;
    case TCalDavWhat::WebPage: return c.sCalDAVWhatWebPage;
    // A plain collection and an unknown thing share the folder wording.
    case TCalDavWhat::Collection:
    case TCalDavWhat::Unknown: break;
    }
    return c.sCalDAVWhatFolder;
}

} // namespace

QString CalDavProblemText(const TCalDavProblem &problem)
{
    const TCatalogue &c = Cat();
    const QString &d = problem.Detail;
    switch (problem.Kind) {
    case TCalDavProblemKind::None:
    // Nothing to report: callers get an empty string.
    case TCalDavProblemKind::Cancelled: return QString();
    case TCalDavProblemKind::NotSet: return c.sCalDAVNotSet;
    case TCalDavProblemKind::NoScheme: return c.sCalDAVNoScheme.arg(d);
    case TCalDavProblemKind::NotHttps: return c.sCalDAVNotHttps.arg(d);
    case TCalDavProblemKind::NotFound: return c.sCalDAVNotFound.arg(d);
    case TCalDavProblemKind::NotTaskCalendar:
        // Both values go in with one arg call, so a "%20" inside the address is not taken for a
        // place marker, as it could be with chained calls.
        return c.sCalDAVNotTasks.arg(d, WhatText(problem.What));
    case TCalDavProblemKind::BadLogin: return c.sCalDAVBadLogin;
    case TCalDavProblemKind::NoRight: return c.sCalDAVNoRight.arg(d);
    case TCalDavProblemKind::Refused: return c.sCalDAVRefused.arg(d);
    case TCalDavProblemKind::NoSuchHost: return c.sCalDAVNoSuchHost.arg(d);
    case TCalDavProblemKind::TimedOut: return c.sCalDAVTimedOut.arg(d);
    case TCalDavProblemKind::Untrusted: return c.sCalDAVUntrusted.arg(d);
    case TCalDavProblemKind::Moved: return c.sCalDAVMoved.arg(d);
    // Has no sentence of its own: the detail is appended to the general failure text.
    case TCalDavProblemKind::Other: break;
    }
    return c.sCalDAVFailed + d;
}
