/*
 * Prepares a repeatable session for screenshots and composes pictures of a window with its dialog.
 * The locale goes into environment variables, and the sample data is then written to the data
 * folder, with the clock pinned to the sample day. Task dates are stored as offsets from that same
 * day, so the lists look alike whenever the pictures are taken. Settle lets the interface catch up
 * before a grab, and WindowWithDialog merges two grabs into one image.
 */
#include "tools/screenshots/SampleSession.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/CalDavBase.h"
#include "model/FileHelper.h"
#include "model/WizardHelper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

struct TSampleTask {
    int colour;
    const char *en;
    const char *it;
    int due;   // days from today
    int start; // days from today; kNone for no start date
    const char *recurring;
};
// Marks a missing start date and is tested for start only; due always becomes a date.
constexpr int kNone = 9999;

const TSampleTask kTasks[] = {
    {4, "Appeal brief - Rossi v. Bianchi", "Atto di appello - Rossi c. Bianchi", -1, kNone, ""},
    {3, "Statement of defence - Verdi S.r.l.", "Comparsa di risposta - Verdi S.r.l.", 0, -5, ""},
    {2, "Call client about the settlement offer", "Chiamare il cliente per la proposta transattiva",
     1, kNone, ""},
    {1, "Hearing - Court of Bologna, Neri estate", "Udienza - Tribunale di Bologna, eredità Neri",
     6, -2, ""},
    {1, "Counterclaim deadline - Conti", "Termine domanda riconvenzionale - Conti", 30, kNone, ""},
    {5, "Quarterly VAT filing", "Liquidazione IVA trimestrale", 21, kNone, "3m"},
    {1, "Witness list - Ferri case", "Lista testi - causa Ferri", 24, 7, ""},
    {0, "Invoice to Gallo & Partners", "Fattura a Gallo & Partners", -3, kNone, ""},
};

// Goes into both tidora.ini and the last-sync record, together with the user anna, so that both
// speak of the same calendar.
const char kCalDavUrl[] = "https://cloud.example.org/remote.php/dav/calendars/anna/tidora/";

// Replaces an existing file but does not create its folder; a failed open or a short write ends
// the program.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray TaskFile(bool italian)
{
    QByteArray bytes;
    for (const TSampleTask &t : kTasks) {
        // A missing start date leaves its field empty but keeps the tab, so every line has five
        // fields. The Conti row, due in 30 days, gets 9 April 2026, then an empty start and an
        // empty recurrence.
        const QString start = t.start == kNone ? QString()
                                               : DateToText(kSampleToday.addDays(t.start));
        bytes += (QString::number(t.colour) + QLatin1Char('\t')
                  + QString::fromUtf8(italian ? t.it : t.en) + QLatin1Char('\t')
                  + DateToText(kSampleToday.addDays(t.due)) + QLatin1Char('\t') + start
                  + QLatin1Char('\t') + QString::fromLatin1(t.recurring) + QLatin1Char('\n'))
                     .toUtf8();
    }
    return bytes;
}

} // namespace

void EnterSampleLocale(const QString &lang)
{
    const QByteArray locale = lang == QLatin1String("it") ? QByteArrayLiteral("it_IT.UTF-8")
                                                          : "en_US.UTF-8";
    // LC_ALL overrides the other LC_ variables, so none that the user has set can change the date
    // form.
    qputenv("LANGUAGE", lang.toLatin1());
    qputenv("LC_ALL", locale);
    qputenv("LANG", locale);
}

void WriteSampleData(bool italian)
{
    // The clock stays pinned after this returns, at 9:30, 35 minutes after the sync time recorded
    // below.
    SetClockForTesting([] { return QDateTime(kSampleToday, QTime(9, 30)); });
    const QString data = GetDataFolder();
    WriteFile(data + QStringLiteral("/tasks.tsv"), TaskFile(italian));
    WriteFile(data + QStringLiteral("/wizard.csv"), BuiltInWizardTable());
    // DontShowTutorial=1 keeps the tutorial from opening over the window at start.
    WriteFile(data + QStringLiteral("/tidora.ini"),
              QByteArrayLiteral("[Settings]\nDontShowTutorial=1\nShowNotStarted=1\n"
                                "ShowNotCompleted=1\nCalDAVUrl=")
                  + kCalDavUrl + QByteArrayLiteral("\nCalDAVUser=anna\n"));
    // A calendar server synced this morning: the drawer and the CalDAV tab say when.
    WriteCalDavLastSync(QString::fromLatin1(kCalDavUrl), QStringLiteral("anna"),
                        QDateTime(kSampleToday, QTime(8, 55)));
}

void Settle(int ms, const std::function<bool()> &until)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Without a condition the loop runs for the full time. Running out of time is not reported
        // to the caller.
        if (until && until())
            break;
    }
    QCoreApplication::processEvents();
}

QImage WindowWithDialog(QWidget &window, QWidget &dialog)
{
    const QPixmap windowShot = window.grab();
    const QPixmap dialogShot = dialog.grab();
    const QRect inside(QPoint(0, 0), window.size());
    // Relative to the window's top left corner, so it is negative when the dialog starts left of
    // or above it.
    QPoint at = dialog.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
    // Where the platform put it nowhere near the window (offscreen), it is shown centred on it.
    if (!inside.intersects(QRect(at, dialog.size())))
        at = QPoint((window.width() - dialog.width()) / 2, (window.height() - dialog.height()) / 2);
    // An 800 x 600 window with a centred 900 x 300 dialog gives at = (-50, 150) and an area 900 x
    // 600 starting at x = -50. The origin is then (50, 0): the window is drawn at x = 50 and the
    // dialog at x = 0.
    const QRect area = inside | QRect(at, dialog.size());
    const qreal ratio = windowShot.devicePixelRatio();
    QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter is created, so that it draws in logical coordinates while the
    // image holds device pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPoint origin = -area.topLeft();
    painter.drawPixmap(origin, windowShot);
    // Dims the window alone: the margin stays transparent, and the dialog, drawn afterwards, keeps
    // its full brightness.
    painter.fillRect(inside.translated(origin), QColor(0, 0, 0, 60));
    painter.drawPixmap(origin + at, dialogShot);
    return image;
}
