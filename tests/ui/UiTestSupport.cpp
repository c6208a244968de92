/*
 * Prepares a repeatable world for window tests and reads back what the program left in it. The
 * fixture sets the process-wide clock, locale, task document and notification presenter, writes
 * the input files, and only then builds the form. Start shows the window and waits for its first
 * show and any transfer to end. The destructor takes the form down first, while the home and
 * presenter it uses still exist.
 */
#include "tests/ui/UiTestSupport.h"

#include "model/TaskWriter.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"

#include <QDir>
#include <QLocale>
#include <QTest>

void PinClockAndLocale()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    SetClockForTesting([] { return QDateTime(TestToday(), QTime(9, 30)); });
}

// Empty fields keep their tabs, so the line always has four separators: without start and
// recurrence, "Alpha" in colour 1 gives 1, tab, Alpha, tab, due date, tab, tab, newline.
QByteArray TaskLine(int colour, const QString &title, const QDate &due, const QDate &start,
                    const QString &recurring)
{
    const QString line = QString::number(colour) + QLatin1Char('\t') + title + QLatin1Char('\t')
        + DateToText(due) + QLatin1Char('\t') + (start.isValid() ? DateToText(start) : QString())
        + QLatin1Char('\t') + recurring + QLatin1Char('\n');
    return line.toUtf8();
}

QByteArray SettingsFile(const QStringList &lines)
{
    QString text = QStringLiteral("[Settings]\nDontShowTutorial=1\n");
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text.toUtf8();
}

TWindowFixture::TWindowFixture(const QByteArray &tasks, const QByteArray &settings)
{
    PinClockAndLocale();
    TaskDocument().ResetForTesting();
    SetNotificationPresenter(&presenter);
    WriteAll(dataFile(QStringLiteral("wizard.csv")), QByteArrayLiteral("Test;first;10"));
    // Null and empty differ: QByteArrayLiteral("") writes an empty tasks.tsv, while QByteArray()
    // leaves the file out.
    if (!tasks.isNull())
        WriteAll(dataFile(QStringLiteral("tasks.tsv")), tasks);
    if (!settings.isNull())
        WriteAll(dataFile(QStringLiteral("tidora.ini")), settings);
    m_form = std::make_unique<TForm1>();
    m_form->SetTutorialHook([this](QWidget *, bool force) { tutorialCalls << force; });
}

// The presenter is a member of this fixture, so the global pointer to it is taken back before the
// members are destroyed.
TWindowFixture::~TWindowFixture()
{
    m_form.reset();
    TaskWriter().Flush(); // no write lands in the next test's home
    SetNotificationPresenter(nullptr);
    SetClockForTesting({});
}

void TWindowFixture::Start()
{
    m_form->show();
    QTRY_VERIFY_WITH_TIMEOUT(!TMainWindowTesting(*m_form).IsFirstShow(), 10000);
    // The start-up's load from the server, when it makes one, to its end.
    WaitForNetTransfer();
}

QStringList TWindowFixture::LogMessages() const
{
    QStringList messages;
    // The log starts a new file at the first line of a new day: a test that runs across midnight
    // finds its earlier lines in the older generations.
    QByteArray bytes;
    // Counts down from 3 because the higher number is the older file; the current log is appended
    // last, which keeps the lines in time order.
    for (int n = 3; n >= 1; --n)
        bytes += ReadAll(home.dataFolder() + QStringLiteral("/tidora.%1.log").arg(n));
    const QString text = QString::fromUtf8(bytes + ReadAll(home.logFile()));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Cuts at the first "] ", so a later one inside the message stays. A line without it is
        // kept whole.
        const int end = line.indexOf(QLatin1String("] "));
        messages << (end >= 0 ? line.mid(end + 2) : line);
    }
    return messages;
}

// Matches by prefix, so a line that goes on after the given text counts too.
int TWindowFixture::CountLog(const QString &message) const
{
    int n = 0;
    for (const QString &m : LogMessages())
        n += m.startsWith(message) ? 1 : 0;
    return n;
}

int TWindowFixture::BackupCount() const
{
    return QDir(home.dataFolder()).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files).size();
}

void WaitForNetTransfer(int timeoutMs)
{
    QTRY_VERIFY_WITH_TIMEOUT(!SyncCoordinator().Busy(), timeoutMs);
    TaskWriter().Flush(); // the transfer's local writes are on disk too
}
