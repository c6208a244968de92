// The deadline wizard in the window: a line picked in cmbWizard and a typed title become the
// chained tasks of that line, dated from the picker's day.
#include "ui/MainWindow.h"

#include "ui/InputQueryDialog.h"

#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"

#include <QComboBox>
#include <QDateEdit>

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
        try {
            TaskDocument().AddWizardPlan(values.first(), FWizardSelectedText, DateEdit1->date());
        } catch (const std::exception &error) {
            ShowErrorMessage(error); // the tasks added so far stay
        }
    }
}
