// The deadline wizard in the window: a line picked in cmbWizard and a typed title become the
// chained tasks of that line, dated from the picker's day.
#include "ui/MainWindow.h"

#include "ui/InputQueryDialog.h"

#include "model/TaskList.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"

#include <QComboBox>
#include <QDateEdit>

void TForm1::cmbWizardClosePopup()
{
    if (cmbWizard->currentIndex() < 0)
        return;
    if (ListChangeRefused()) {
        cmbWizard->setCurrentIndex(-1);
        return;
    }
    FWizardSelectedText = cmbWizard->currentText();
    // Shows nothing again, so that the same line can be picked once more.
    cmbWizard->setCurrentIndex(-1);
    QStringList values{QString()};
    const bool ok = InputQuery(this, Cat().sAddTaskFromWizard, {Cat().sEnterTitle}, values);
    OnInputQueryAddWizard_Close(ok, values);
}

void TForm1::OnInputQueryAddWizard_Close(bool ok, const QStringList &values)
{
    if (ok && !values.isEmpty() && !values.first().isEmpty()) {
        try {
            AddTasksFromWizard(TaskList(), values.first(), FWizardSelectedText, DateEdit1->date());
        } catch (const std::exception &error) {
            ShowErrorMessage(error); // the tasks added so far stay
        }
    }
    UpdateSortNotify(); // also after Cancel or an empty title
}
