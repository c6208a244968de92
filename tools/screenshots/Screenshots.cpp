// Writes pictures of the real main window. Run offscreen with a throw-away HOME
// (scripts/screenshots.sh does):
//   tidora_screenshots OUT-DIR LANG(it|en) PALETTE(light|dark) [SUFFIX]
//     the README's and the metainfo's pictures: the list, the task popup, the drawer, the
//     options, information and calendar server tabs and the deadline wizard;
//   tidora_screenshots --tutorial OUT-DIR LANG(it|en)
//     the tutorial's four pages ("1.png" to "4.png").
// LANG makes the session Italian or English (United States): interface, task titles and the
// date form (dd/MM/yyyy or MM/dd/yyyy) all follow it.
#include "tools/screenshots/SampleSession.h"
#include "tools/screenshots/TutorialPages.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    const bool tutorial = argc > 1 && std::strcmp(argv[1], "--tutorial") == 0;
    const int first = tutorial ? 2 : 1; // the output folder's argument
    if (argc < first + (tutorial ? 2 : 3)) {
        std::fprintf(stderr,
                     "usage: tidora_screenshots OUT-DIR it|en light|dark [SUFFIX]\n"
                     "       tidora_screenshots --tutorial OUT-DIR it|en\n");
        return 2;
    }
    const QString lang = QString::fromLatin1(argv[first + 1]);
    const bool italian = lang == QLatin1String("it");
    EnterSampleLocale(lang); // before Qt reads the system's locale
    QApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[first]);
    QDir().mkpath(outDir);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const bool dark = !tutorial && std::strcmp(argv[first + 2], "dark") == 0;
    if (dark)
        QApplication::setPalette(DarkPalette());
    WriteSampleData(italian);

    TForm1 form;
    form.SetTutorialHook([](QWidget *, bool) {});
    form.show();
    Settle(10000, [&form] { return !TMainWindowTesting(form).IsFirstShow(); });
    Settle(300);
    if (tutorial) {
        WriteTutorialPages(form, outDir, italian);
        form.close();
        return 0;
    }

    const TShooter shooter(outDir, lang, QString::fromLatin1(argv[first + 2]),
                           argc > first + 3 ? QString::fromLatin1(argv[first + 3]) : QString());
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
