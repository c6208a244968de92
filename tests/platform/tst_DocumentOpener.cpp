// Opening the manual and the maker's site through the desktop, with a recording opener command
// of our own first on the PATH and the PDF association of a temporary home.
#include "platform/DocumentOpener.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(TOpenResult)

// Stands for the Linux desktop's services: records the URL and hands it to the system's xdg-open,
// which starts the type's default program. xdg-open only starts programs when it sees a display.
class TXdgOpenDesktop : public QObject
{
    Q_OBJECT
public:
    explicit TXdgOpenDesktop(const QByteArray &systemPath) : m_systemPath(systemPath) {}
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url)
    {
        opened.append(url);
        QProcess xdgOpen;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(m_systemPath));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true")); // never a real browser
        xdgOpen.setProcessEnvironment(env);
        // The system's own, not the recording one first on the test's PATH.
        xdgOpen.setProgram(QStandardPaths::findExecutable(QStringLiteral("xdg-open"),
                                                          QString::fromLocal8Bit(m_systemPath)
                                                              .split(QLatin1Char(':'))));
        xdgOpen.setArguments({url.toLocalFile()});
        xdgOpen.startDetached();
    }

private:
    QByteArray m_systemPath;
};

// Makes a small program, which writes its argument to marker, the user's default for PDF files,
// as a desktop would: a .desktop file in the user's applications and a line in mimeapps.list.
bool AssociatePdf(const QString &home, const QString &marker)
{
    const QString viewer = home + QStringLiteral("/bin/viewer");
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + QFile::encodeName(marker)
        + ".tmp\"\nmv \"" + QFile::encodeName(marker) + ".tmp\" \"" + QFile::encodeName(marker)
        + "\"\n";
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Test viewer\nExec="
        + QFile::encodeName(viewer) + " %f\nMimeType=application/pdf;\n";
    return WriteAll(viewer, script)
        && QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        && WriteAll(home + QStringLiteral("/.local/share/applications/tidora-test-viewer.desktop"),
                    entry)
        && WriteAll(home + QStringLiteral("/.config/mimeapps.list"),
                    "[Default Applications]\napplication/pdf=tidora-test-viewer.desktop\n");
}

class TstDocumentOpener : public QObject
{
    Q_OBJECT

    QTemporaryDir m_bin;
    QByteArray m_systemPath;
    QTemporaryDir m_noSystemFolders;
    // The variables the desktop's association lookup reads beyond HOME and the XDG homes.
    const QList<QByteArray> m_desktopVars = {"XDG_DATA_DIRS",       "XDG_CONFIG_DIRS",
                                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                             "KDE_FULL_SESSION",    "GNOME_DESKTOP_SESSION_ID"};
    QList<std::optional<QByteArray>> m_savedDesktopVars;

    QByteArray OurPath() const { return QFile::encodeName(m_bin.path()) + ':' + m_systemPath; }

    QString Record() const { return m_bin.filePath(QStringLiteral("record")); }

    // The arguments the opener received, one per element; empty until it has run.
    QStringList Received() const
    {
        const QByteArray bytes = ReadAll(Record());
        if (bytes.isEmpty())
            return {};
        QStringList args = QString::fromUtf8(bytes).split(QLatin1Char('\0'));
        args.removeLast(); // after the last terminator
        return args;
    }

private Q_SLOTS:
    void initTestCase()
    {
        LoadEnglishMessages();
        // Writes each argument NUL-terminated, then moves the file into place in one step.
        const QByteArray script = "#!/bin/sh\n"
                                  "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\n"
                                  "mv \"$0.tmp\" \"$(dirname \"$0\")/record\"\n";
        const QString opener = m_bin.filePath(TDesktopDocumentOpener::LaunchCommand());
        QVERIFY(WriteAll(opener, script));
        QVERIFY(
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_systemPath = qgetenv("PATH");
        qputenv("PATH", OurPath());
        // Only the temporary home's associations count, and xdg-mime reads them itself rather
        // than asking a desktop's own tool.
        for (const QByteArray &name : m_desktopVars) {
            m_savedDesktopVars.append(qEnvironmentVariableIsSet(name.constData())
                                          ? std::optional(qgetenv(name.constData()))
                                          : std::nullopt);
            qunsetenv(name.constData());
        }
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_noSystemFolders.path()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_noSystemFolders.path()));
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_systemPath);
        for (int i = 0; i < m_desktopVars.size(); ++i) {
            if (m_savedDesktopVars.at(i))
                qputenv(m_desktopVars.at(i).constData(), *m_savedDesktopVars.at(i));
            else
                qunsetenv(m_desktopVars.at(i).constData());
        }
    }

    void init() { QFile::remove(Record()); }

    void launchFilePassesTheTargetAsOneArgument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("site") << QStringLiteral("https://www.tidora.example");
        QTest::newRow("shell characters stay text")
            << QStringLiteral("http://x.example/a b;touch pwned $(touch pwned) `touch pwned`");
        QTest::newRow("non-ASCII file name") << QStringLiteral("/tmp/Scadenze d'udienza è.pdf");
    }

    void launchFilePassesTheTargetAsOneArgument()
    {
        QFETCH(QString, target);
        TempHome home;
        TDesktopDocumentOpener opener;

        opener.LaunchFile(target);

        QTRY_COMPARE(Received(), QStringList{target});
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("pwned"))));
        QVERIFY2(ReadAll(CurrentLogFilePath()).isEmpty(), "LaunchFile logs nothing");
    }

    // A document goes to the desktop only when the desktop has a program for its type. The
    // associations are real: mimeapps.list and a .desktop file in the temporary home, read by
    // the system's xdg-mime; the system-wide folders are hidden. The offscreen platform opens
    // nothing by itself, which stands for a desktop that refuses; the URL handler stands for the
    // Linux desktop's services, which hand a document to xdg-open.
    void openDocument_data()
    {
        QTest::addColumn<bool>("manualPresent");
        QTest::addColumn<bool>("pdfProgram");
        QTest::addColumn<bool>("xdgMimePresent");
        QTest::addColumn<bool>("desktopAccepts");
        QTest::addColumn<TOpenResult>("result");
        QTest::newRow("opened by the PDF program")
            << true << true << true << true << TOpenResult::Handed;
        QTest::newRow("no PDF program: not handed over")
            << true << false << true << true << TOpenResult::NoHandler;
        QTest::newRow("no xdg-mime to ask: handed over anyway")
            << true << true << false << true << TOpenResult::Handed;
        QTest::newRow("refused by the desktop")
            << true << true << true << false << TOpenResult::Refused;
        QTest::newRow("manual deleted") << false << false << true << true << TOpenResult::Refused;
    }

    void openDocument()
    {
        QFETCH(bool, manualPresent);
        QFETCH(bool, pdfProgram);
        QFETCH(bool, xdgMimePresent);
        QFETCH(bool, desktopAccepts);
        QFETCH(TOpenResult, result);
        TempHome home;
        const QString manual = home.path() + QStringLiteral("/Documents/tidora/tidora.pdf");
        if (manualPresent)
            QVERIFY(WriteAll(manual, "%PDF-1.4\n"));
        const QString marker = home.path() + QStringLiteral("/viewer-opened");
        if (pdfProgram)
            QVERIFY(AssociatePdf(home.path(), marker));
        TXdgOpenDesktop desktop(m_systemPath);
        if (desktopAccepts)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        if (!xdgMimePresent)
            qputenv("PATH", QFile::encodeName(m_bin.path())); // our opener only
        auto path = qScopeGuard([this] { qputenv("PATH", OurPath()); });

        QCOMPARE(TDesktopDocumentOpener().OpenDocument(manual, QStringLiteral("application/pdf")),
                 result);

        const bool handed = result == TOpenResult::Handed;
        QCOMPARE(desktop.opened, handed ? QList<QUrl>{QUrl::fromLocalFile(manual)} : QList<QUrl>{});
        if (handed && pdfProgram)
            QTRY_COMPARE(ReadAll(marker), QFile::encodeName(manual) + '\n');
        else
            QVERIFY(!QFile::exists(marker));
        const QString log = QString::fromUtf8(ReadAll(CurrentLogFilePath()));
        QCOMPARE(log.count(QStringLiteral("[INFO] Unable to open file \n")), handed ? 0 : 1);
    }

    // Empty text for "none", no value for "cannot tell".
    void defaultApplicationNamesTheDesktopFile()
    {
        TempHome home;
        QCOMPARE(TDesktopDocumentOpener::DefaultApplication(QStringLiteral("application/pdf")),
                 std::optional<QString>(QString()));
        QVERIFY(AssociatePdf(home.path(), home.path() + QStringLiteral("/marker")));
        QCOMPARE(TDesktopDocumentOpener::DefaultApplication(QStringLiteral("application/pdf")),
                 std::optional<QString>(QStringLiteral("tidora-test-viewer.desktop")));
        qputenv("PATH", QFile::encodeName(m_bin.path()));
        auto path = qScopeGuard([this] { qputenv("PATH", OurPath()); });
        QCOMPARE(TDesktopDocumentOpener::DefaultApplication(QStringLiteral("application/pdf")),
                 std::nullopt);
    }
};

QTEST_MAIN(TstDocumentOpener)
#include "tst_DocumentOpener.moc"
