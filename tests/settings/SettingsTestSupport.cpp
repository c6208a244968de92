/*
 * Lets tests use the asynchronous settings and password-store calls as plain ones: start the call,
 * run the Qt event loop until its callback has fired, then hand back the result. Each wait ends
 * after 30 seconds, with an error result for a bare store call and an abort for the settings. The
 * rest supplies a filled record, its printed form for failed comparisons, and the log without time
 * stamps.
 */
#include "tests/settings/SettingsTestSupport.h"

#include "tests/common/TestEnv.h"

#include <QtTest>

#include <memory>
#include <optional>

TSecretResult AwaitStoreCall(const std::function<void(TSecretDone)> &call)
{
    // The callback shares ownership, so an answer that arrives after a timeout still has a vector
    // to land in.
    auto answers = std::make_shared<std::vector<TSecretResult>>();
    call([answers](const TSecretResult &r) { answers->push_back(r); });
    if (!answers->empty())
        return {TSecretStatus::Unavailable, {}, QStringLiteral("answered inside the call")};
    if (!QTest::qWaitFor([&] { return !answers->empty(); }, 30000))
        return {TSecretStatus::Unavailable, {}, QStringLiteral("no answer")};
    QTest::qWait(20); // a second answer would come from the same loop
    if (answers->size() != 1)
        return {TSecretStatus::Unavailable, {}, QStringLiteral("answered more than once")};
    return answers->front();
}

TSettings LoadSettingsAwaited()
{
    std::optional<TSettings> loaded;
    // The callback refers to a local variable, so a timeout must not return from here; qFatal ends
    // the process instead.
    LoadSettingsWithPasswords([&loaded](const TSettings &s) { loaded = s; });
    if (!QTest::qWaitFor([&] { return loaded.has_value(); }, 30000))
        qFatal("the settings' passwords were not read");
    return *loaded;
}

void SaveSettingsAwaited(const TSettings &settings)
{
    bool saved = false;
    if (!SaveSettings(settings, [&saved] { saved = true; }))
        return; // the store was not asked
    if (!QTest::qWaitFor([&] { return saved; }, 30000))
        qFatal("the settings' store calls did not answer");
}

QStringList LogEntries(const TempHome &home)
{
    QStringList entries;
    const QStringList lines = QString::fromUtf8(ReadAll(home.logFile())).split(u'\n');
    for (const QString &line : lines) {
        // In "10:15:00 [INFO] ready" the match is at 8 and the entry becomes "[INFO] ready". Lines
        // without a match, such as the empty piece after the last newline, are left out.
        const qsizetype bracket = line.indexOf(QStringLiteral(" ["));
        if (bracket > 0)
            entries << line.mid(bracket + 1);
    }
    return entries;
}

TSettings SampleSettings()
{
    TSettings s;
    s.ShowNotStarted = true;
    s.ShowNotCompleted = false;
    s.FTPServer = QStringLiteral("ftp.studio.example");
    s.FTPDir = QStringLiteral("/pratiche/attività 2026");
    s.FTPUser = QStringLiteral("avv.rossi");
    // The equals sign, semicolon, hash and non-ASCII characters show up any loss in escaping or
    // encoding.
    s.FTPPassword = QStringLiteral("p4ss wörd=🔑;#");
    s.FTPAutoLoad = true;
    s.Timeout = 2500;
    s.CalendarSync = false;
    s.DontShowTutorial = true;
    s.LocalHolidays = QStringLiteral("19/09 San Gennaro; 07/12 Sant'Ambrogio");
    s.CalendarUpload = true;
    s.IsValid = true;
    return s;
}

char *toString(const TSettings &s)
{
    // The four strings go in through one arg call, so a place marker inside one is not filled by
    // another of them.
    const QString
        text = QStringLiteral(
                   "{ShowNotStarted=%1 ShowNotCompleted=%2 FTPServer=%3 FTPDir=%4 FTPUser=%5 "
                   "FTPPassword=%6 FTPAutoLoad=%7 Timeout=%8 CalendarSync=%9 "
                   "DontShowTutorial=%10 LocalHolidays=%11 IsValid=%12 CalendarUpload=%13}")
                   .arg(s.ShowNotStarted)
                   .arg(s.ShowNotCompleted)
                   .arg(s.FTPServer, s.FTPDir, s.FTPUser, s.FTPPassword)
                   .arg(s.FTPAutoLoad)
                   .arg(s.Timeout)
                   .arg(s.CalendarSync)
                   .arg(s.DontShowTutorial)
                   .arg(s.LocalHolidays)
                   .arg(s.IsValid)
                   .arg(s.CalendarUpload);
    // Qt Test releases the string with delete[], which matches qstrdup.
    return qstrdup(text.toUtf8().constData());
}
