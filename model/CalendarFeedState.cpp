/*
 * Turns the memory of each event (digest, stamp, sequence and date, by UID) into a text of
 * tab-separated lines and back. DecodeFeedState reads what EncodeFeedState wrote, while
 * FeedStateFromFeed gathers the same facts from the feed's own text. FeedEventDigest gives the
 * fingerprint by which an event's content can be compared without its stamps and sequence.
 */
#include "model/CalendarFeedState.h"

#include <QCryptographicHash>
#include <QList>

#include <algorithm>

namespace {

const QByteArray kHeader = QByteArrayLiteral("TIDORA-FEED-STATE 1\n");
constexpr int kStampLength = 16;

// Checks the shape only: eight digits, 'T', six digits, 'Z', as in "20250307T091500Z". Whether the
// digits make a real date and time is not tested. The length is tested first, which keeps the at()
// calls in range.
bool IsStamp(const QByteArray &text)
{
    if (text.size() != kStampLength || text.at(8) != 'T' || text.at(15) != 'Z')
        return false;
    for (int i = 0; i < kStampLength; ++i)
        if (i != 8 && i != 15 && (text.at(i) < '0' || text.at(i) > '9'))
            return false;
    return true;
}

// These lines record when and how often an event changed, not what it says; hashed, a new stamp
// alone would look like new content.
bool IsVolatileLine(QByteArrayView line)
{
    return line.startsWith("DTSTAMP:") || line.startsWith("LAST-MODIFIED:")
        || line.startsWith("SEQUENCE:");
}

} // namespace

QString CalendarFeedStatePath(const QString &feedPath)
{
    return feedPath + QStringLiteral(".state");
}

QByteArray EncodeFeedState(const TFeedState &state)
{
    // In UID order, so that the same state always gives the same bytes.
    QList<QByteArray> uids = state.keys();
    std::sort(uids.begin(), uids.end());
    return EncodeFeedState(state, uids);
}

// Lines follow the order of `uids`, and each of them must be a key of `state`, because the
// iterator is used without a test.
QByteArray EncodeFeedState(const TFeedState &state, const QList<QByteArray> &uids)
{
    QByteArray out = kHeader;
    // A guess that saves reallocations, not a limit: 40 hex digits, 16 for the stamp, 8 for the
    // date and 5 separators make 69, leaving 41 for the UID and the sequence.
    out.reserve(out.size() + uids.size() * 110);
    for (const QByteArray &uid : uids) {
        const TFeedEventState &e = *state.constFind(uid);
        out += uid;
        out += '\t';
        out += e.Digest.toHex();
        out += '\t';
        out += e.Stamp;
        out += '\t';
        out += QByteArray::number(e.Sequence);
        out += '\t';
        int y = 0, m = 0, d = 0;
        e.Date.getDate(&y, &m, &d);
        // Zero-padded yyyyMMdd, as the decoder expects: 7 March 2025 gives 2,0,2,5,0,3,0,7.
        const int digits[] = {y / 1000 % 10, y / 100 % 10, y / 10 % 10, y % 10,
                              m / 10 % 10,   m % 10,       d / 10 % 10, d % 10};
        for (const int digit : digits)
            out += static_cast<char>('0' + digit);
        out += '\n';
    }
    return out;
}

// All or nothing: one malformed line or repeated UID refuses the whole text. The header alone is
// valid and gives an empty state.
std::optional<TFeedState> DecodeFeedState(const QByteArray &bytes)
{
    if (!bytes.startsWith(kHeader) || !bytes.endsWith('\n'))
        return std::nullopt;
    TFeedState state;
    const QByteArrayView body = QByteArrayView(bytes).sliced(kHeader.size());
    qsizetype start = 0;
    while (start < body.size()) {
        // Always found, since the text was checked to end with a line feed.
        const qsizetype end = body.indexOf('\n', start);
        const QList<QByteArray> fields = body.sliced(start, end - start).toByteArray().split('\t');
        start = end + 1;
        if (fields.size() != 5 || fields.at(0).isEmpty())
            return std::nullopt;
        TFeedEventState e;
        e.Digest = QByteArray::fromHex(fields.at(1));
        e.Stamp = fields.at(2);
        bool ok = false;
        e.Sequence = fields.at(3).toInt(&ok);
        e.Date = QDate::fromString(QString::fromLatin1(fields.at(4)), QStringLiteral("yyyyMMdd"));
        if (e.Digest.size() != 20 || !IsStamp(e.Stamp) || !ok || e.Sequence < 0 || !e.Date.isValid()
            || state.contains(fields.at(0)))
            return std::nullopt;
        state.insert(fields.at(0), e);
    }
    return state;
}

// Hashes line by line, each with its CRLF; a last line without one is taken to the end. The digest
// thus depends on line order and folding as well as on the words.
QByteArray FeedEventDigest(QByteArrayView eventLines)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    qsizetype start = 0;
    while (start < eventLines.size()) {
        qsizetype end = eventLines.indexOf("\r\n", start);
        end = end < 0 ? eventLines.size() : end + 2;
        const QByteArrayView line = eventLines.sliced(start, end - start);
        if (!IsVolatileLine(line))
            sha1.addData(line);
        start = end;
    }
    return sha1.result();
}

// More lenient than DecodeFeedState: an event without a usable UID, stamp or date is skipped and
// the others are kept. Of events sharing a UID, the first usable one counts.
TFeedState FeedStateFromFeed(const QByteArray &feed)
{
    static const QByteArray kBegin = QByteArrayLiteral("BEGIN:VEVENT\r\n");
    static const QByteArray kEnd = QByteArrayLiteral("END:VEVENT\r\n");
    TFeedState state;
    qsizetype at = 0;
    for (;;) {
        const qsizetype begin = feed.indexOf(kBegin, at);
        if (begin < 0)
            break;
        const qsizetype from = begin + kBegin.size();
        const qsizetype end = feed.indexOf(kEnd, from);
        if (end < 0)
            break;
        at = end + kEnd.size();
        // The slice starts after the BEGIN line and includes the END line, so a digest to be
        // compared with this one must cover the same span.
        const QByteArrayView event = QByteArrayView(feed).sliced(from, at - from);
        TFeedEventState e;
        QByteArray uid;
        for (const QByteArray &line : event.toByteArray().split('\n')) {
            if (line.startsWith(' ') || line.startsWith('\t'))
                continue; // the rest of a folded line, never a property of its own
            // Splitting at the line feed leaves the carriage return behind; trimming removes it,
            // or the stamp would fail its length test.
            const QByteArray value = line.trimmed();
            if (value.startsWith("UID:"))
                uid = value.mid(4);
            else if (value.startsWith("DTSTAMP:"))
                e.Stamp = value.mid(8);
            else if (value.startsWith("SEQUENCE:"))
                e.Sequence = value.mid(9).toInt();
            else if (value.startsWith("DTSTART;VALUE=DATE:"))
                e.Date = QDate::fromString(QString::fromLatin1(value.mid(19)),
                                           QStringLiteral("yyyyMMdd"));
        }
        if (uid.isEmpty() || !IsStamp(e.Stamp) || !e.Date.isValid() || e.Sequence < 0
            || state.contains(uid))
            continue;
        e.Digest = FeedEventDigest(event);
        state.insert(uid, e);
    }
    return state;
}
