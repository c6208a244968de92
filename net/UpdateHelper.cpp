/*
 * Fetches a small text file holding the latest published version, compares it with the running one
 * and asks the user whether to download a newer one. RunUpdateCheck starts a worker thread that
 * runs CheckForUpdate, which builds the file's address, has GetLatestVersion fetch and compare,
 * and passes a newer version to ShowNewVersionDialog. The question and the clean-up of ended
 * threads return through the event queue of m_context. m_lock guards the worker list, the state
 * that starting, releasing and waiting share. Both comparison and normalising split a version with
 * VersionParts, so they agree on what a part is.
 */
#include "net/UpdateHelper.h"

#include "BuildConfig.h"
#include "net/HttpClient.h"
#include "net/NetConfig.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>

namespace {

// A static inside the function is built on first use, so a caller during start-up cannot meet it
// unconstructed.
TTestOverride &UrlOverride()
{
    static TTestOverride url;
    return url;
}

// Blanks of every kind: what QChar::isSpace() counts (no-break, ideographic, en and em spaces,
// line and paragraph separators) and the zero-width ones a text copied from a web page brings.
bool IsVersionBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x200B) || c == QChar(0x2060) || c == QChar(0xFEFF)
        || c == QChar(0x180E);
}

// QString::trimmed() would leave the zero-width characters in place. For a text made only of
// blanks the first loop runs to the end, the second does nothing, and the result is empty.
QString TrimBlanks(const QString &text)
{
    qsizetype first = 0, end = text.size();
    while (first < end && IsVersionBlank(text.at(first)))
        ++first;
    while (end > first && IsVersionBlank(text.at(end - 1)))
        --end;
    return text.mid(first, end - first);
}

// The first three dot-separated parts, blanks around each taken off. An empty part ("1..2",
// "1.") stays empty here and reads as 0, as a missing one does.
QStringList VersionParts(const QString &text)
{
    // The cut to three also keeps the index into the three-element array in VersionNumbers within
    // range.
    QStringList parts = text.split(u'.').mid(0, 3);
    for (QString &part : parts)
        part = TrimBlanks(part);
    return parts;
}

std::array<qint32, 3> VersionNumbers(const QString &text)
{
    std::array<qint32, 3> numbers{0, 0, 0};
    const QStringList parts = VersionParts(text);
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int n = parts.at(i).toInt(&ok, 10);
        // toInt fails on text and on values beyond 32 bits alike, so "1.x.5" gives 1, 0, 5.
        numbers[size_t(i)] = ok ? n : 0;
    }
    return numbers;
}

// The name ends at a comma or a slash, so both "C=US, CN=example.org, O=X" and
// "/C=US/CN=example.org/O=X" give "example.org". A subject without a CN gives an empty text.
QString CertificateName(const QString &subject)
{
    static const QRegularExpression cn(QStringLiteral("CN\\s*=\\s*([^,/]+)"));
    const QRegularExpressionMatch m = cn.match(subject);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

QString UpdateAppName()
{
    return QStringLiteral("tidora");
}

QString UpdateVersionsUrl()
{
    const QString url = UrlOverride().Get();
    // The address is joined from adjacent literals at compile time, so TIDORA_UPDATE_HOST must be
    // a string literal, not a variable.
    return url.isEmpty() ? QStringLiteral("https://" TIDORA_UPDATE_HOST "/versions/") : url;
}

void SetUpdateVersionsUrlForTesting(const QString &url)
{
    UrlOverride().Set(url);
}

QString GetAppVersion()
{
    return NormalizeVersion(QStringLiteral(TIDORA_VERSION));
}

QString NormalizeVersion(const QString &s)
{
    // Tested before the split, because a blank text splits into one empty part and would come out
    // as 0.0.0.
    if (TrimBlanks(s).isEmpty())
        return QStringLiteral("1.0.0");
    QStringList parts = VersionParts(s);
    for (QString &part : parts) {
        if (part.isEmpty())
            part = QStringLiteral("0");
    }
    while (parts.size() < 3)
        parts << QStringLiteral("0");
    return parts.join(u'.');
}

bool IsPlainVersionText(const QString &text)
{
    // Nine digits at most keep each part within qint32 (999999999 fits), so toInt cannot overflow
    // on a text that passed.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return plain.match(text).hasMatch();
}

bool IsNewerVersion(const QString &current, const QString &published)
{
    // Arrays compare element by element from the left, as numbers: 1.9.3 is older than 1.10.0,
    // though as text it would sort after it.
    return VersionNumbers(current) < VersionNumbers(published);
}

// Searches the lower-cased message for known phrases. The tests are independent, so one message
// can give several names, and the fallback keeps the list from being empty.
QStringList CertificateFailureNames(const QString &tlsError)
{
    const QString e = tlsError.toLower();
    QStringList names;
    if (e.contains(QLatin1String("revoked")))
        names << QStringLiteral("CertRevoked");
    if (e.contains(QLatin1String("issuer")) || e.contains(QLatin1String("self-signed"))
        || e.contains(QLatin1String("self signed")) || e.contains(QLatin1String("unknown ca")))
        names << QStringLiteral("InvalidCA");
    if (e.contains(QLatin1String("subject name")) || e.contains(QLatin1String("does not match")))
        names << QStringLiteral("CertCNInvalid");
    if (e.contains(QLatin1String("expired")) || e.contains(QLatin1String("not yet valid")))
        names << QStringLiteral("CertDateInvalid");
    if (e.contains(QLatin1String("purpose")))
        names << QStringLiteral("CertWrongUsage");
    if (names.isEmpty())
        names << QStringLiteral("InvalidCert");
    return names;
}

TVersion GetLatestVersion(const QString &url, const QString &currentVersion)
{
    // Stays empty on each failure path below, and the code after the try block relies on that
    // instead of returning early.
    QString body;
    try {
        THttpGetOptions options;
        options.connectTimeoutMs = GetNetTimeoutMs();
        options.totalTimeoutMs = 2 * GetNetTimeoutMs(); // connection plus response
        options.maxBodyBytes = 64 * 1024;
        options.followRedirects = true;
        const THttpResponse response = HttpFetch(url, options);
        if (response.status >= 200 && response.status <= 299) {
            // Bytes that are not valid UTF-8 decode to replacement characters, which the version
            // test then rejects.
            body = QString::fromUtf8(response.body).trimmed();
            if (!IsPlainVersionText(body)) {
                // Shown to the user and written to the log: only a plain version will do.
                WriteLog(QStringLiteral("UpdateHelper: the version file holds no valid version "
                                        "(%1 bytes)")
                             .arg(response.body.size()),
                         etWarning);
                body.clear();
            }
        } else {
            WriteLog(QStringLiteral("UpdateHelper: HTTP status ") + QString::number(response.status)
                         + u' ' + response.statusText,
                     etError);
        }
    } catch (const EHttpCertificateError &e) {
        // Verified the standard way: a certificate naming another host is refused like any other.
        WriteLog(QStringLiteral("UpdateHelper: certificate rejected for %1. Reasons: %2. "
                                "CertName: %3. Subject: %4")
                     .arg(QUrl(url).host(), CertificateFailureNames(e.message()).join(u','),
                          CertificateName(e.subject()), e.subject()),
                 etError);
        WriteLog(QStringLiteral("UpdateHelper: HTTP error: ") + e.message(), etError);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("UpdateHelper: HTTP error: ") + QString::fromUtf8(e.what()),
                 etError);
    }

    TVersion result;
    result.Version = body;
    // An empty body reads as 0.0.0, so after a failed fetch a running 1.2.0 is not reported as
    // outdated.
    result.NewVersion = IsNewerVersion(currentVersion, body);
    const std::array<qint32, 3> numbers = VersionNumbers(body);
    result.Major = numbers[0];
    result.Minor = numbers[1];
    result.Patch = numbers[2];
    return result;
}

TUpdateTexts TUpdateTexts::FromCatalogue()
{
    const TCatalogue &cat = Cat();
    return TUpdateTexts{cat.sAppVersion, cat.sVersionOnSite, cat.sAskDownloadNewVersion};
}

namespace {
TTestValue<std::function<int()>> &DrawOverride()
{
    static TTestValue<std::function<int()>> draw;
    return draw;
}

// A number from 0 to 8: the automatic check goes on when it is 7.
int DrawOneInNine()
{
    const std::function<int()> draw = DrawOverride().Get();
    // The global generator may be used from several threads, which matters because this runs on
    // the worker.
    return draw ? draw() : QRandomGenerator::global()->bounded(9);
}
} // namespace

void SetUpdateDrawForTesting(std::function<int()> draw)
{
    DrawOverride().Set(std::move(draw));
}

bool CheckForUpdate(bool aForceCheck, const TUpdateTexts &texts,
                    const std::function<void(const QString &version)> &offerNewVersion)
{
    // A forced check skips the draw altogether, as the left side already decides.
    if (!aForceCheck && DrawOneInNine() != 7)
        return false;
    WriteLog(texts.sAppVersion + GetAppVersion(), etInfo);
    const QString url = UpdateVersionsUrl() + UpdateAppName() + QStringLiteral(".latest");
    const TVersion info = GetLatestVersion(url, GetAppVersion());
    WriteLog(texts.sVersionOnSite + info.Version, etInfo);
    if (info.NewVersion && offerNewVersion)
        offerNewVersion(info.Version);
    return info.NewVersion;
}

TUpdateChecker::TUpdateChecker(TUpdateUi ui) : m_ui(std::move(ui)) {}

// Waiting comes before the members are destroyed: the workers use this object, and destroying a
// std::thread that is still joinable ends the program.
TUpdateChecker::~TUpdateChecker()
{
    WaitForChecks();
}

void TUpdateChecker::RunUpdateCheck(bool aForceCheck)
{
    const TUpdateTexts texts = TUpdateTexts::FromCatalogue();
    // Called before m_lock is taken, since it locks the same non-recursive mutex and would
    // deadlock below.
    ReleaseFinishedWorkers();
    // Shared by the thread and its list entry, so the flag stays valid while entries move within
    // the vector or are removed.
    auto done = std::make_shared<std::atomic_bool>(false);
    std::lock_guard<std::mutex> guard(m_lock);
    std::thread worker([this, aForceCheck, texts, done] {
        try {
            CheckForUpdate(aForceCheck, texts, [this, &texts](const QString &version) {
                ShowNewVersionDialog(version, texts.sAskDownloadNewVersion);
            });
        } catch (const std::exception &e) {
            // An exception leaving a thread's function would terminate the program, so it ends
            // here as a log line.
            WriteLog(QStringLiteral("Update check error: ") + QString::fromUtf8(e.what()), etError);
        }
        *done = true;
        // The thread is joined on the UI thread's next turn (dropped if the checker is gone).
        QMetaObject::invokeMethod(
            &m_context, [this] { ReleaseFinishedWorkers(); }, Qt::QueuedConnection);
    });
    m_workers.push_back(TWorker{std::move(worker), std::move(done)});
}

void TUpdateChecker::ReleaseFinishedWorkers()
{
    // Collected under the lock but joined after it is released, so that no join holds up other
    // users of the list.
    std::vector<TWorker> finished;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Running workers move to the front and ended ones to the back: ended, running, ended
        // becomes running, ended, ended, with firstDone at the second.
        auto firstDone = std::stable_partition(m_workers.begin(), m_workers.end(),
                                               [](const TWorker &w) { return !*w.done; });
        std::move(firstDone, m_workers.end(), std::back_inserter(finished));
        m_workers.erase(firstDone, m_workers.end());
    }
    for (TWorker &worker : finished)
        worker.thread.join(); // it has ended its work: this returns at once
}

int TUpdateChecker::HeldWorkerCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_workers.size());
}

void TUpdateChecker::WaitForChecks()
{
    std::vector<TWorker> workers;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Emptying the list under the lock means a release call still queued finds nothing, and no
        // thread is joined twice.
        workers.swap(m_workers);
    }
    for (TWorker &worker : workers)
        worker.thread.join();
}

void TUpdateChecker::ShowNewVersionDialog(const QString &version, const QString &askText)
{
    const QString question = askText + QStringLiteral(" : ") + version + u'?';
    // Queued, so the worker goes on (and usually ends) before the question is shown.
    QMetaObject::invokeMethod(
        &m_context,
        [this, question] {
            // Without an ask callback nothing is shown, and any answer but Yes stops before
            // launch.
            if (m_ui.ask && m_ui.ask(question) == TUpdateAnswer::Yes && m_ui.launch)
                m_ui.launch(QStringLiteral("https://" TIDORA_APPS_HOST));
        },
        Qt::QueuedConnection);
}
