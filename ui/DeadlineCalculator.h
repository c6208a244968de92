#pragma once

#include "dates/DeadlineExplanation.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The deadline calculator: a base date and a signed number of days give a deadline with the
// explanation of every step, without creating a task unless asked to. Texts in the catalogue's
// language of the moment it is made.
class TDeadlineCalculator final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDeadlineCalculator)

public:
    explicit TDeadlineCalculator(const QDate &base, QWidget *parent = nullptr);

    QDate Result() const { return FExplanation.Result; }
    const TDeadlineExplanation &Explanation() const { return FExplanation; }
    QString ExplanationText() const; // as shown and as copied

    void Recalculate();
    void btnCalcCopyClick();
    void btnCalcAddClick();

signals:
    // The user asked to add the result as a task with this title (empty: the caller's default).
    void AddTaskRequested(const QString &title, const QDate &due);

private:
    QDateEdit *dtpCalcBase = nullptr;
    QSpinBox *edtCalcDays = nullptr;
    QCheckBox *chkCalcAugust = nullptr;
    QLabel *lblCalcResult = nullptr;
    QPlainTextEdit *memCalcExplanation = nullptr;
    QLineEdit *edtCalcTitle = nullptr;
    QPushButton *btnCalcCopy = nullptr;
    QPushButton *btnCalcAdd = nullptr;
    QPushButton *btnCalcClose = nullptr;
    TDeadlineExplanation FExplanation;
};
