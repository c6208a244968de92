/*
 * Turns a base date, a signed day count and an August choice into a deadline, and works it out
 * again whenever one of the three changes. Recalculate is the single path: it stores the outcome
 * in FExplanation, then fills the bold result line and the explanation box from it. Copying and
 * adding a task read that stored outcome and not the input fields, so they agree with what is on
 * screen. The constructor ends with one Recalculate, so the getters have a computed result from
 * the start.
 */
#include "ui/DeadlineCalculator.h"

#include "dates/StringHelper.h"
#include "settings/LangHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The wizard's bound on offsets: longer than any procedural time limit.
constexpr int kMaxDays = 36600;
} // namespace

TDeadlineCalculator::TDeadlineCalculator(const QDate &base, QWidget *parent) : QDialog(parent)
{
    const TCatalogue &c = Cat();
    setObjectName(QStringLiteral("DeadlineCalculator"));
    setWindowTitle(c.sCalculator);

    dtpCalcBase = new QDateEdit(base, this);
    dtpCalcBase->setObjectName(QStringLiteral("dtpCalcBase"));
    dtpCalcBase->setCalendarPopup(true);
    dtpCalcBase->setDisplayFormat(ShortDateFormat());

    edtCalcDays = new QSpinBox(this);
    edtCalcDays->setObjectName(QStringLiteral("edtCalcDays"));
    edtCalcDays->setRange(-kMaxDays, kMaxDays);
    edtCalcDays->setValue(0);

    chkCalcAugust = new QCheckBox(c.sCalcAugust, this);
    chkCalcAugust->setObjectName(QStringLiteral("chkCalcAugust"));
    chkCalcAugust->setChecked(true);

    lblCalcResult = new QLabel(this);
    lblCalcResult->setObjectName(QStringLiteral("lblCalcResult"));
    lblCalcResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lblCalcResult->font();
    bold.setBold(true);
    lblCalcResult->setFont(bold);

    memCalcExplanation = new QPlainTextEdit(this);
    memCalcExplanation->setObjectName(QStringLiteral("memCalcExplanation"));
    memCalcExplanation->setReadOnly(true);
    memCalcExplanation->setTextInteractionFlags(Qt::TextSelectableByMouse
                                                | Qt::TextSelectableByKeyboard);
    memCalcExplanation->setLineWrapMode(QPlainTextEdit::NoWrap);
    memCalcExplanation->setMinimumSize(540, 220);

    edtCalcTitle = new QLineEdit(this);
    edtCalcTitle->setObjectName(QStringLiteral("edtCalcTitle"));

    btnCalcCopy = new QPushButton(c.sCalcCopy, this);
    btnCalcCopy->setObjectName(QStringLiteral("btnCalcCopy"));
    btnCalcAdd = new QPushButton(c.sCalcAdd, this);
    btnCalcAdd->setObjectName(QStringLiteral("btnCalcAdd"));
    btnCalcClose = new QPushButton(c.sCalcClose, this);
    btnCalcClose->setObjectName(QStringLiteral("btnCalcClose"));
    // Return pressed in a field triggers the dialog's default button, and push buttons in a
    // QDialog qualify for that by themselves. With Add and Copy taken out, Close is the one left,
    // so Return cannot add a task or overwrite the clipboard.
    btnCalcAdd->setAutoDefault(false);
    btnCalcCopy->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(c.sCalcBase, dtpCalcBase);
    form->addRow(c.sCalcDays, edtCalcDays);
    form->addRow(QString(), chkCalcAugust);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCalcCopy);
    buttons->addStretch(1);
    buttons->addWidget(btnCalcClose);
    auto *add = new QFormLayout;
    add->addRow(c.sCalcTitle, edtCalcTitle);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(lblCalcResult);
    box->addWidget(memCalcExplanation, 1);
    box->addLayout(buttons);
    box->addLayout(add);
    box->addWidget(btnCalcAdd);

    // Connected only now because setChecked(true) above emits toggled, which would have run
    // Recalculate before the result label existed.
    connect(dtpCalcBase, &QDateEdit::dateChanged, this, &TDeadlineCalculator::Recalculate);
    connect(edtCalcDays, &QSpinBox::valueChanged, this, &TDeadlineCalculator::Recalculate);
    connect(chkCalcAugust, &QCheckBox::toggled, this, &TDeadlineCalculator::Recalculate);
    connect(btnCalcCopy, &QPushButton::clicked, this, &TDeadlineCalculator::btnCalcCopyClick);
    connect(btnCalcAdd, &QPushButton::clicked, this, &TDeadlineCalculator::btnCalcAddClick);
    // Close accepts the dialog, so an accepted result does not mean that a task was requested;
    // that is told by AddTaskRequested alone.
    connect(btnCalcClose, &QPushButton::clicked, this, &QDialog::accept);
    Recalculate();
    edtCalcDays->setFocus();
    edtCalcDays->selectAll();
}

void TDeadlineCalculator::Recalculate()
{
    // A ticked box means that August is suspended, an unticked one that its days count. The result
    // is stored first, since ExplanationText below reads the member.
    FExplanation = ExplainDeadlineOffset(edtCalcDays->value(), dtpCalcBase->date(),
                                         chkCalcAugust->isChecked() ? TAugustRule::Suspended
                                                                    : TAugustRule::Counted);
    lblCalcResult->setText(Cat().sExplainResult + DateWithWeekday(FExplanation.Result));
    memCalcExplanation->setPlainText(ExplanationText());
}

QString TDeadlineCalculator::ExplanationText() const
{
    return DeadlineExplanationLines(FExplanation).join(u'\n');
}

void TDeadlineCalculator::btnCalcCopyClick()
{
    QApplication::clipboard()->setText(ExplanationText());
}

void TDeadlineCalculator::btnCalcAddClick()
{
    // The title goes out as typed, even when empty, and the dialog stays open, so several tasks
    // can be added in one session.
    emit AddTaskRequested(edtCalcTitle->text(), FExplanation.Result);
}
