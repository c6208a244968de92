/*
 * Draws the four tutorial pages by driving the live main window into one state after another,
 * grabbing it as an image and painting that image on a page with numbered notes. A page builder
 * first works the window through its buttons, tabs or drawer, then composes a TPage, whose
 * finished image is written as a numbered PNG. The builders share one window and run in a fixed
 * order, so those that change it put it back on the tasks tab with the sample list before they
 * return. Positions are fixed pixels worked out for the page size.
 */
#include "tools/screenshots/TutorialPages.h"

#include "resources/images/ImageResources.h"
#include "tools/screenshots/SampleSession.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/SlideDrawer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

// Page size in pixels; the boxes in the page builders are laid out by hand for it and have to be
// checked when it changes.
constexpr int kWidth = 768;
constexpr int kHeight = 512;
constexpr int kHeader = 60;
const QColor kBackground(0xEE, 0xF3, 0xF8);
const QColor kAccent(0x1E, 0x90, 0xFF);
const QColor kInk(0x1F, 0x29, 0x33);
const QColor kMuted(0x55, 0x61, 0x6E);

struct TNote {
    QString heading;
    QString body;
};

// The literals hold accents and arrows in UTF-8, so they are decoded as such and not as Latin-1.
QString Tr(bool italian, const char *it, const char *en)
{
    return QString::fromUtf8(italian ? it : en);
}

// One page being painted: the constructor opens the painter on the image and draws the header, the
// drawing methods add to it, and Finish closes it. They share one painter, so each sets the font
// and pen it needs instead of counting on what the last call left.
class TPage
{
public:
    TPage(const QString &title, int number) : m_image(kWidth, kHeight, QImage::Format_RGB32)
    {
        // A QImage made from a size starts with undefined pixels, so the fill has to come before
        // the painting.
        m_image.fill(kBackground);
        m_painter.begin(&m_image);
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                 | QPainter::SmoothPixmapTransform);
        m_painter.fillRect(QRect(0, 0, kWidth, kHeader), kAccent);
        QFont font = m_painter.font();
        font.setPixelSize(24);
        font.setBold(true);
        m_painter.setFont(font);
        m_painter.setPen(Qt::white);
        m_painter.drawText(QRect(24, 0, kWidth - 120, kHeader), Qt::AlignVCenter, title);
        font.setPixelSize(14);
        font.setBold(false);
        m_painter.setFont(font);
        m_painter.drawText(QRect(kWidth - 100, 0, 76, kHeader), Qt::AlignVCenter | Qt::AlignRight,
                           QStringLiteral("%1 / 4").arg(number));
    }

    // A picture of the window, scaled to fit the box and centred in it, with a thin frame.
    QRect Shot(const QImage &shot, const QRect &box)
    {
        // The largest size with the shot's proportions that fits the box: a 400 x 600 window in a
        // 330 x 432 box becomes 288 x 432, and half of the spare 42 pixels shifts it 21 to the
        // right.
        const QSize size = shot.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect at(box.topLeft()
                           + QPoint((box.width() - size.width()) / 2,
                                    (box.height() - size.height()) / 2),
                       size);
        m_painter.drawImage(at, shot.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_painter.setPen(QPen(QColor(0x9A, 0xA5, 0xB1), 1));
        m_painter.setBrush(Qt::NoBrush);
        // A stroked rectangle comes out one pen width larger than its QRect, so it is shrunk by a
        // pixel to keep the frame on the picture.
        m_painter.drawRect(at.adjusted(0, 0, -1, -1));
        return at;
    }

    // Numbered notes from the top of the box down; returns the y below the last.
    int Notes(const QList<TNote> &notes, const QRect &box, int first = 1)
    {
        int y = box.top();
        for (int i = 0; i < notes.size(); ++i) {
            // Callout changes the shared font, pen and brush, so it runs before the note's own are
            // set. Its disc covers 2 to 24 pixels from the box's left side, clear of the text that
            // starts at 34.
            Callout(first + i, QPoint(box.left() + 13, y + 11));
            QFont font = m_painter.font();
            font.setPixelSize(15);
            font.setBold(true);
            m_painter.setFont(font);
            m_painter.setPen(kInk);
            const QRect text(box.left() + 34, y, box.width() - 34, box.bottom() - y);
            QRect used;
            m_painter.drawText(text, Qt::TextWordWrap, notes[i].heading, &used);
            font.setPixelSize(13);
            font.setBold(false);
            m_painter.setFont(font);
            m_painter.setPen(kMuted);
            QRect bodyUsed;
            m_painter.drawText(text.adjusted(0, used.height() + 2, 0, 0), Qt::TextWordWrap,
                               notes[i].body, &bodyUsed);
            // Heights as measured after wrapping, with a gap of 2 under the heading and 14 before
            // the next note: a heading of 18 and a body of 32 move y by 66.
            y += used.height() + 2 + bodyUsed.height() + 14;
        }
        return y;
    }

    // Draws a white number in a filled disc 22 pixels across. Notes numbers its list with it, and
    // PageOptions puts the same numbers on the pictures.
    void Callout(int number, const QPoint &centre)
    {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(kAccent);
        m_painter.drawEllipse(centre, 11, 11);
        QFont font = m_painter.font();
        font.setPixelSize(13);
        font.setBold(true);
        m_painter.setFont(font);
        m_painter.setPen(Qt::white);
        m_painter.drawText(QRect(centre - QPoint(11, 11), QSize(22, 22)), Qt::AlignCenter,
                           QString::number(number));
    }

    // The six status squares with their meaning, two columns.
    void Legend(const QStringList &names, const QPoint &at)
    {
        QFont font = m_painter.font();
        font.setPixelSize(13);
        font.setBold(false);
        m_painter.setFont(font);
        m_painter.setPen(kInk);
        for (int i = 0; i < names.size(); ++i) {
            // Fills row by row: index 5 goes to column 1 of row 2, an offset of (175, 56).
            const QPoint cell = at + QPoint((i % 2) * 175, (i / 2) * 28);
            m_painter.drawPixmap(cell, ImageIcon(TImageList::Squares, i).pixmap(20, 20));
            m_painter.drawText(QRect(cell + QPoint(28, 0), QSize(145, 20)), Qt::AlignVCenter,
                               names[i]);
        }
    }

    // Ends the painting before the image is handed out, so this has to be the last call on a page.
    QImage Finish()
    {
        m_painter.end();
        return m_image;
    }

private:
    // Declared before the painter so that it is destroyed after it: a paint device must outlive
    // the QPainter working on it.
    QImage m_image;
    QPainter m_painter;
};

// Writes page 2 as "2.png", and so on. qFatal ends the run on a failure, so a printed path means a
// written page.
void Save(const QImage &page, const QString &outDir, int number)
{
    const QString path = QDir(outDir).filePath(QStringLiteral("%1.png").arg(number));
    if (!page.save(path, "PNG", 0)) // 0: the strongest compression
        qFatal("cannot write %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

QImage PageList(TForm1 &form, bool italian)
{
    const QImage shot = form.grab().toImage();
    TPage page(Tr(italian, "Le attività e i loro colori", "Your tasks and their colours"), 1);
    page.Shot(shot, QRect(20, kHeader + 10, 330, kHeight - kHeader - 20));
    page.Notes({{Tr(italian, "Un elenco di attività e scadenze", "One list of tasks and deadlines"),
                 Tr(italian,
                    "Ogni riga: stato, titolo, scadenza, inizio e il pulsante \"...\" che apre "
                    "l'attività.",
                    "Each row: status, title, due date, start date and the \"...\" button that "
                    "opens the task.")},
                {Tr(italian, "Un clic sul quadrato la fa avanzare", "Click a square to move it on"),
                 Tr(italian, "blu → giallo → arancio → rosso → grigio; le verdi si ripetono da sé.",
                    "blue → yellow → orange → red → gray; green ones repeat by themselves.")},
                {Tr(italian, "Le date dicono cosa preme", "Dates tell you what is pressing"),
                 Tr(italian,
                    "Scadute in rosso, oggi e domani in grassetto, non ancora iniziate in grigio "
                    "corsivo.",
                    "Overdue in red, today and tomorrow in bold, not started yet in gray "
                    "italics.")}},
               QRect(372, kHeader + 24, 376, 300));
    // The index of a name also picks its icon, so the names follow the order of the Squares image
    // list, not the order in which a click moves a task through the colours.
    page.Legend(italian ? QStringList{QStringLiteral("completata"), QStringLiteral("nuova"),
                                      QStringLiteral("in corso"), QStringLiteral("quasi finita"),
                                      QStringLiteral("urgente"), QStringLiteral("ricorrente")}
                        : QStringList{QStringLiteral("completed"), QStringLiteral("new"),
                                      QStringLiteral("in progress"), QStringLiteral("nearly done"),
                                      QStringLiteral("urgent"), QStringLiteral("recurring")},
                QPoint(406, 400));
    return page.Finish();
}

// "+" on the tasks tab: a new task, open in the editor with its title ready to be typed.
QImage PageAdd(TForm1 &form, bool italian)
{
    TMainWindowTesting(form).Click(QStringLiteral("btnAdd"));
    Settle(300);
    const QImage shot = form.grab().toImage();
    // The shot is taken, so the window can be put back: the popup is closed first, then the undo
    // takes back the added task, which the later pages must not show.
    TMainWindowTesting(form).Click(QStringLiteral("btnCancelPopup"));
    Settle(200);
    TMainWindowTesting(form).Click(QStringLiteral("btnUndo")); // the sample list as it was
    Settle(200);

    TPage page(Tr(italian, "Aggiungere e modificare", "Adding and editing a task"), 2);
    page.Shot(shot, QRect(20, kHeader + 10, 330, kHeight - kHeader - 20));
    page.Notes(
        {{Tr(italian, "+ aggiunge un'attività", "+ adds a task"),
          Tr(italian,
             "In scadenza alla data del riquadro in alto; si apre subito la scheda con il titolo "
             "selezionato: scrivi il titolo e premi Invio o \"salva\".",
             "Due on the date in the box at the top; its editor opens at once with the title "
             "selected: type the title and press Return or \"save\".")},
         {Tr(italian, "La scheda dell'attività", "The task's editor"),
          Tr(italian,
             "Titolo, colore, scadenza e inizio. Il verde la rende ricorrente, per esempio ogni "
             "1 mese.",
             "Title, colour, due and start date. Green makes it recurring, for example every 1 "
             "month.")},
         {Tr(italian, "La barra della scheda", "The editor's toolbar"),
          Tr(italian,
             "Annulla, elimina, duplica, rimanda, cambia fase. Ctrl+Z annulla ogni modifica.",
             "Cancel, delete, duplicate, postpone, next phase. Ctrl+Z undoes any change.")}},
        QRect(372, kHeader + 24, 376, 420));
    return page.Finish();
}

// The wizard: a procedure picked at the top; its plan, dated by the program, asks for a title.
QImage PageWizard(TForm1 &form, bool italian)
{
    auto *wizard = form.findChild<QComboBox *>(QStringLiteral("cmbWizard"));
    // Entry 2 if there is one, otherwise the last: with two entries qMin(2, 1) picks 1.
    wizard->setCurrentIndex(qMin(2, wizard->count() - 1));
    QImage shot;
    // The timer is set before the wizard starts because cmbWizardClosePopup returns only once its
    // modal dialog is closed. The callback fires inside the dialog's event loop, fills shot
    // through its reference and rejects the dialog, which lets the call return with the picture
    // ready.
    QTimer::singleShot(300, &form, [&form, &shot, italian] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            qFatal("the wizard asked nothing");
        if (auto *edit = dialog->findChild<QLineEdit *>())
            edit->setText(italian ? QStringLiteral("Bianchi c. Verdi")
                                  : QStringLiteral("Bianchi v. Verdi"));
        Settle(100);
        shot = WindowWithDialog(form, *dialog);
        static_cast<QDialog *>(dialog)->reject();
    });
    TMainWindowTesting(form).cmbWizardClosePopup();
    Settle(200);
    // Back to the first entry, so that the procedure picked here does not show in the next page's
    // pictures.
    wizard->setCurrentIndex(0);

    TPage page(Tr(italian, "La procedura guidata delle scadenze", "The deadline wizard"), 3);
    // A wider box than on pages 1 and 2, 470 pixels against 330, since the picture holds window
    // and dialog; the notes narrow from 376 to 252 to make room.
    page.Shot(shot, QRect(16, kHeader + 8, 470, kHeight - kHeader - 16));
    page.Notes(
        {{Tr(italian, "Scegli la data e la procedura", "Pick the date and a procedure"),
          Tr(italian,
             "La data del riquadro in alto (per esempio l'udienza), poi la procedura "
             "dall'elenco accanto.",
             "The date in the box at the top (a hearing, say), then the procedure in the list "
             "beside it.")},
         {Tr(italian, "Ogni passo diventa un'attività", "Each step becomes a task"),
          Tr(italian,
             "Tidora mostra le date prima di aggiungerle: contate senza agosto e spostate fuori "
             "dai fine settimana e dai festivi.",
             "Tidora shows the dates before adding them: counted without August and moved off "
             "weekends and public holidays.")},
         {Tr(italian, "Dai un titolo", "Give it a title"),
          Tr(italian, "Il titolo precede il nome di ogni passo. Ctrl+Z toglie tutto il piano.",
             "The title comes before each step's name. Ctrl+Z takes the whole plan back.")}},
        QRect(500, kHeader + 24, 252, 420));
    return page.Finish();
}

// The options, the calendar server tab and the drawer, side by side.
QImage PageOptions(TForm1 &form, bool italian)
{
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    tabs->setCurrentIndex(1);
    Settle(100);
    const QImage options = form.grab().toImage();
    tabs->setCurrentIndex(3);
    Settle(100);
    const QImage calDav = form.grab().toImage();
    // The tasks tab comes back before the drawer opens, so the menu is pictured over the list and
    // the window is left as it was found.
    tabs->setCurrentIndex(0);
    Settle(100);
    auto *drawer = form.findChild<TSlideDrawer *>(QStringLiteral("MultiView1"));
    drawer->Open();
    // The drawer slides, so the grab waits for x to reach 0, its fully open place; otherwise the
    // picture could catch it half way.
    Settle(2000, [drawer] { return drawer->pos().x() == 0; });
    Settle(100);
    const QImage menu = form.grab().toImage();
    drawer->Close();
    Settle(2000, [drawer] { return !drawer->isVisible(); });

    TPage page(Tr(italian, "Quattro schede e il menu", "Four tabs and the menu"), 4);
    const int top = kHeader + 10, shotHeight = 300;
    const QRect boxes[] = {QRect(16, top, 236, shotHeight), QRect(266, top, 236, shotHeight),
                           QRect(516, top, 236, shotHeight)};
    const QImage shots[] = {options, calDav, menu};
    for (int i = 0; i < 3; ++i) {
        const QRect at = page.Shot(shots[i], boxes[i]);
        // Shot returns where the picture landed within its box, so the number follows its real
        // corner: the centre lies 10 pixels in and the radius is 11, so the disc just overlaps the
        // edge.
        page.Callout(i + 1, at.topLeft() + QPoint(-2, -2) + QPoint(12, 12));
    }
    const int notesTop = top + shotHeight + 14;
    // Each column is a Notes call of its own, so the start number is passed in to match the
    // callout on the picture above it.
    page.Notes({{Tr(italian, "Opzioni", "Options"),
                 Tr(italian, "Lingua, filtri dell'elenco, server FTP, calendario di sistema.",
                    "Language, list filters, FTP server, system calendar.")}},
               QRect(16, notesTop, 236, 120), 1);
    page.Notes({{QStringLiteral("CalDAV"),
                 Tr(italian,
                    "Indirizzo e accesso del server; \"Prova la connessione\", \"Sincronizza "
                    "ora\" e l'esito dell'ultima.",
                    "The server's address and login; \"Try the connection\", \"Sync now\" and "
                    "how the last one went.")}},
               QRect(266, notesTop, 236, 120), 2);
    page.Notes({{Tr(italian, "Il menu", "The menu"),
                 Tr(italian,
                    "Manuale, salva, FTP, calcolo scadenze, sincronizzazione del calendario e "
                    "questo tutorial.",
                    "The manual, save, FTP, the deadline calculator, the calendar sync and this "
                    "tutorial.")}},
               QRect(516, notesTop, 236, 120), 3);
    return page.Finish();
}

} // namespace

// The order matters, as each page starts from the window the one before has restored. mkpath also
// creates missing parent folders and accepts a folder that already exists.
void WriteTutorialPages(TForm1 &form, const QString &outDir, bool italian)
{
    QDir().mkpath(outDir);
    Save(PageList(form, italian), outDir, 1);
    Save(PageAdd(form, italian), outDir, 2);
    Save(PageWizard(form, italian), outDir, 3);
    Save(PageOptions(form, italian), outDir, 4);
}
