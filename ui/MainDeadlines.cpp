// The deadline calculator (drawer button and F12) and the local holidays of the options tab,
// which the window hands to the holiday calendar when the settings load and when they change.
#include "ui/MainWindow.h"

#include "ui/DeadlineCalculator.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"

#include "dates/Clock.h"
#include "dates/HolidayCalendar.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kDefaultTitle = QStringLiteral("task"); // as the add button names a new task
} // namespace

void TForm1::BindDeadlineEvents()
{
    connect(btnDeadlineCalculator, &QPushButton::clicked, this,
            &TForm1::btnDeadlineCalculatorClick);
    connect(edtLocalHolidays, &QLineEdit::textChanged, this, &TForm1::edtLocalHolidaysChange);
    connect(edtLocalHolidays, &QLineEdit::editingFinished, this,
            [this] { ApplyLocalHolidays(true); });
}

void TForm1::btnDeadlineCalculatorClick()
{
    MultiView1->Close();
    if (auto *open = findChild<TDeadlineCalculator *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Owned by the window; gone when closed.
    auto *calculator = new TDeadlineCalculator(Today(), this);
    calculator->setAttribute(Qt::WA_DeleteOnClose);
    connect(calculator, &TDeadlineCalculator::AddTaskRequested, this,
            &TForm1::AddTaskFromCalculator);
    calculator->open();
}

void TForm1::AddTaskFromCalculator(const QString &title, const QDate &due)
{
    const qint64 id = TaskDocument().AddTask(
        TTaskItem::Create(1, title.isEmpty() ? kDefaultTitle : title, QString(), due, QDate()));
    SelectTaskByID(id);
}

void TForm1::edtLocalHolidaysChange()
{
    ApplyLocalHolidays(false);
}

void TForm1::ApplyLocalHolidays(bool logRejected)
{
    QStringList rejected;
    const QList<TLocalHoliday> holidays = ParseLocalHolidays(edtLocalHolidays->text(), &rejected);
    SetLocalHolidays(holidays);
    emit LocalHolidaysChanged(holidays);
    if (logRejected) {
        for (const QString &entry : rejected)
            WriteLog(Cat().sLocalHolidayRejected + entry, etWarning);
    }
}
