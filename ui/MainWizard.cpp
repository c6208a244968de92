// The deadline wizard in the window: a line picked in cmbWizard and a typed title become the
// chained tasks of that line, dated from the picker's day.
#include "ui/MainWindow.h"

#include "ui/InputQueryDialog.h"
#include "ui/NoticeArea.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"

#include "ui/EventHook.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QSet>
#include <memory>

void TForm1::cmbWizardClosePopup()
{
    if (cmbWizard->currentIndex() < 0)
        return;
    FWizardSelectedText = cmbWizard->currentText();
    // Shows nothing again, so that the same line can be picked once more.
    cmbWizard->setCurrentIndex(-1);
    QStringList values{QString()};
    // The plan of the line for the picker's day, as the typed title makes it.
    const QString line = FWizardSelectedText;
    const QDate chosen = DateEdit1->date();
    const auto plan = [line, chosen](const QStringList &texts) {
        const QString title = texts.isEmpty() ? QString() : texts.first();
        return WizardPlanText(PlanTasksFromWizard(title, line, chosen), !title.isEmpty());
    };
    const bool ok = InputQuery(this, Cat().sAddTaskFromWizard, {Cat().sEnterTitle}, values, plan);
    OnInputQueryAddWizard_Close(ok, values);
}

void TForm1::OnInputQueryAddWizard_Close(bool ok, const QStringList &values)
{
    if (ok && !values.isEmpty() && !values.first().isEmpty()) {
        QSet<qint64> before;
        const TTaskList &list = TaskList();
        before.reserve(list.Count());
        for (int i = 0; i < list.Count(); ++i)
            before.insert(list.At(i).InternalID);
        try {
            TaskDocument().AddWizardPlan(values.first(), FWizardSelectedText, DateEdit1->date());
        } catch (const std::exception &error) {
            ShowErrorMessage(error); // the tasks added so far stay
        }
        NoticeWizardHidden(before);
    }
}

// Deadlines the plan added that the list does not show (not yet started, another colour, not
// matching the search) are said at once, with a way to see them that changes no stored setting.
void TForm1::NoticeWizardHidden(const QSet<qint64> &before)
{
    QSet<qint64> added;
    const TTaskList &list = TaskList();
    for (int i = 0; i < list.Count(); ++i)
        if (!before.contains(list.At(i).InternalID))
            added.insert(list.At(i).InternalID);
    int shown = 0;
    const TTaskRowModel &rows = *ListView1->Rows();
    for (int r = 0; r < rows.rowCount(); ++r)
        shown += added.contains(rows.Row(r).TaskID) ? 1 : 0;
    const int hidden = int(added.size()) - shown;
    const QString key = QStringLiteral("wizardHidden");
    if (hidden <= 0) {
        FNotices->Dismiss(key);
        return;
    }
    const QString text = hidden == 1 ? Cat().sNoticeWizardHiddenOne.arg(added.size())
                                     : Cat().sNoticeWizardHidden.arg(added.size()).arg(hidden);
    FNotices->Show(key, text, TNoticeArea::TKind::Information, Cat().sNoticeShowForNow,
                   [this] { ShowHiddenTasksForNow(); });
}

void TForm1::ShowHiddenTasksForNow()
{
    // For this session only: the check box, the setting it stands for, stays as it is.
    ShowNotStartedTasks = true;
    ResetColourFilter();
    if (QLineEdit *search = FindSearchBox(ListView1))
        search->clear();
    ListView1->Rows()->SetSearchText(QString());
    RebuildListViewFromData();
}

// The wizard starts when cmbWizard's list closes with a line picked in it (the combo takes the
// pick just after hiding its list); a pick by arrow keys or the wheel starts nothing.
void TForm1::BindWizardCombo()
{
    struct TWizardPick {
        bool listOpen = false;
        bool picked = false;
    };
    auto pick = std::make_shared<TWizardPick>();
    QWidget *wizardList = cmbWizard->view()->parentWidget();
    connect(cmbWizard, &QComboBox::activated, this, [pick] {
        if (pick->listOpen)
            pick->picked = true;
    });
    InstallEventHook(wizardList, [this, pick](QObject *, QEvent *event) {
        if (event->type() == QEvent::Show) {
            *pick = {true, false};
        } else if (event->type() == QEvent::Hide) {
            QMetaObject::invokeMethod(
                this,
                [this, pick] {
                    const bool picked = pick->picked;
                    *pick = {};
                    if (picked)
                        cmbWizardClosePopup();
                },
                Qt::QueuedConnection);
        }
        return false;
    });
}
