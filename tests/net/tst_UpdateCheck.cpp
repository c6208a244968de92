/*
 * Runs the update check against local HTTPS servers that publish a version file, and judges it by
 * the return value, the versions handed to the callback and the lines in the log. Two table tests
 * look at the version text alone, without a server. The servers and the folder they serve start
 * once and are shared, so a test that fetches first writes or removes the version file it depends
 * on. Home folder, trusted authority and address are set again before each test and taken back
 * after it. The threaded checker is driven last of all through the event loop, which delivers its
 * question.
 */
#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include "BuildConfig.h"
#include "net/NetConfig.h"
#include "net/UpdateHelper.h"
#include "settings/LangHelper.h"
#include "tests/common/HeldPort.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <memory>

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The English catalogue has to be in place because the question about a new version is
        // compared word for word further down.
        LoadEnglishMessages();
        QString error;
        QVERIFY2(m_https.Start(&error), qPrintable(error));
    }

    // Qt Test calls this before every data row, not just every function. The exact log counts
    // below depend on that: a log shared between rows would add up their lines.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // The servers' certificates come from an authority made for this run. Without this line
        // even the good server would be refused, as the "unknown authority" row shows.
        SetTrustedCaFileForTesting(m_https.pki.caFile());
        SetUpdateVersionsUrlForTesting(VersionsUrl(m_https.good));
    }

    // Qt Test calls this after a failed row too, so a test may return early from a check without
    // putting its overrides back itself.
    void cleanup()
    {
        SetUpdateVersionsUrlForTesting(QString());
        SetTrustedCaFileForTesting(QString());
        // A draw left in place would decide every later unforced check.
        SetUpdateDrawForTesting({});
        m_home.reset();
    }

    // clang-format off
    void versionsCompareAsNumbers_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("newer");
        // Compared as text, "1.9.5" would come out above "1.10.0", since '9' sorts after '1'. As
        // numbers, minor 10 beats minor 9.
        QTest::newRow("10 above 9") << "1.9.5" << "1.10.0" << true;
        QTest::newRow("missing patch reads as 0") << "1.2.0" << "1.2" << false;
        QTest::newRow("suffix on the patch") << "1.2.3" << "2.0.0-beta" << true;
        // The letter keeps "v9" from reading as a number, so the published version counts as 0.0.0
        // and loses to 1.2.3.
        QTest::newRow("leading letter makes major 0") << "1.2.3" << "v9.0.0" << false;
        QTest::newRow("equal") << "1.2.3" << "1.2.3" << false;
        // The first part that differs decides: minor 3 beats 2, and the higher patch 9 is not
        // looked at.
        QTest::newRow("older minor, newer patch") << "1.3.0" << "1.2.9" << false;
        QTest::newRow("newer patch") << "1.2.3" << "1.2.4" << true;
        QTest::newRow("empty after a failed fetch") << "0.0.0" << "" << false;
        // Set against 0.0.0 on purpose. NormalizeVersion turns blanks into 1.0.0, and if the
        // comparison did the same, this row would report an update.
        QTest::newRow("blanks only are no version") << "0.0.0" << "\u00a0\u200b " << false;
        // If the blank spoiled the number, major would read as 0 and 0.9.0 would look newer. With
        // the blank dropped, 2 beats 0.
        QTest::newRow("no-break space after the major") << "2\u00a0" << "0.9.0" << false;
        QTest::newRow("no-break space, the newer one") << "1.9.9" << "2\u00a0" << true;
        QTest::newRow("ideographic and em spaces") << "1.2.3" << "\u30001\u2003.2.\u20094" << true;
        QTest::newRow("zero-width space and mark") << "1.2.2" << "\ufeff1.\u200b2.3" << true;
        // The empty middle part keeps its place: "1..2" is 1.0.2, which is above 1.0.1, and not
        // 1.2.
        QTest::newRow("empty minor reads as 0") << "1.0.1" << "1..2" << true;
        QTest::newRow("trailing dot") << "0.9.0" << "1." << true;
    }
    // clang-format on

    void versionsCompareAsNumbers()
    {
        QFETCH(QString, current);
        QFETCH(QString, published);
        QFETCH(bool, newer);
        // The running version goes first and the published one second. Equal versions must give
        // false, or a current installation would be offered itself.
        QCOMPARE(IsNewerVersion(current, published), newer);
    }

    // clang-format off
    void normalizeVersion_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("normal");
        QTest::newRow("two parts") << "2.1" << "2.1.0";
        QTest::newRow("one part") << "3" << "3.0.0";
        // Exactly three parts come out: missing ones are filled with 0, as in 2.1 to 2.1.0, and a
        // fourth is cut off.
        QTest::newRow("four parts") << "1.2.3.4" << "1.2.3";
        QTest::newRow("empty") << "" << "1.0.0";
        QTest::newRow("blanks around") << " 4.5.6\n" << "4.5.6";
        QTest::newRow("no-break space") << "2\u00a0" << "2.0.0";
        // Blanks go from inside the text as well as from its ends, and the line separator U+2028
        // and the zero-width U+2060 and U+FEFF count among them.
        QTest::newRow("blanks of every kind")
            << "\u3000\u2028 1\u202f.\u205f2\u2060.3\ufeff" << "1.2.3";
        QTest::newRow("blanks only") << "\u00a0\u200b\t" << "1.0.0";
        QTest::newRow("empty parts") << "1..2" << "1.0.2";
        QTest::newRow("trailing dot") << "1." << "1.0.0";
        // Dots alone are three empty parts and give 0.0.0, whereas blanks alone hold no version
        // and fall back to 1.0.0.
        QTest::newRow("dots only") << ".." << "0.0.0";
        // The suffix survives here, although a version file holding one is turned down in
        // versionFileWithoutAPlainVersion.
        QTest::newRow("suffix kept") << "2.0.0-beta" << "2.0.0-beta";
    }
    // clang-format on

    void normalizeVersion()
    {
        QFETCH(QString, raw);
        QFETCH(QString, normal);
        QCOMPARE(NormalizeVersion(raw), normal);
    }

    void checkAgainstTheServer_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: no version file
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        // Taken from the program itself, so the "equal" row stays equal whatever version is being
        // built.
        const QByteArray running = GetAppVersion().toUtf8();
        QTest::newRow("newer, with a line break") << QByteArray("99.1.2\n") << "99.1.2" << true;
        QTest::newRow("equal") << running << QString::fromUtf8(running) << false;
        QTest::newRow("older") << QByteArray("0.0.1") << "0.0.1" << false;
        QTest::newRow("404") << QByteArray() << "" << false;
    }

    void checkAgainstTheServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        QFETCH(bool, newer);
        const QString file = m_https.root.filePath(QStringLiteral("versions/tidora.latest"));
        // The served folder outlives the row, so the file of the row before has to go, or the 404
        // row would find it. A missing file just makes the call return false.
        QFile::remove(file);
        if (!body.isEmpty())
            QVERIFY(WriteAll(file, body));

        QStringList offered;
        // The first argument forces the check past the random draw. The callback has already run
        // when the call returns, so the list can be compared without waiting.
        const bool found = CheckForUpdate(true, TUpdateTexts::FromCatalogue(),
                                          [&](const QString &v) { offered << v; });

        QCOMPARE(found, newer);
        QCOMPARE(offered, newer ? QStringList{version} : QStringList());
        QCOMPARE(LogCount("[INFO] App version: " + GetAppVersion().toUtf8() + '\n'), 1);
        // The version is logged without the line break of the file. After a 404 the line is still
        // written, with nothing behind the colon.
        QCOMPARE(LogCount("[INFO] Version found on site: " + version.toUtf8() + '\n'), 1);
        if (body.isEmpty())
            QCOMPARE(LogCount("[ERROR] UpdateHelper: HTTP status 404 File not found\n"), 1);
        else
            QCOMPARE(LogCount("[ERROR]"), 0);

        // Fetches the same file once more by its full address, below the comparison. It comes
        // after the log counts because another fetch may add lines of its own.
        const TVersion info = GetLatestVersion(VersionsUrl(m_https.good)
                                                   + QStringLiteral("tidora.latest"),
                                               QStringLiteral("1.0.0"));
        QCOMPARE(info.Version, version);
        if (version == QLatin1String("99.1.2"))
            QVERIFY(info.Major == 99 && info.Minor == 1 && info.Patch == 2);
    }

    // Each row spoils one thing only: the first keeps the trusted authority and turns to the
    // server with the wrong name, the second keeps the good server and trusts another authority.
    void refusedCertificates_data()
    {
        QTest::addColumn<bool>("wrongName");
        QTest::addColumn<QByteArray>("rejection");
        QTest::newRow("certificate for another name")
            << true
            << QByteArray("[ERROR] UpdateHelper: certificate rejected for 127.0.0.1. Reasons: "
                          "CertCNInvalid. CertName: wrong.example. Subject: CN=wrong.example\n");
        QTest::newRow("unknown authority")
            << false
            << QByteArray("[ERROR] UpdateHelper: certificate rejected for 127.0.0.1. Reasons: "
                          "InvalidCA. CertName: . Subject: \n");
    }

    void refusedCertificates()
    {
        QFETCH(bool, wrongName);
        QFETCH(QByteArray, rejection);
        // The file holds a version that would be offered at once, so an empty list can only come
        // from the refused connection.
        QVERIFY(
            WriteAll(m_https.root.filePath(QStringLiteral("versions/tidora.latest")), "99.0.0"));
        if (wrongName)
            SetUpdateVersionsUrlForTesting(VersionsUrl(m_https.wrongName));
        else
            SetTrustedCaFileForTesting(m_https.pki.otherCaFile());

        QStringList offered;
        QVERIFY(!CheckForUpdate(true, TUpdateTexts::FromCatalogue(),
                                [&](const QString &v) { offered << v; }));

        QVERIFY(offered.isEmpty());
        const QByteArray log = LogText();
        // The position matters as well as the presence: the search for the client's own error
        // starts behind the end of the rejection line.
        const qsizetype at = log.indexOf(rejection);
        QVERIFY2(at >= 0, log.constData());
        // The client's own reason follows on the next line.
        QVERIFY2(log.mid(at + rejection.size()).contains("[ERROR] UpdateHelper: HTTP error: "),
                 log.constData());
        QCOMPARE(LogCount("[INFO] Version found on site: \n"), 1);
    }

    void newVersionQuestionRunsOnTheUiThread_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("launched");
        QTest::newRow("Yes opens the site")
            << int(TUpdateAnswer::Yes) << QStringList{QStringLiteral("https://" TIDORA_APPS_HOST)};
        QTest::newRow("No") << int(TUpdateAnswer::No) << QStringList();
        QTest::newRow("Cancel") << int(TUpdateAnswer::Cancel) << QStringList();
    }

    void newVersionQuestionRunsOnTheUiThread()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, launched);
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("versions/tidora.latest")),
                         "99.0.0\r\n"));
        // The lambdas below hold references to these locals. They are declared before the checker,
        // so they are destroyed after it.
        QStringList asked, opened;
        QThread *askedOn = nullptr;
        TUpdateUi ui;
        ui.ask = [&](const QString &question) {
            asked << question;
            askedOn = QThread::currentThread();
            return TUpdateAnswer(answer);
        };
        ui.launch = [&](const QString &target) { opened << target; };
        TUpdateChecker checker(ui);

        // The order carries the test: waiting ends the worker but runs no question, so the list is
        // still empty, and only the event loop started by QTRY_COMPARE delivers it.
        checker.RunUpdateCheck(true);
        checker.WaitForChecks();
        QVERIFY(asked.isEmpty()); // queued: nothing runs until the UI thread takes it up
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first(),
                 QStringLiteral("Do you want to download new version on site : 99.0.0?"));
        // The question must run on the thread that owns the window, not on the worker that fetched
        // the version.
        QCOMPARE(askedOn, QThread::currentThread());
        // No further wait is made here, so the site must be opened right after the answer, in the
        // same round of events.
        QCOMPARE(opened, launched);
    }

    void automaticCheckRunsAboutOneStartInNine()
    {
        // A port that is bound but not listening refuses connections at once, which keeps hundreds
        // of failed fetches short. With no version found there is nothing to offer, hence the
        // empty callback.
        THeldPort refused;
        QVERIFY(refused.isHeld());
        SetUpdateVersionsUrlForTesting(
            QStringLiteral("https://127.0.0.1:%1/versions/").arg(refused.port()));
        const TUpdateTexts texts = TUpdateTexts::FromCatalogue();
        for (int i = 0; i < 450; ++i)
            CheckForUpdate(false, texts, {});
        // 50 expected; the bounds lie more than four standard deviations away.
        const int checks = LogCount("[INFO] App version: ");
        // At one in nine, 450 starts give a mean of 50 and a standard deviation of √(450 · 1/9 ·
        // 8/9), about 6.7. The lower bound is 28 away (4.2 deviations), the upper one 30 (4.5).
        QVERIFY2(checks >= 22 && checks <= 80, qPrintable(QString::number(checks)));
    }

    // The automatic check asks the server only when the draw says so; a forced one always does.
    void automaticCheckFollowsTheDraw_data()
    {
        QTest::addColumn<int>("draw");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("asksServer");
        // A draw of 7 is the one that asks; 0 and 8 lie on either side of it. The forced row uses
        // 0, which would not ask by itself.
        QTest::newRow("draw 7") << 7 << false << true;
        QTest::newRow("draw 0") << 0 << false << false;
        QTest::newRow("draw 8") << 8 << false << false;
        QTest::newRow("forced, draw 0") << 0 << true << true;
    }

    void automaticCheckFollowsTheDraw()
    {
        QFETCH(int, draw);
        QFETCH(bool, force);
        QFETCH(bool, asksServer);
        QVERIFY(
            WriteAll(m_https.root.filePath(QStringLiteral("versions/tidora.latest")), "99.0.0"));
        // The draw is captured by value because the function stays installed until cleanup, after
        // this scope has ended.
        SetUpdateDrawForTesting([draw] { return draw; });
        QStringList offered;
        CheckForUpdate(force, TUpdateTexts::FromCatalogue(),
                       [&](const QString &v) { offered << v; });
        QCOMPARE(offered, asksServer ? QStringList{QStringLiteral("99.0.0")} : QStringList{});
        // An automatic check that is not drawn stops before its first log line, so the count shows
        // that the fetch was not even begun.
        QCOMPARE(LogCount("[INFO] App version: "), asksServer ? 1 : 0);
    }

    // Only a plain version text is shown and compared; anything else counts as no version.
    void versionFileWithoutAPlainVersion_data()
    {
        // Every body contains a 99.0 that would beat the running version if it were picked out of
        // the text. A single line break at the end is accepted elsewhere, but a second line of
        // text is not.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("markup") << QByteArray("<b>99.0.0</b>");
        QTest::newRow("suffix") << QByteArray("99.0.0-beta");
        QTest::newRow("leading letter") << QByteArray("v99.0.0");
        QTest::newRow("two lines") << QByteArray("99.0.0\nclick here");
        QTest::newRow("control character") << QByteArray("99.0\x1b[2J.0");
    }

    void versionFileWithoutAPlainVersion()
    {
        QFETCH(QByteArray, body);
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("versions/tidora.latest")), body));
        QStringList offered;
        QVERIFY(!CheckForUpdate(true, TUpdateTexts::FromCatalogue(),
                                [&](const QString &v) { offered << v; }));
        QVERIFY(offered.isEmpty());
        QCOMPARE(LogCount("[INFO] Version found on site: \n"), 1);
        QCOMPARE(LogCount("[WARNING] UpdateHelper: the version file holds no valid version"), 1);
        // The refused text must not reach the log either, where its markup or control characters
        // would end up. All the bodies contain "99.0", so this one search covers them.
        QVERIFY(!LogText().contains("99.0"));
    }

    // Redirects are followed to HTTPS addresses only.
    void redirectsStayOnHttps_data()
    {
        QTest::addColumn<bool>("toPlain");
        QTest::newRow("to another HTTPS address") << false;
        QTest::newRow("to a plain HTTP address") << true;
    }

    void redirectsStayOnHttps()
    {
        QFETCH(bool, toPlain);
        // The ".redirect" file holds the address the server sends the client on to. VersionsUrl
        // writes https for any server, so for the plain one the scheme is swapped before
        // "moved.latest" is appended.
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("versions/tidora.latest.redirect")),
                         (toPlain ? VersionsUrl(m_https.plain)
                                        .replace(QStringLiteral("https:"), QStringLiteral("http:"))
                                  : VersionsUrl(m_https.good))
                                 .toUtf8()
                             + "moved.latest"));
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("versions/moved.latest")), "99.2.0"));
        QStringList offered;
        const bool found = CheckForUpdate(true, TUpdateTexts::FromCatalogue(),
                                          [&](const QString &v) { offered << v; });
        // Removed before the first comparison, since a failing one returns at once and the
        // redirect would then stay in the shared folder for the tests that follow.
        QFile::remove(m_https.root.filePath(QStringLiteral("versions/tidora.latest.redirect")));
        QCOMPARE(found, !toPlain);
        QCOMPARE(offered, toPlain ? QStringList() : QStringList{QStringLiteral("99.2.0")});
        if (toPlain)
            QVERIFY2(LogText().contains("[ERROR] UpdateHelper: HTTP error: "),
                     LogText().constData());
    }

    // A finished check gives its thread back without waiting for the checker's end.
    void finishedChecksReleaseTheirThreads()
    {
        // An old version leads to no question, so the checker can do with an empty TUpdateUi.
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("versions/tidora.latest")), "0.0.1"));
        TUpdateChecker checker(TUpdateUi{});
        for (int i = 0; i < 5; ++i)
            checker.RunUpdateCheck(true);
        // WaitForChecks is left out deliberately: the count has to fall to 0 while the checker is
        // still alive. The five log lines then show that no check was dropped for overlapping
        // another.
        QTRY_COMPARE(checker.HeldWorkerCount(), 0);
        QCOMPARE(LogCount("[INFO] Version found on site: 0.0.1\n"), 5);
    }

private:
    // Ends in a slash, because callers and the check itself append the file name directly.
    static QString VersionsUrl(const TPythonServer &server)
    {
        return QStringLiteral("https://127.0.0.1:%1/versions/").arg(server.port());
    }

    THttpsServers m_https;
    std::unique_ptr<TempHome> m_home;
};

// Creates a QCoreApplication, which gives the queued question an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_UpdateCheck.moc"
