#pragma once

#include <QString>

struct TCalDavProblem;

// Why a CalDAV address or sync failed, in the words of the catalogue as last applied (no
// prefix). UI thread.
QString CalDavProblemText(const TCalDavProblem &problem);
