#include "ui/MainControls.h"

#include "ui/GradientRect.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

template <typename T>
void Find(QWidget *form, T *&field, const char *name)
{
    field = form->findChild<T *>(QLatin1String(name));
    Q_ASSERT_X(field, "BindMainControls", name);
}

} // namespace

#define BIND(name) Find(form, c.name, #name)

void BindMainControls(QWidget *form, TMainControls &c)
{
    BIND(layMain); BIND(TabControl1); BIND(TabItem1); BIND(TabItem2); BIND(TabItem3);
    BIND(AniIndicator1); BIND(btnHamburger);
    BIND(Panel1); BIND(Panel2); BIND(cmbWizard); BIND(DateEdit1); BIND(btnToday); BIND(btnAdd);
    BIND(btnHideShowCompleted); BIND(btnTasks); BIND(btnDue); BIND(btnStart); BIND(btnUndo);
    BIND(ListView1);
    BIND(Label7); BIND(Label3); BIND(Label5); BIND(Label1); BIND(Label2); BIND(Label13);
    BIND(cmbLang); BIND(chkShowNotStarted); BIND(chkShowCompleted); BIND(chkAutoNetLoadSave);
    BIND(chkCalendarSync); BIND(edtFTPServr); BIND(edtFTPDir); BIND(edtFTPUser); BIND(edtFTPPass);
    BIND(btnShowPass); BIND(edtTimeout); BIND(lblLocalHolidays); BIND(edtLocalHolidays);
    BIND(chkCalendarUpload); BIND(lblCalendarUploadWarning);
    BIND(ImageControl1); BIND(Label4); BIND(lblVersionInfo); BIND(Label6); BIND(FlowLayout1);
    BIND(chkShowLog); BIND(btnCheckUpdate); BIND(btnSiteLink); BIND(Memo1); BIND(MemoLog);
    BIND(MultiView1); BIND(lblTitleDrawer); BIND(btnCloseDrawer); BIND(btnHelp); BIND(btnRefresh);
    BIND(btnSave); BIND(btnNetLoadDrawer); BIND(btnNetSaveDrawer); BIND(btnHideCompletedDrawer);
    BIND(btnDeleteCompletedDrawer); BIND(btnShowTutorial); BIND(btnQuit); BIND(btnDeadlineCalculator);
    BIND(Popup1); BIND(Rectangle1); BIND(cmbRecurNumber); BIND(cmbRecurType);
    BIND(Label8); BIND(Label9); BIND(Label10); BIND(Label11); BIND(Label12);
    BIND(edtItem); BIND(edtDueDate); BIND(edtStartDate);
    BIND(btnGray); BIND(btnBlue); BIND(btnYellow); BIND(btnOrange); BIND(btnRed); BIND(btnGreen);
    BIND(btnCancelPopup); BIND(btnDelete); BIND(btnDuplicate); BIND(btnPostpone);
    BIND(btnSimulateClick); BIND(btnOKpopup);
}
