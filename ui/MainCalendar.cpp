// The calendar feed: kept in step with the list while calendar sync is on.
#include "ui/MainWindow.h"

#include "model/CalendarFeedFollower.h"
#include "model/TaskDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

void TForm1::SetCalendarSync(bool on)
{
    CalendarSyncEnabled = on;
    TaskDocument().SetCalendarHooks(on ? &FCalendarHooks : nullptr);
    FCalendarFeed->SetEnabled(on);
}

QString TForm1::CalendarFeedPath() const
{
    return FCalendarFeed->Path();
}

QStringList TForm1::CalendarFeedUploads() const
{
    if (!chkCalendarSync->isChecked() || !chkCalendarUpload->isChecked())
        return {};
    // The feed of the list as it stands goes with it, not the one before the last change.
    FCalendarFeed->Flush();
    const QString path = CalendarFeedPath();
    if (!QFileInfo::exists(path))
        return {};
    return {path};
}

QString TForm1::CalendarFeedHelp() const
{
    // Named without creating the data folder: the window shows this before start-up prepares it.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QDir(docs).filePath(QStringLiteral("tidora/tidora.ics"));
    const QString url = QUrl::fromLocalFile(path).toString();
    if (cmbLang->currentText() == QLatin1String("en")) {
        return QStringList{
            QStringLiteral("## Calendar"),
            QStringLiteral("With \"Sync system calendar\" ticked, the open deadlines are kept in"),
            path,
            QStringLiteral(" - GNOME Calendar: Manage Calendars, Add Calendar, open the file"),
            QStringLiteral(" - Thunderbird: New Calendar, On the Network, iCalendar, ") + url,
            QStringLiteral(" - Phone: tick \"also upload the calendar by FTP\", then subscribe to"),
            QStringLiteral("   the web address of tidora.ics in the FTP folder"),
        }
            .join(u'\n');
    }
    return QStringList{
        QStringLiteral("## Calendario"),
        QStringLiteral("Con \"Sincronizza calendario di sistema\" le scadenze aperte stanno in"),
        path,
        QStringLiteral(" - GNOME Calendar: Gestisci calendari, Aggiungi calendario, apri il file"),
        QStringLiteral(" - Thunderbird: Nuovo calendario, Sulla rete, iCalendar, ") + url,
        QStringLiteral(" - Telefono: spunta \"carica anche il calendario su FTP\", poi iscriviti"),
        QStringLiteral("   all'indirizzo web di tidora.ics nella cartella FTP"),
    }
        .join(u'\n');
}
