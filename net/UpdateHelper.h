#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What fetching the version file gave.
struct TVersion {
    QString Version; // the file's text, trimmed; empty when the fetch failed
    bool NewVersion = false;
    qint32 Major = 0;
    qint32 Minor = 0;
    qint32 Patch = 0;
};

// "tidora", and "https://" + the build's update host + "/versions/": the version file is
// UpdateVersionsUrl() + UpdateAppName() + ".latest".
QString UpdateAppName();
QString UpdateVersionsUrl();
// Points the check elsewhere (a local server in tests); an empty text restores the default.
void SetUpdateVersionsUrlForTesting(const QString &url);

// The running version from the build, normalised.
QString GetAppVersion();
// Cut or padded to three parts, blanks of any kind (no-break and zero-width spaces too) taken off
// each, an empty part written 0: "2.1" -> "2.1.0", "1.2.3.4" -> "1.2.3", "1..2 " -> "1.0.2",
// "" -> "1.0.0".
QString NormalizeVersion(const QString &s);

// Compares the first three dot-separated parts as decimal numbers, blanks around each ignored
// as NormalizeVersion ignores them (a missing, empty or non-numeric part reads as 0): true when
// `published` is the newer. Comparing the normalised texts gives the same answer, except that a
// blank text reads as 0.0.0 here (no version) and normalises to 1.0.0.
bool IsNewerVersion(const QString &current, const QString &published);

// True for a version text the program shows and compares: digits in one to four dot-separated
// parts ("1.10.0"). Anything else from the version file counts as no version.
bool IsPlainVersionText(const QString &text);

// Fetches the version file at `url` over HTTPS and compares it with `currentVersion`. Failures
// end in log lines and an empty Version.
TVersion GetLatestVersion(const QString &url, const QString &currentVersion);

// The names of the certificate failures a TLS error message stands for ("InvalidCA",
// "CertCNInvalid", "CertDateInvalid", ...), in their fixed order.
QStringList CertificateFailureNames(const QString &tlsError);

// The catalogue texts a check needs, read on the UI thread before the worker starts.
struct TUpdateTexts {
    QString sAppVersion;
    QString sVersionOnSite;
    QString sAskDownloadNewVersion;
    static TUpdateTexts FromCatalogue();
};

// One check on the calling thread. Without `aForceCheck` it goes on only one time in nine (and
// logs nothing otherwise). `offerNewVersion` receives the published version when it is newer.
bool CheckForUpdate(bool aForceCheck, const TUpdateTexts &texts,
                    const std::function<void(const QString &version)> &offerNewVersion);

// Replaces the random draw of the automatic check (0 to 8; the check goes on at 7), as
// SetClockForTesting replaces the clock. An empty function restores the random draw.
void SetUpdateDrawForTesting(std::function<int()> draw);

enum class TUpdateAnswer { Yes, No, Cancel };

// The window's side of the new-version question; both run on the UI thread.
struct TUpdateUi {
    // Shows the question with Yes, No and Cancel, No being the default.
    std::function<TUpdateAnswer(const QString &question)> ask;
    // Opens an address in the browser (LaunchFile).
    std::function<void(const QString &target)> launch;
};

// Runs each check on a worker thread of its own; the question goes to the queue of the thread
// that created the checker (the UI thread). Destroying the checker waits for the checks still
// running, which their time-outs keep short.
class TUpdateChecker final
{
public:
    explicit TUpdateChecker(TUpdateUi ui);
    ~TUpdateChecker();
    TUpdateChecker(const TUpdateChecker &) = delete;
    TUpdateChecker &operator=(const TUpdateChecker &) = delete;

    // Returns at once. Call it on the UI thread.
    void RunUpdateCheck(bool aForceCheck);
    // Waits until every check started so far has ended (their questions may still be queued).
    void WaitForChecks();
    // The worker threads not yet released: a finished check gives its thread back on the UI
    // thread's next turn, so they do not pile up over a long run.
    int HeldWorkerCount();

private:
    struct TWorker {
        std::thread thread;
        std::shared_ptr<std::atomic_bool> done;
    };

    // Queues the question "<ask> : <version>?"; Yes opens the maker's site.
    void ShowNewVersionDialog(const QString &version, const QString &askText);
    // Joins the workers that have ended.
    void ReleaseFinishedWorkers();

    TUpdateUi m_ui;
    QObject m_context; // lives on the creating thread and receives the queued questions
    std::mutex m_lock;
    std::vector<TWorker> m_workers;
};
