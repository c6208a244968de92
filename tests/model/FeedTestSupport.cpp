/*
 * Helpers that examine a calendar feed in two ways: as parsed events, through an external Python
 * script, and as raw bytes, for line layout and event identity. UnfoldedLines() undoes the
 * folding, and FeedFormatProblem() uses it for its second pass over the events. EventDays()
 * shortens the parsed form to strings that are easy to compare, while Backdate() prepares a file
 * for a check on whether it was written again.
 */
#include "tests/model/FeedTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>

QJsonObject ParseFeedFile(const QString &path)
{
    const QString script = QStringLiteral(PARSE_FEED_SCRIPT);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, path});
    // False covers a script that could not be started as well as one still running after 60
    // seconds; a crash is caught by the second test.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit) {
        qWarning("parse_feed.py did not finish");
        return {};
    }
    const QByteArray out = python.readAllStandardOutput();
    if (python.exitCode() != 0)
        qWarning("parse_feed.py: exit %d: %s %s", python.exitCode(), out.constData(),
                 python.readAllStandardError().constData());
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    // Output that is not valid JSON gives a null document, so it ends here too. A non-zero exit
    // code discards the output even when it would parse.
    if (python.exitCode() != 0 || !doc.isObject())
        return {};
    return doc.object();
}

QList<QByteArray> UnfoldedLines(const QByteArray &feed)
{
    QList<QByteArray> lines;
    // Splitting after the final line end leaves an empty piece, which is skipped below.
    for (const QByteArray &physical : feed.split('\n')) {
        if (physical.isEmpty())
            continue;
        QByteArray line = physical.endsWith('\r') ? physical.chopped(1) : physical;
        // Exactly one blank is removed, since further ones belong to the text: "SUMMARY:ab"
        // followed by " c" becomes "SUMMARY:abc". A blank on the very first line is kept, as there
        // is nothing to join it to.
        if (line.startsWith(' ') && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines << line;
    }
    return lines;
}

QString FeedFormatProblem(const QByteArray &feed)
{
    // An empty feed is refused here as well.
    if (!feed.endsWith("\r\n"))
        return QStringLiteral("the feed does not end with CRLF");
    int lineNo = 0;
    qsizetype start = 0;
    while (start < feed.size()) {
        ++lineNo;
        const qsizetype lf = feed.indexOf('\n', start);
        if (lf < 0)
            return QStringLiteral("line %1 has no line end").arg(lineNo);
        // The test for lf == start comes first, so that at(lf - 1) is not asked for index -1 when
        // the feed begins with LF.
        if (lf == start || feed.at(lf - 1) != '\r')
            return QStringLiteral("line %1 ends with a bare LF").arg(lineNo);
        const QByteArray line = feed.mid(start, lf - 1 - start);
        if (line.contains('\r'))
            return QStringLiteral("line %1 holds a bare CR").arg(lineNo);
        // The size is in bytes and leaves out the CRLF but includes the blank of a folded line.
        if (line.size() > 75)
            return QStringLiteral("line %1 has %2 octets").arg(lineNo).arg(line.size());
        // Each physical line (its fold space aside) is whole UTF-8 when no fold splits a character.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)utf8.decode(line.startsWith(' ') ? line.mid(1) : line);
        if (utf8.hasError())
            return QStringLiteral("line %1 splits a UTF-8 sequence").arg(lineNo);
        start = lf + 1;
    }
    QSet<QByteArray> uids;
    // -1 means outside an event. BEGIN:VEVENT sets both counts to 0, and a DTSTAMP found outside
    // is not counted.
    int stamps = -1, uidCount = -1;
    // The unfolded lines are needed here, because a long UID may be spread over several physical
    // lines.
    for (const QByteArray &line : UnfoldedLines(feed)) {
        if (line == "BEGIN:VEVENT") {
            stamps = uidCount = 0;
        } else if (line.startsWith("DTSTAMP:") && stamps >= 0) {
            ++stamps;
        } else if (line.startsWith("UID:")) {
            ++uidCount;
            if (uids.contains(line))
                return QStringLiteral("UID twice: ") + QString::fromUtf8(line);
            uids.insert(line);
        } else if (line == "END:VEVENT") {
            // An END:VEVENT without its BEGIN fails too, as the stamp count is then still -1.
            if (stamps != 1 || uidCount != 1)
                return QStringLiteral("an event with %1 DTSTAMP and %2 UID")
                    .arg(stamps)
                    .arg(uidCount);
            stamps = uidCount = -1;
        }
    }
    return {};
}

QStringList EventDays(const QJsonObject &parsed)
{
    QStringList days;
    for (const QJsonValue &e : parsed.value(QStringLiteral("events")).toArray()) {
        const QJsonObject event = e.toObject();
        days << event.value(QStringLiteral("summary")).toString() + u'@'
                + event.value(QStringLiteral("start")).toString();
    }
    // Sorting makes the comparison independent of the order of events in the feed. The summary
    // comes first in each string, so it decides before the date does.
    days.sort();
    return days;
}

QDateTime Backdate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-120),
                             QFileDevice::FileModificationTime))
        qWarning("cannot set the time of %s", qPrintable(path));
    file.close();
    // The time is read back from the file system, which may store it less precisely than it was
    // set, so a later comparison uses the stored value.
    return QFileInfo(path).lastModified();
}
