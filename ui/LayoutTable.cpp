/*
 * Builds the main window's controls from one table, a row per control. BuildMainLayout walks the
 * rows in order: MakeWidget creates the Qt widget for the row's kind, PlaceWidget puts it into a
 * tab, a row layout or a fixed position with anchors, and ApplyDesignDetails finally sets what
 * single controls need. Widgets and their design sizes are remembered by name, so a parent's row
 * must stand before the rows of its children. The same names become the object names by which
 * controls are found afterwards, and the design text is kept on each widget for the language
 * switch.
 */
#include "ui/LayoutTable.h"

#include "ui/Anchors.h"
#include "ui/GradientRect.h"
#include "ui/ImageLists.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/WrapButton.h"

#include "BuildConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "dates/Clock.h"
#include "dates/StringHelper.h"

#include <QPainter>

using K = TControlKind;

namespace {

// The site address shown on btnSiteLink: the host name, which the Info tab's row has room for
// (the link opens it over HTTPS).
const char *SiteText()
{
    // The table keeps this pointer for as long as the program runs, so it must point to text that
    // is never freed.
    return TIDORA_APPS_HOST;
}

// Positions are relative to the parent. Row order matters beyond parents coming first: Qt stacks a
// later sibling over an earlier one and by default moves the Tab key through widgets in the order
// they were made. So Rectangle1 opens the popup's rows as their background, and the popup and the
// drawer come after the tabs they cover. Null anchors mean "LT", a width or height of 0 means the
// natural size, and "|" separates the items of a combo box.
std::vector<TControlDef> MakeTable()
{
    // clang-format off
    return {
        // name, kind, parent, x, y, w, h, text, hint, prompt, image, anchors
        {"layMain", K::Layout, "Form1", 0, 0, 392, 512, nullptr, nullptr, nullptr, nullptr, "LTRB"},
        {"TabControl1", K::TabControl, "layMain", 0, 0, 392, 512, nullptr, nullptr, nullptr, nullptr, "LTRB"},
        {"TabItem1", K::Tab, "TabControl1", 0, 0, 396, 456, "Scadenze", nullptr, nullptr, "imglstTab:0", nullptr},
        {"TabItem2", K::Tab, "TabControl1", 0, 0, 396, 456, "Opzioni", nullptr, nullptr, "imglstTab:1", nullptr},
        {"TabItem3", K::Tab, "TabControl1", 0, 0, 396, 456, "Info", nullptr, nullptr, "imglstTab:2", nullptr},
        // The calendar server's options: the Options tab holds no more rows.
        {"TabItem4", K::Tab, "TabControl1", 0, 0, 396, 456, "CalDAV", nullptr, nullptr, "imglstTab:1", nullptr},

        // Tasks tab: the two strips and the list.
        {"Panel1", K::Panel, "TabItem1", 0, 0, 606, 48, nullptr, nullptr, nullptr, nullptr, "LTR"},
        {"cmbWizard", K::ComboBox, "Panel1", 53, 6, 195, 32, "Seleziona e clicca", nullptr, nullptr, nullptr, "LTR"},
        {"DateEdit1", K::DateEdit, "Panel1", 249, 6, 98, 32, nullptr, nullptr, nullptr, nullptr, "TR"},
        {"btnToday", K::Button, "Panel1", 352, 7, 36, 32, nullptr, "today", nullptr, "imglstMenu:10", "TR"},
        {"Panel2", K::Panel, "TabItem1", 0, 50, 388, 32, nullptr, nullptr, nullptr, nullptr, "LTR"},
        {"btnAdd", K::Button, "Panel2", 0, 0, 36, 32, nullptr, "F11 - add", nullptr, "imglstMenu:0", nullptr},
        {"btnHideShowCompleted", K::Button, "Panel2", 36, 0, 36, 32, nullptr, "F6 - Show/hide completed", nullptr, "imglstMenu:7", nullptr},
        {"btnTasks", K::Button, "Panel2", 72, 0, 108, 32, "Attività", nullptr, nullptr, nullptr, "LTR"},
        {"btnDue", K::Button, "Panel2", 179, 0, 87, 32, "Scadenza", nullptr, nullptr, nullptr, "TR"},
        {"btnStart", K::Button, "Panel2", 266, 0, 88, 32, "Inizio", nullptr, nullptr, nullptr, "TR"},
        {"btnUndo", K::Button, "Panel2", 354, 0, 36, 32, nullptr, "CTRL+Z undo", nullptr, "imglstMenu:9", "TR"},
        // The list ends above the colour-filter square, which must not lie over its scroll bar.
        {"ListView1", K::ListView, "TabItem1", 0, 85, 387, 338, nullptr, nullptr, nullptr, nullptr, "LTRB"},

        // Options tab.
        {"Label7", K::Label, "TabItem2", 57, 14, 160, 23, "lingua", nullptr, nullptr, nullptr, nullptr},
        {"cmbLang", K::ComboBox, "TabItem2", 187, 5, 184, 32, "it|en", nullptr, nullptr, nullptr, nullptr},
        {"chkShowNotStarted", K::CheckBox, "TabItem2", 28, 56, 314, 19, "mostra  non iniziati", nullptr, nullptr, nullptr, nullptr},
        {"chkShowCompleted", K::CheckBox, "TabItem2", 28, 91, 321, 19, "mostra completati", nullptr, nullptr, nullptr, nullptr},
        {"Label3", K::Label, "TabItem2", 28, 130, 51, 28, "server", nullptr, nullptr, nullptr, nullptr},
        {"edtFTPServr", K::Edit, "TabItem2", 104, 125, 267, 32, nullptr, nullptr, "ftp server name/IP", nullptr, "LTR"},
        {"Label5", K::Label, "TabItem2", 28, 170, 41, 28, "dir", nullptr, nullptr, nullptr, nullptr},
        {"edtFTPDir", K::Edit, "TabItem2", 104, 165, 267, 32, nullptr, nullptr, "ftp directory", nullptr, "LTR"},
        {"Label1", K::Label, "TabItem2", 28, 210, 49, 28, "user", nullptr, nullptr, nullptr, nullptr},
        {"edtFTPUser", K::Edit, "TabItem2", 104, 205, 267, 32, nullptr, nullptr, "ftp username", nullptr, "LTR"},
        {"Label2", K::Label, "TabItem2", 28, 250, 49, 28, "pass", nullptr, nullptr, nullptr, nullptr},
        {"edtFTPPass", K::PasswordEdit, "TabItem2", 104, 245, 233, 32, nullptr, nullptr, "ftp password", nullptr, "LTR"},
        {"btnShowPass", K::SpeedButton, "TabItem2", 341, 247, 30, 48, "*", nullptr, nullptr, nullptr, "TR"},
        {"chkAutoNetLoadSave", K::CheckBox, "TabItem2", 28, 295, 290, 19, "FTP auto-load/save", "Salva e carica i dati su FTP ad apertura e chiusura dell'app", nullptr, nullptr, nullptr},
        {"Label13", K::Label, "TabItem2", 28, 325, 220, 23, "timeout in millisecondi", "Timeout in milliseconds", nullptr, nullptr, nullptr},
        {"edtTimeout", K::NumberBox, "TabItem2", 256, 318, 108, 32, nullptr, "Timeout in seconds", nullptr, nullptr, "LTR"},
        {"chkCalendarSync", K::CheckBox, "TabItem2", 28, 365, 314, 19, "sync calendario di sistema", nullptr, nullptr, nullptr, nullptr},
        {"chkCalendarUpload", K::CheckBox, "TabItem2", 28, 388, 343, 19, "carica anche il calendario su FTP", nullptr, nullptr, nullptr, nullptr},
        {"lblCalendarUploadWarning", K::Label, "TabItem2", 48, 407, 323, 14, "chi può leggere la cartella FTP legge i titoli", nullptr, nullptr, nullptr, nullptr},
        {"lblLocalHolidays", K::Label, "TabItem2", 28, 425, 110, 23, "festività locali", nullptr, nullptr, nullptr, nullptr},
        {"edtLocalHolidays", K::Edit, "TabItem2", 140, 421, 231, 32, nullptr, "gg/mm Nome; gg/mm Nome", "19/09 San Gennaro; 07/12 Sant'Ambrogio", nullptr, "LTR"},

        // Calendar server tab (CalDAV).
        {"lblCalDAVUrl", K::Label, "TabItem4", 28, 64, 70, 28, "indirizzo", nullptr, nullptr, nullptr, nullptr},
        {"edtCalDAVUrl", K::Edit, "TabItem4", 104, 60, 267, 32, nullptr, nullptr, "https://.../calendars/user/tidora/", nullptr, "LTR"},
        {"lblCalDAVUser", K::Label, "TabItem4", 28, 104, 49, 28, "user", nullptr, nullptr, nullptr, nullptr},
        {"edtCalDAVUser", K::Edit, "TabItem4", 104, 100, 267, 32, nullptr, nullptr, "nome utente CalDAV", nullptr, "LTR"},
        {"lblCalDAVPass", K::Label, "TabItem4", 28, 144, 49, 28, "pass", nullptr, nullptr, nullptr, nullptr},
        {"edtCalDAVPass", K::PasswordEdit, "TabItem4", 104, 140, 267, 32, nullptr, nullptr, "password CalDAV", nullptr, "LTR"},
        {"chkCalDAVAutoSync", K::CheckBox, "TabItem4", 28, 190, 343, 19, "sincronizza all'avvio e alla chiusura", nullptr, nullptr, nullptr, nullptr},
        {"btnCalDAVTry", K::Button, "TabItem4", 28, 224, 168, 36, "Prova la connessione", nullptr, nullptr, nullptr, nullptr},
        {"btnCalDAVSync", K::Button, "TabItem4", 203, 224, 168, 36, "Sincronizza ora", nullptr, nullptr, "imglstMenu:2", nullptr},
        // The last successful sync, or the last failure in words.
        {"lblCalDAVStatus", K::Label, "TabItem4", 28, 270, 343, 150, nullptr, nullptr, nullptr, nullptr, "LTR"},

        // Information tab.
        {"ImageControl1", K::Image, "TabItem3", 50, 8, 96, 96, nullptr, nullptr, nullptr, "logo", nullptr},
        {"Label4", K::Label, "TabItem3", 158, 16, 0, 0, "Tidora...", nullptr, nullptr, nullptr, nullptr},
        {"lblVersionInfo", K::Label, "TabItem3", 158, 46, 66, 23, "1", nullptr, nullptr, nullptr, nullptr},
        {"Label6", K::Label, "TabItem3", 158, 76, 0, 0, "dal team di Tidora", nullptr, nullptr, nullptr, nullptr},
        {"FlowLayout1", K::FlowLayout, "TabItem3", 8, 112, 382, 49, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"chkShowLog", K::CheckBox, "FlowLayout1", 0, 6, 114, 32, "mostra Log", nullptr, nullptr, nullptr, nullptr},
        {"btnCheckUpdate", K::SpeedButton, "FlowLayout1", 0, 0, 159, 48, "aggiornamenti?", nullptr, nullptr, "imglstMenu:2", nullptr},
        {"btnSiteLink", K::SpeedButton, "FlowLayout1", 0, 0, 98, 48, SiteText(), nullptr, nullptr, nullptr, nullptr},
        {"Memo1", K::Memo, "TabItem3", 12, 157, 378, 299, nullptr, nullptr, nullptr, nullptr, "LTRB"},
        {"MemoLog", K::Memo, "TabItem3", 8, 152, 378, 294, nullptr, nullptr, nullptr, nullptr, "LTRB"},

        // Over the tabs.
        {"AniIndicator1", K::BusyIndicator, "Form1", 171, 241, 50, 30, nullptr, nullptr, nullptr, nullptr, "C"},
        {"btnHamburger", K::Button, "Form1", 1, 0, 48, 48, ".", "mnu", nullptr, nullptr, nullptr},

        // The task editor, hidden until the editing commands open it.
        {"Popup1", K::Popup, "Form1", 68, 140, 288, 235, nullptr, nullptr, nullptr, nullptr, "C"},
        {"Rectangle1", K::Rectangle, "Popup1", 0, 0, 288, 235, nullptr, nullptr, nullptr, nullptr, "LTRB"},
        {"cmbRecurNumber", K::NumberBox, "Rectangle1", 86, 197, 59, 32, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"cmbRecurType", K::EditableCombo, "Rectangle1", 153, 197, 127, 32, "days/giorni|weeks/settimane|months/mesi|years/anni", nullptr, nullptr, nullptr, "LTR"},
        {"Label9", K::Label, "Popup1", 0, 44, 70, 23, "Evento", nullptr, nullptr, nullptr, nullptr},
        {"edtItem", K::Edit, "Popup1", 86, 37, 194, 32, "title", nullptr, "title", nullptr, "LTR"},
        {"Label8", K::Label, "Popup1", 2, 82, 70, 23, "Stato", nullptr, nullptr, nullptr, nullptr},
        {"btnGray", K::ToggleButton, "Popup1", 88, 77, 32, 32, nullptr, nullptr, nullptr, "imglistSquares:0", nullptr},
        {"btnBlue", K::ToggleButton, "Popup1", 120, 77, 32, 32, nullptr, nullptr, nullptr, "imglistSquares:1", nullptr},
        {"btnYellow", K::ToggleButton, "Popup1", 152, 77, 32, 32, nullptr, nullptr, nullptr, "imglistSquares:2", nullptr},
        {"btnOrange", K::ToggleButton, "Popup1", 184, 77, 32, 32, nullptr, nullptr, nullptr, "imglistSquares:3", nullptr},
        {"btnRed", K::ToggleButton, "Popup1", 216, 77, 32, 32, nullptr, nullptr, nullptr, "imglistSquares:4", nullptr},
        {"btnGreen", K::ToggleButton, "Popup1", 253, 77, 32, 32, nullptr, nullptr, nullptr, "imglistSquares:5", nullptr},
        {"Label10", K::Label, "Popup1", 0, 121, 78, 23, "Scadenza", nullptr, nullptr, nullptr, nullptr},
        {"edtDueDate", K::Edit, "Popup1", 86, 117, 194, 32, "01/01/2001", nullptr, "due date", nullptr, "LTR"},
        {"Label11", K::Label, "Popup1", 0, 161, 78, 23, "Inizio", nullptr, nullptr, nullptr, nullptr},
        // Drawn 40 below "Inizio"; a sibling rather than its child, since Qt clips children.
        {"Label12", K::Label, "Popup1", 0, 201, 78, 23, "Ricorre", nullptr, nullptr, nullptr, nullptr},
        {"edtStartDate", K::Edit, "Popup1", 86, 157, 194, 32, "01/01/2001", nullptr, "start date", nullptr, "LTR"},
        {"btnCancelPopup", K::Button, "Popup1", 3, 1, 36, 32, nullptr, "Cancel", nullptr, "imglstPopup:3", nullptr},
        {"btnDelete", K::Button, "Popup1", 43, 1, 36, 32, nullptr, "delete task", nullptr, "imglstPopup:4", nullptr},
        {"btnDuplicate", K::Button, "Popup1", 83, 1, 36, 32, nullptr, "duplicate task", nullptr, "imglstPopup:5", nullptr},
        {"btnPostpone", K::Button, "Popup1", 123, 1, 36, 32, nullptr, "postpone", nullptr, "imglstPopup:0", "TR"},
        {"btnSimulateClick", K::Button, "Popup1", 163, 1, 36, 32, nullptr, "simula click (cambia fase-colore/prossimo evento se ricorrente)", nullptr, "imglstPopup:2", "TR"},
        {"btnOKpopup", K::Button, "Popup1", 225, 1, 63, 36, "salva", "OK", nullptr, nullptr, "TR"},

        // The drawer slides in over everything.
        {"MultiView1", K::Drawer, "Form1", 0, 0, 190, 512, nullptr, nullptr, nullptr, nullptr, "LTB"},
        {"lblTitleDrawer", K::Label, "MultiView1", 6, 15, 157, 17, "Tidora...", nullptr, nullptr, nullptr, nullptr},
        {"btnCloseDrawer", K::Button, "MultiView1", 158, 10, 32, 28, "X", nullptr, nullptr, nullptr, nullptr},
        {"btnHelp", K::Button, "MultiView1", 0, 48, 190, 28, "help", nullptr, nullptr, "imglstMenu:11", nullptr},
        {"btnRefresh", K::Button, "MultiView1", 0, 84, 190, 28, "refresh", nullptr, nullptr, "imglstMenu:2", nullptr},
        {"btnSave", K::Button, "MultiView1", 0, 120, 190, 28, "salva", nullptr, nullptr, "imglstMenu:3", nullptr},
        {"btnNetLoadDrawer", K::Button, "MultiView1", 0, 156, 190, 28, "Net load", nullptr, nullptr, "imglstMenu:4", nullptr},
        {"btnNetSaveDrawer", K::Button, "MultiView1", 0, 192, 190, 28, "Net save", nullptr, nullptr, "imglstMenu:5", nullptr},
        {"btnHideCompletedDrawer", K::Button, "MultiView1", 0, 228, 190, 28, "nasc completi", nullptr, nullptr, "imglistNetIcons:4", nullptr},
        {"btnDeleteCompletedDrawer", K::Button, "MultiView1", 2, 264, 190, 28, "cancella completi", nullptr, nullptr, "imglistNetIcons:2", nullptr},
        {"btnShowTutorial", K::Button, "MultiView1", 0, 300, 190, 28, "tutorial", nullptr, nullptr, "imglstMenu:6", nullptr},
        {"btnQuit", K::Button, "MultiView1", 0, 336, 190, 28, "esci", nullptr, nullptr, "imglistNetIcons:5", nullptr},
        {"btnDeadlineCalculator", K::Button, "MultiView1", 0, 372, 190, 28, "calcolo scadenze", "F12", nullptr, "imglstMenu:10", nullptr},
        {"btnCalDAVSyncDrawer", K::WrapButton, "MultiView1", 0, 408, 190, 44, nullptr, nullptr, nullptr, "imglstMenu:2", nullptr},
        {"lblCalDAVLastSync", K::Label, "MultiView1", 6, 458, 180, 34, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    // clang-format on
}

// Creates the widget for a row's kind with the row's text where that kind shows one. The parent
// owns the result; name, hint, icon and position are added by the caller. The kinds must stay in
// step with KindClassName.
QWidget *MakeWidget(const TControlDef &def, QWidget *parent)
{
    const QString text = DesignText(def.text);
    switch (def.kind) {
    case K::Layout:
    // A page is made as a plain child here and moves into the tab widget when PlaceWidget adds it.
    case K::Tab: return new QWidget(parent);
    case K::TabControl: {
        auto *tabs = new QTabWidget(parent);
        tabs->setTabPosition(QTabWidget::South);
        tabs->setDocumentMode(true);
        return tabs;
    }
    case K::Panel: {
        auto *panel = new QFrame(parent);
        panel->setFrameShape(QFrame::NoFrame);
        return panel;
    }
    case K::WrapButton: return new TWrapButton(text, parent);
    case K::Button:
    case K::ToggleButton: {
        auto *button = new QPushButton(text, parent);
        // Only the colour squares of the task editor are toggles. No button group is made for them
        // here, so checking one does not release the others by itself.
        button->setCheckable(def.kind == K::ToggleButton);
        return button;
    }
    case K::SpeedButton: {
        auto *button = new QToolButton(parent);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        return button;
    }
    case K::CheckBox: return new QCheckBox(text, parent);
    // An Image row is a label whose pixmap BuildMainLayout sets afterwards.
    case K::Label:
    case K::Image: return new QLabel(text, parent);
    case K::Edit:
    case K::PasswordEdit: {
        auto *edit = new QLineEdit(text, parent);
        if (def.kind == K::PasswordEdit)
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    // The row's text is not used for a spin box; its range and value come from ApplyDesignDetails.
    case K::NumberBox: return new QSpinBox(parent);
    case K::ComboBox:
    case K::EditableCombo: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(def.kind == K::EditableCombo);
        // "it|en" gives the item "it" with the data "ListBoxItem1" and "en" with "ListBoxItem2".
        // The data stays the same when the shown text is translated, and ApplyLang1 recognises the
        // wizard box's design item by it. An empty text adds no items.
        const QStringList items = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (int i = 0; i < items.size(); ++i)
            combo->addItem(items[i], QStringLiteral("ListBoxItem%1").arg(i + 1));
        return combo;
    }
    case K::DateEdit: {
        auto *edit = new QDateEdit(Today(), parent);
        edit->setCalendarPopup(true);
        return edit;
    }
    case K::ListView: return new TTaskListView(parent);
    case K::Memo: return new QPlainTextEdit(parent);
    case K::FlowLayout: {
        // The box layout is more than decoration: PlaceWidget detects it on the parent and then
        // lines the children up instead of using their x. It is a single row and does not wrap.
        auto *flow = new QWidget(parent);
        auto *box = new QHBoxLayout(flow);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return flow;
    }
    case K::Drawer: return new TSlideDrawer(parent);
    case K::Popup: return new TPopupPanel(parent);
    case K::Rectangle: return new TGradientRect(parent);
    case K::BusyIndicator: {
        auto *busy = new QProgressBar(parent);
        // An empty range from 0 to 0 makes Qt show a running busy bar instead of a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        return busy;
    }
    }
    // The switch has no default case, so a kind that was added without a case of its own ends here
    // as a bare, invisible-looking widget.
    return new QWidget(parent);
}

// Positions a widget in one of three ways, depending on its kind and its parent: as a tab page, as
// the next item of a row layout, or by the table's rectangle with anchors. parentDesign is the
// parent's size in the table, which can differ from its size on screen.
void PlaceWidget(const TControlDef &def, QWidget *widget, QWidget *parent,
                 const QSize &parentDesign)
{
    if (def.kind == K::Tab) {
        // A Tab row must name a TabControl row as its parent, since the cast is used as it is. The
        // row's rectangle and anchors play no part, because the tab widget sizes its pages itself.
        auto *tabs = qobject_cast<QTabWidget *>(parent);
        tabs->addTab(widget, ImageListIcon(def.image), DesignText(def.text));
        return;
    }
    // A parent without a layout gives a null pointer here, which the cast passes on, and the
    // widget goes to the fixed position below.
    if (auto *flow = qobject_cast<QBoxLayout *>(parent->layout())) {
        // As wide as its text needs in the current language and font, so nothing is cut off.
        widget->setFixedHeight(def.h);
        // Fixed in both directions makes the layout use the size hint for the width, so the row's
        // w is ignored.
        widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A layout leaves no room for a y position, so the offset is handed over as a top margin:
        // 6 for chkShowLog.
        if (def.y > 0)
            widget->setContentsMargins(0, def.y, 0, 0);
        flow->addWidget(widget, 0, Qt::AlignTop);
        return;
    }
    QRect rect(def.x, def.y, def.w, def.h);
    // Label4 and Label6 are 0 by 0 in the table and take the size of their text, which MakeWidget
    // has already set. One missing dimension is enough to replace both.
    if (def.w <= 0 || def.h <= 0)
        rect.setSize(widget->sizeHint());
    widget->setGeometry(rect);
    // The parent's design size is needed to work out distances to its far edges. Panel1 is 606
    // wide in the table and btnToday ends at 352 + 36 = 388, so its distance to the right edge is
    // 218, whatever the panel measures at this moment.
    SetAnchors(widget, QString::fromLatin1(def.anchors ? def.anchors : "LT"), parentDesign);
}

} // namespace

// Built at the first call and shared from then on, so the reference stays valid for callers that
// keep it.
const std::vector<TControlDef> &MainLayoutTable()
{
    static const std::vector<TControlDef> table = MakeTable();
    return table;
}

// Gives the class name expected for a kind, which is not always the exact class made: a ListView
// row answers "QListView" although MakeWidget creates a TTaskListView, and a WrapButton row
// answers "QPushButton". The drawer, the popup and the rectangle answer with their own classes.
const char *KindClassName(TControlKind kind)
{
    switch (kind) {
    case K::Layout:
    case K::Tab:
    case K::FlowLayout: return "QWidget";
    case K::TabControl: return "QTabWidget";
    case K::Panel: return "QFrame";
    case K::Button:
    case K::ToggleButton:
    case K::WrapButton: return "QPushButton";
    case K::SpeedButton: return "QToolButton";
    case K::CheckBox: return "QCheckBox";
    case K::Label:
    case K::Image: return "QLabel";
    case K::Edit:
    case K::PasswordEdit: return "QLineEdit";
    case K::NumberBox: return "QSpinBox";
    case K::ComboBox:
    case K::EditableCombo: return "QComboBox";
    case K::DateEdit: return "QDateEdit";
    case K::ListView: return "QListView";
    case K::Memo: return "QPlainTextEdit";
    case K::Drawer: return "TSlideDrawer";
    case K::Popup: return "TPopupPanel";
    case K::Rectangle: return "TGradientRect";
    case K::BusyIndicator: return "QProgressBar";
    }
    return "QWidget";
}

namespace {

QIcon HamburgerIcon(const QColor &colour)
{
    // Drawn at twice its size, so it stays sharp on high-density screens.
    QPixmap pixmap(96, 96);
    // Set before the painter opens, so that drawing uses logical units: 96 pixels at ratio 2 are a
    // square of 48 by 48.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
    // Centred in the 48 units: the middle bar is at 24 with the others 12 above and below, and 8
    // units stay free at both ends before the round caps.
    for (int y : {12, 24, 36})
        painter.drawLine(8, y, 40, y);
    return QIcon(pixmap);
}

// Design properties that only one control has.
void ApplyDesignDetails(QWidget *form)
{
    // Controls are looked up by their table names and used without a null check here and below.
    // Renaming or removing such a row, or changing its kind to another class, must be followed in
    // this function.
    auto *timeout = form->findChild<QSpinBox *>(QStringLiteral("edtTimeout"));
    // The range has to come before the value: a new spin box ends at 99 and would cut 1000 down to
    // that.
    timeout->setRange(500, 15000);
    timeout->setSingleStep(100);
    timeout->setValue(1000);
    timeout->setAlignment(Qt::AlignCenter);

    auto *recurNumber = form->findChild<QSpinBox *>(QStringLiteral("cmbRecurNumber"));
    // Starting at 1 keeps a recurrence of zero units out of the field.
    recurNumber->setRange(1, 365);
    recurNumber->setValue(1);
    // The number and its unit make sense only together, so both start disabled.
    recurNumber->setEnabled(false);
    form->findChild<QComboBox *>(QStringLiteral("cmbRecurType"))->setEnabled(false);

    for (const char *name : {"Label8", "Label9", "Label10", "Label11", "Label12"})
        form->findChild<QLabel *>(QLatin1String(name))->setAlignment(Qt::AlignCenter);
    // Neither a click nor the Tab key gives these two the focus, so it stays on the control that
    // had it.
    for (const char *name : {"btnHamburger", "btnToday"})
        form->findChild<QAbstractButton *>(QLatin1String(name))->setFocusPolicy(Qt::NoFocus);
    // Reached with Tab, but a click leaves the focus where it was (on the list, most often).
    for (const char *name : {"btnShowPass", "btnAdd", "btnHideShowCompleted", "btnUndo"})
        form->findChild<QAbstractButton *>(QLatin1String(name))->setFocusPolicy(Qt::TabFocus);
    // The colour squares fill their buttons, hiding the style's own focus mark: a ring instead.
    for (const char *name : {"btnGray", "btnBlue", "btnYellow", "btnOrange", "btnRed", "btnGreen"})
        form->findChild<QAbstractButton *>(QLatin1String(name))
            ->setStyleSheet(QStringLiteral(
                "QPushButton:focus { border: 2px solid palette(highlight); border-radius: 4px;"
                " background: palette(button); }"
                "QPushButton:focus:checked { background: palette(dark); }"));

    auto *siteLink = form->findChild<QToolButton *>(QStringLiteral("btnSiteLink"));
    // Replaces the text-beside-icon style that MakeWidget gives tool buttons, as this one has no
    // icon.
    siteLink->setToolButtonStyle(Qt::ToolButtonTextOnly);
    form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setReadOnly(true);
    auto *memoLog = form->findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"));
    memoLog->setReadOnly(true);
    // MemoLog covers nearly the same area as Memo1 and is made after it, so it would lie on top if
    // it were visible at the start.
    memoLog->hide();
    // The busy bar sits in the middle of the window above the tabs and must not show while nothing
    // is running.
    form->findChild<QWidget *>(QStringLiteral("AniIndicator1"))->hide();
    form->findChild<QLabel *>(QStringLiteral("lblTitleDrawer"))->setWordWrap(false);
    auto *uploadWarning = form->findChild<QLabel *>(QStringLiteral("lblCalendarUploadWarning"));
    uploadWarning->setWordWrap(true); // one line; a second with a large system font
    QFont smaller = uploadWarning->font();
    // Relative to the system font, so it follows the user's size: 10 points become 8.5.
    smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
    uploadWarning->setFont(smaller);
    // QIcon may return a smaller pixmap than the 96 by 96 asked for; scaling makes the logo fill
    // its label all the same.
    form->findChild<QLabel *>(QStringLiteral("ImageControl1"))->setScaledContents(true);

    // Date text everywhere has a four-digit year.
    form->findChild<QDateEdit *>(QStringLiteral("DateEdit1"))->setDisplayFormat(ShortDateFormat());

    // The drawer toggle shows the usual three bars; its design text "." stays, unseen.
    auto *hamburger = form->findChild<QPushButton *>(QStringLiteral("btnHamburger"));
    // The colour is read before the style sheet below makes the button's text transparent. It is
    // read once, so the icon keeps it if the palette changes later.
    hamburger->setIcon(HamburgerIcon(hamburger->palette().color(QPalette::ButtonText)));
    // Half of the 48 units it was drawn in, so the bars come out 2 wide instead of 4.
    hamburger->setIconSize(QSize(24, 24));
    hamburger->setStyleSheet(QStringLiteral("color: transparent;"));

    // The task editor's captions stand on its dark background.
    form->findChild<QWidget *>(QStringLiteral("Popup1"))
        ->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
}

} // namespace

// Fills an empty form, once: a second call would add a second set of widgets under the same names.
// The form should be named "Form1", the parent name used in the table. Under another name its
// children would still land on it through the fallback below, but their anchors would get an
// invalid design size.
void BuildMainLayout(QWidget *form)
{
    QHash<QString, QWidget *> byName;
    QHash<QString, QSize> designSize;
    byName.insert(form->objectName(), form);
    // The window's own design size, equal to that of the layMain row that fills it.
    designSize.insert(form->objectName(), QSize(392, 512));
    for (const TControlDef &def : MainLayoutTable()) {
        const QString name = QString::fromLatin1(def.name);
        // A parent that is misspelt, or whose row comes later, is not reported: the control lands
        // directly on the form.
        QWidget *parent = byName.value(QString::fromLatin1(def.parent), form);
        QWidget *widget = MakeWidget(def, parent);
        widget->setObjectName(name);
        // Keeps the Italian original on the widget, since its visible text may be replaced.
        // ApplyLang1 translates from this property and passes over widgets that lack it.
        widget->setProperty("designText", DesignText(def.text));
        if (def.hint)
            widget->setToolTip(DesignText(def.hint));
        if (def.prompt) {
            // Prompts reach line edits only; on a row of another kind the column has no effect.
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->setPlaceholderText(DesignText(def.prompt));
        }
        // A page's icon belongs on its tab, where PlaceWidget puts it together with the title.
        if (def.image && def.kind != K::Tab) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
                button->setIcon(ImageListIcon(def.image));
                button->setIconSize(QSize(24, 24));
            } else if (auto *label = qobject_cast<QLabel *>(widget)) {
                // The pixmap is requested in the row's own size, so a label with an image needs a
                // width and height in the table.
                label->setPixmap(ImageListIcon(def.image).pixmap(QSize(def.w, def.h)));
            }
        }
        // Runs before the next row is read, so a parent already has its place, and a FlowLayout
        // parent its layout, when its children arrive.
        PlaceWidget(def, widget, parent, designSize.value(QString::fromLatin1(def.parent)));
        byName.insert(name, widget);
        // The table's size is stored, not the widget's current one, because children are anchored
        // against the design.
        designSize.insert(name, QSize(def.w, def.h));
    }
    // Comes after the loop because it searches the finished tree by name.
    ApplyDesignDetails(form);
}
