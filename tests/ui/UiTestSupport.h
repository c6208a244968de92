#pragma once

#include "system/NotificationPresenter.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestToday.h"

#include <QDate>
#include <QStringList>

#include <memory>

class TForm1;

// The program's clock at TestToday() 09:30, and dates in Italian form (dd/MM/yyyy).
void PinClockAndLocale();

// One line of tasks.tsv: colour, title, due, start, recurrence.
QByteArray TaskLine(int colour, const QString &title, const QDate &due, const QDate &start = {},
                    const QString &recurring = {});

// A settings file that keeps the tutorial away, plus any further "key=value" lines.
QByteArray SettingsFile(const QStringList &lines = {});

// Records what the reminder asks of the desktop, in order ("present:<title>", "clear").
class TRecordingPresenter final : public INotificationPresenter
{
public:
    void Present(const QString &, const QString &title, const QString &, int) override
    {
        calls << QStringLiteral("present:") + title;
    }
    void ClearAll() override { calls << QStringLiteral("clear"); }
    QStringList calls;
};

// A private home with the data folder prepared (wizard table present, so nothing is downloaded),
// the task list and undo stack emptied, and a window that is shown and has finished starting.
class TWindowFixture
{
public:
    // Files to put in the data folder before the window starts; null arrays are not written.
    explicit TWindowFixture(const QByteArray &tasks, const QByteArray &settings = SettingsFile());
    ~TWindowFixture();
    TWindowFixture(const TWindowFixture &) = delete;
    TWindowFixture &operator=(const TWindowFixture &) = delete;

    TForm1 &form() { return *m_form; }
    void Start(); // show and wait for the start-up to end
    QString dataFile(const QString &name) const
    {
        return home.dataFolder() + QLatin1Char('/') + name;
    }
    QStringList LogMessages() const; // the bare messages of tidora.log, in order
    int CountLog(const QString &message) const;
    int BackupCount() const;

    TempHome home;
    TRecordingPresenter presenter;
    QList<bool> tutorialCalls; // the force argument of each offer of the tutorial

private:
    std::unique_ptr<TForm1> m_form;
};

// Until the running FTP transfer, its messages included, has ended (the event loop turns).
void WaitForNetTransfer(int timeoutMs = 30000);
