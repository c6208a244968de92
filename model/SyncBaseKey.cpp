/*
 * Turns typed server settings into one canonical text, so that spellings of the same server give
 * equal keys. User names are taken as typed. Stored bases are compared by these texts, so a change
 * in the format makes them stop matching.
 */
#include "model/SyncBaseKey.h"

#include <QUrl>

namespace {

constexpr int kFtpDefaultPort = 21;

QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QString FtpBaseKey(const QString &server, const QString &dir, const QString &user)
{
    QString host = server.trimmed();
    int port = kFtpDefaultPort;
    // "[::1]:2121" gives host ::1 and port 2121. Without brackets, more than one colon means a
    // bare IPv6 address, which is kept whole with port 21.
    const qsizetype close = host.startsWith(u'[') ? host.indexOf(u']') : -1;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > close && (close >= 0 || host.indexOf(u':') == colon)) {
        bool ok = false;
        const int typed = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = typed;
            host.truncate(colon);
        }
    }
    if (close >= 0)
        host = host.mid(1, close - 1);
    return QStringLiteral("ftp\t") + host.toLower() + u'\t' + QString::number(port) + u'\t' + user
        + u'\t' + WithoutTrailingSlashes(dir);
}

QString CalDavBaseKey(const QString &url, const QString &user)
{
    QUrl u(url.trimmed());
    const QString scheme = u.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = u.port(defaultPort);
    QString path = WithoutTrailingSlashes(u.path(QUrl::FullyEncoded));
    // WithoutTrailingSlashes leaves a lone "/" alone, so only an empty path or one with a name
    // gets a slash here.
    if (!path.endsWith(u'/'))
        path += u'/';
    QString key = scheme + QStringLiteral("://") + u.host().toLower();
    if (port != defaultPort)
        key += u':' + QString::number(port);
    return key + path + u'\t' + user;
}
