// Writes pictures of the real main window: the list, the task popup, the drawer, the options and
// information tabs and the deadline wizard. Run offscreen with a throw-away HOME (scripts/screenshots.sh does):
//   tidora_screenshots OUT-DIR LANG(it|en) PALETTE(light|dark) [SUFFIX]
// The language follows the system's (LANGUAGE, LC_ALL); LANG only picks the task titles.
#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/CalDavBase.h"
#include "model/FileHelper.h"
#include "model/WizardHelper.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

const QDate kToday(2026, 3, 10); // a Tuesday

struct TSampleTask {
    int colour;
    const char *en;
    const char *it;
    int due;   // days from today
    int start; // days from today; kNone for no start date
    const char *recurring;
};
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
        const QString start = t.start == kNone ? QString() : DateToText(kToday.addDays(t.start));
        bytes += (QString::number(t.colour) + QLatin1Char('\t')
                  + QString::fromUtf8(italian ? t.it : t.en) + QLatin1Char('\t')
                  + DateToText(kToday.addDays(t.due)) + QLatin1Char('\t') + start
                  + QLatin1Char('\t') + QString::fromLatin1(t.recurring) + QLatin1Char('\n'))
                     .toUtf8();
    }
    return bytes;
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2B, 0x2E, 0x33), base(0x1F, 0x22, 0x26), text(0xE8, 0xEA, 0xED);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x27, 0x2A, 0x2F));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3A, 0x3E, 0x44));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x7F, 0xD6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9A, 0xA0, 0xA6));
    p.setColor(QPalette::Mid, QColor(0x55, 0x5A, 0x60));
    p.setColor(QPalette::Light, QColor(0x4A, 0x4F, 0x55));
    p.setColor(QPalette::Dark, QColor(0x18, 0x1A, 0x1D));
    p.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x84, 0x8A));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x84, 0x8A));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x84, 0x8A));
    return p;
}

// Lets the window settle: pending events, animations, the refresh after start-up.
void Settle(int ms, const std::function<bool()> &until = {})
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (until && until())
            break;
    }
    QCoreApplication::processEvents();
}

class TShooter
{
public:
    TShooter(QString outDir, QString lang, QString paletteName, QString suffix)
        : m_out(std::move(outDir)), m_lang(std::move(lang)), m_palette(std::move(paletteName)),
          m_suffix(std::move(suffix))
    {
    }

    void Save(const QString &view, const QImage &image) const
    {
        const QString path = QDir(m_out).filePath(
            QStringLiteral("%1-%2-%3%4.png").arg(view, m_lang, m_palette, m_suffix));
        if (!image.save(path))
            qFatal("cannot write %s", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
    }

private:
    QString m_out, m_lang, m_palette, m_suffix;
};

// The window with a dialog of it painted where it stands, whole: a dialog wider or taller than
// the window widens the picture (the margin stays transparent) instead of being cut off.
QImage WindowWithDialog(QWidget &window, QWidget &dialog)
{
    const QPixmap windowShot = window.grab();
    const QPixmap dialogShot = dialog.grab();
    const QRect inside(QPoint(0, 0), window.size());
    QPoint at = dialog.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
    // Where the platform put it nowhere near the window (offscreen), it is shown centred on it.
    if (!inside.intersects(QRect(at, dialog.size())))
        at = QPoint((window.width() - dialog.width()) / 2, (window.height() - dialog.height()) / 2);
    const QRect area = inside | QRect(at, dialog.size());
    const qreal ratio = windowShot.devicePixelRatio();
    QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPoint origin = -area.topLeft();
    painter.drawPixmap(origin, windowShot);
    painter.fillRect(inside.translated(origin), QColor(0, 0, 0, 60));
    painter.drawPixmap(origin + at, dialogShot);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: tidora_screenshots OUT-DIR it|en light|dark [SUFFIX]\n");
        return 2;
    }
    const bool italian = args[2] == QLatin1String("it");
    const bool dark = args[3] == QLatin1String("dark");
    const TShooter shooter(args[1], args[2], args[3], args.value(4));
    QDir().mkpath(args[1]);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (dark)
        QApplication::setPalette(DarkPalette());
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); // dates as dd/MM/yyyy
    SetClockForTesting([] { return QDateTime(kToday, QTime(9, 30)); });

    const QString data = GetDataFolder();
    WriteFile(data + QStringLiteral("/tasks.tsv"), TaskFile(italian));
    WriteFile(data + QStringLiteral("/wizard.csv"), BuiltInWizardTable());
    WriteFile(data + QStringLiteral("/tidora.ini"),
              QByteArrayLiteral(
                  "[Settings]\nDontShowTutorial=1\nShowNotStarted=1\nShowNotCompleted=1\n"
                  "CalDAVUrl=https://cloud.example.org/remote.php/dav/calendars/anna/tidora/\n"
                  "CalDAVUser=anna\n"));
    // A calendar server synced this morning: the drawer says when.
    WriteCalDavLastSync(QStringLiteral(
                            "https://cloud.example.org/remote.php/dav/calendars/anna/tidora/"),
                        QStringLiteral("anna"), QDateTime(kToday, QTime(8, 55)));

    TForm1 form;
    form.SetTutorialHook([](QWidget *, bool) {});
    form.show();
    Settle(10000, [&form] { return !TMainWindowTesting(form).IsFirstShow(); });
    Settle(300);
    auto *list = form.findChild<TTaskListView *>(QStringLiteral("ListView1"));
    list->SelectRow(2);
    Settle(100);
    shooter.Save(QStringLiteral("list"), form.grab().toImage());

    // The popup of the hearing, opened by its row's "..." button.
    list->clearSelection();
    TMainWindowTesting(form).ListView1ItemClickEx(4, QStringLiteral("Button"));
    Settle(300);
    shooter.Save(QStringLiteral("popup"), form.grab().toImage());
    TMainWindowTesting(form).Click(QStringLiteral("btnCancelPopup"));
    Settle(200);

    // The drawer, slid in.
    auto *drawer = form.findChild<TSlideDrawer *>(QStringLiteral("MultiView1"));
    drawer->Toggle();
    Settle(2000, [drawer] { return drawer->pos().x() == 0; });
    Settle(100);
    shooter.Save(QStringLiteral("drawer"), form.grab().toImage());
    drawer->Close();
    Settle(2000, [drawer] { return !drawer->isVisible(); });

    // The options and the information tabs.
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    tabs->setCurrentIndex(1);
    Settle(100);
    shooter.Save(QStringLiteral("options"), form.grab().toImage());
    tabs->setCurrentIndex(2);
    Settle(100);
    shooter.Save(QStringLiteral("info"), form.grab().toImage());
    tabs->setCurrentIndex(3);
    Settle(100);
    shooter.Save(QStringLiteral("caldav"), form.grab().toImage());
    tabs->setCurrentIndex(0);
    Settle(100);

    // The wizard: a procedure picked in the list, its title being typed.
    auto *wizard = form.findChild<QComboBox *>(QStringLiteral("cmbWizard"));
    wizard->setCurrentIndex(qMin(2, wizard->count() - 1));
    QTimer::singleShot(300, &form, [&form, &shooter, italian] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            qFatal("the wizard asked nothing");
        if (auto *edit = dialog->findChild<QLineEdit *>())
            edit->setText(italian ? QStringLiteral("Bianchi c. Verdi")
                                  : QStringLiteral("Bianchi v. Verdi"));
        Settle(100);
        shooter.Save(QStringLiteral("wizard"), WindowWithDialog(form, *dialog));
        static_cast<QDialog *>(dialog)->reject();
    });
    TMainWindowTesting(form).cmbWizardClosePopup();
    Settle(200);
    form.close();
    return 0;
}
