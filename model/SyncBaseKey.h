#pragma once

#include <QString>

// The keys a stored sync base is matched by, so that the same server typed another way (a capital
// letter in the host, the default port written out, a trailing slash more or less) keeps its base.
// They only match bases: connections use the settings as typed.

// FTP: host in lower case, the port (21 when none is given), the user, and the directory without
// trailing slashes.
QString FtpBaseKey(const QString &server, const QString &dir, const QString &user);

// CalDAV: scheme and host in lower case, the default port dropped, the path with exactly one
// trailing slash, and the user.
QString CalDavBaseKey(const QString &url, const QString &user);
