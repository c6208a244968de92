#pragma once

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class TGradientRect;
class TPopupPanel;
class TSlideDrawer;
class TTaskListView;

// The window's controls by their form names, filled from the layout table once it is built.
struct TMainControls {
    // Window level
    QWidget *layMain = nullptr;
    QTabWidget *TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr, *TabItem2 = nullptr, *TabItem3 = nullptr;
    QProgressBar *AniIndicator1 = nullptr;
    QPushButton *btnHamburger = nullptr;

    // Tasks tab
    QFrame *Panel1 = nullptr, *Panel2 = nullptr;
    QComboBox *cmbWizard = nullptr;
    QDateEdit *DateEdit1 = nullptr;
    QPushButton *btnToday = nullptr, *btnAdd = nullptr, *btnHideShowCompleted = nullptr;
    QPushButton *btnTasks = nullptr, *btnDue = nullptr, *btnStart = nullptr, *btnUndo = nullptr;
    TTaskListView *ListView1 = nullptr;

    // Options tab
    QLabel *Label7 = nullptr, *Label3 = nullptr, *Label5 = nullptr, *Label1 = nullptr;
    QLabel *Label2 = nullptr, *Label13 = nullptr;
    QComboBox *cmbLang = nullptr;
    QCheckBox *chkShowNotStarted = nullptr, *chkShowCompleted = nullptr;
    QCheckBox *chkAutoNetLoadSave = nullptr, *chkCalendarSync = nullptr;
    QCheckBox *chkCalendarUpload = nullptr;
    QLabel *lblCalendarUploadWarning = nullptr;
    QLineEdit *edtFTPServr = nullptr, *edtFTPDir = nullptr, *edtFTPUser = nullptr, *edtFTPPass = nullptr;
    QToolButton *btnShowPass = nullptr;
    QSpinBox *edtTimeout = nullptr;
    QLabel *lblLocalHolidays = nullptr;
    QLineEdit *edtLocalHolidays = nullptr;

    // Information tab
    QLabel *ImageControl1 = nullptr, *Label4 = nullptr, *lblVersionInfo = nullptr, *Label6 = nullptr;
    QWidget *FlowLayout1 = nullptr;
    QCheckBox *chkShowLog = nullptr;
    QToolButton *btnCheckUpdate = nullptr, *btnSiteLink = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *MemoLog = nullptr;

    // Drawer
    TSlideDrawer *MultiView1 = nullptr;
    QLabel *lblTitleDrawer = nullptr;
    QPushButton *btnCloseDrawer = nullptr, *btnHelp = nullptr, *btnRefresh = nullptr, *btnSave = nullptr;
    QPushButton *btnNetLoadDrawer = nullptr, *btnNetSaveDrawer = nullptr;
    QPushButton *btnHideCompletedDrawer = nullptr, *btnDeleteCompletedDrawer = nullptr;
    QPushButton *btnShowTutorial = nullptr, *btnQuit = nullptr;
    QPushButton *btnDeadlineCalculator = nullptr;

    // Task popup
    TPopupPanel *Popup1 = nullptr;
    TGradientRect *Rectangle1 = nullptr;
    QSpinBox *cmbRecurNumber = nullptr;
    QComboBox *cmbRecurType = nullptr;
    QLabel *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr;
    QLineEdit *edtItem = nullptr, *edtDueDate = nullptr, *edtStartDate = nullptr;
    QPushButton *btnGray = nullptr, *btnBlue = nullptr, *btnYellow = nullptr;
    QPushButton *btnOrange = nullptr, *btnRed = nullptr, *btnGreen = nullptr;
    QPushButton *btnCancelPopup = nullptr, *btnDelete = nullptr, *btnDuplicate = nullptr;
    QPushButton *btnPostpone = nullptr, *btnSimulateClick = nullptr, *btnOKpopup = nullptr;
};

// Looks every control up by name under `form`; a missing or mistyped one is a programming error.
void BindMainControls(QWidget *form, TMainControls &c);
