/*
 * Turns a semicolon-separated line (a name, then pairs of label and day offset) into dated tasks.
 * SplitWizardLine cuts the fields and PlanLine walks the pairs, working out due and start dates
 * until the line ends or a bad pair stops it. The same planner serves the preview, the check of a
 * whole table and the adding of tasks to a list, so all three agree on what a line means.
 * WizardPlanText renders a finished plan as text, with the reason for an early stop.
 */
#include "model/WizardHelper.h"

#include "dates/DateHelper.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Longer than any procedural time limit; keeps a garbled table from sending the day-by-day
// offset count through millions of days on the UI thread.
constexpr int kMaxOffsetDays = 36600;

// Labels and offsets lose leading and trailing blanks and control characters.
QString TrimBlanksAndControls(const QString &text)
{
    // The comparison covers U+0000 to U+0020, so a no-break space stays. Text made up wholly of
    // such characters leaves first equal to last and comes back empty, which PlanLine then treats
    // as an empty label or a bad offset.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

// A whole number in decimal with an optional sign; false for anything else.
bool ParseOffset(const QString &text, int &days)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    // Empty text and a lone sign both end here.
    if (i == text.size())
        return false;
    // The digits are checked by hand because toInt would also accept surrounding blanks. Just one
    // sign has been skipped, so "+-5" fails here too.
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text.at(k) < u'0' || text.at(k) > u'9')
            return false;
    }
    bool ok = false;
    // ok turns false when the digits overflow an int; the limit itself still passes in both
    // directions. days is written on success alone.
    const int value = text.toInt(&ok, 10);
    if (!ok || value > kMaxOffsetDays || value < -kMaxOffsetDays)
        return false;
    days = value;
    return true;
}

} // namespace

QByteArray BuiltInWizardTable()
{
    static const char *const kLines[] = {
        "Comparsa (ante Quorvel e appello Quorvel);Comparsa;-20",
        "Memorie 183 c.p.c. (ante Quorvel);I memoria 183;30;II memoria 183;30;III memoria 183;20",
        "Comparsa e memorie 171-ter c.p.c.;Comparsa;-70;I memoria;-40;II memoria;-20;III memoria;-10;Udienza;0",
        "Conclusionali 190 (ante Quorvel);Conclusionale;60;Replica;20",
        "Conclusionali 189 e 352 (Quorvel);Note p.c.;-60;Conclusionale;-30;Replica;-15;Udienza p.c.;0",
        "Note conclusive 281 sexies;Note conclusive;-10",
        "Memorie tributario;Documenti;-21;Memoria ill.;-11;Replica;-6",
    };
    QByteArray table;
    for (const char *line : kLines) {
        // The break goes before each line but the first, so the table has no trailing line break.
        if (!table.isEmpty())
            table += "\r\n";
        table += line;
    }
    return table;
}

// Splits at semicolons outside quotes. A field that opens with a quote may hold semicolons, and a
// doubled quote inside it stands for one; a quote further into an unquoted field is plain text. An
// unclosed quote runs to the end of the line. An empty line gives no fields.
QStringList SplitWizardLine(const QString &line)
{
    constexpr QChar kDelimiter = u';';
    constexpr QChar kQuote = u'"';
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype p = 0;
    while (p < n) {
        QString field;
        if (line.at(p) == kQuote) {
            ++p;
            while (p < n) {
                if (line.at(p) == kQuote) {
                    if (p + 1 < n && line.at(p + 1) == kQuote) {
                        field += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p; // the closing quote
                    break;
                }
                field += line.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && line.at(p) != kDelimiter)
                ++p;
            field = line.mid(start, p - start);
        }
        fields << field;
        if (p < n && line.at(p) == kDelimiter) {
            ++p;
            // The loop ends at n, so the empty field after a final semicolon has to be added here:
            // "A;B;" gives three fields, the last one empty.
            if (p == n)
                fields << QString();
        }
    }
    return fields;
}

namespace {

// Field 0 is the name, odd fields are labels and the even ones after them offsets. On a stop the
// plan keeps the tasks of the earlier steps, with StopStep counted from 1. log just chooses
// whether the date calculation is also logged.
TWizardPlan PlanLine(const QString &titlePrefix, const QString &wizardLine, const QDate &chosenDate,
                     bool log)
{
    TWizardPlan plan;
    const QStringList fields = SplitWizardLine(wizardLine);
    if (!fields.isEmpty())
        plan.LineName = fields.first();
    if (fields.size() < 3) {
        plan.Stop = TWizardPlan::wsFewFields;
        return plan;
    }

    // A first offset of zero or more chains the steps; a negative one counts every step back
    // from the chosen date (a hearing).
    bool chained = false;
    QDate previous = chosenDate;
    qsizetype i = 1;
    for (; i + 1 < fields.size(); i += 2) {
        const int step = int(i / 2) + 1;
        const QString label = TrimBlanksAndControls(fields.at(i));
        if (label.isEmpty()) {
            plan.Stop = TWizardPlan::wsEmptyLabel;
            plan.StopStep = step;
            return plan;
        }
        int days = 0;
        const QString offset = TrimBlanksAndControls(fields.at(i + 1));
        if (!ParseOffset(offset, days)) {
            plan.Stop = TWizardPlan::wsBadOffset;
            plan.StopStep = step;
            plan.StopText = offset;
            return plan;
        }
        // With offsets 30, 30, 20 the second step counts from the first due date and the third
        // from the second. With -70, -40, -20 each counts from chosenDate. The first offset alone
        // decides; later signs do not switch the mode.
        const QDate base = chained ? previous : chosenDate;
        TWizardPlannedTask task;
        task.Explanation = log ? ExplainAndLogDeadlineOffset(days, base)
                               : ExplainDeadlineOffset(days, base);
        task.Due = task.Explanation.Result;
        task.Title = titlePrefix + u' ' + label;
        // In both modes a later task starts on the due date of the one before it; the first has an
        // invalid date, meaning no start.
        task.Start = i == 1 ? QDate() : previous;
        plan.Tasks.append(task);
        if (i == 1 && days >= 0)
            chained = true;
        previous = task.Due;
    }
    // An even number of fields leaves a label without an offset: "A;B;5;C" plans B and reports C
    // here. This is no stop, and after a final semicolon the label is empty.
    if (i < fields.size())
        plan.TrailingLabel = TrimBlanksAndControls(fields.at(i));
    return plan;
}

} // namespace

TWizardPlan PlanTasksFromWizard(const QString &titlePrefix, const QString &wizardLine,
                                const QDate &chosenDate)
{
    return PlanLine(titlePrefix, wizardLine, chosenDate, false);
}

// Accepts a table when each non-empty line plans without a stop and there is at least one such
// line. why may be null and is set on failure only.
bool ReadsAsWizardTable(const QByteArray &bytes, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // NUL is valid UTF-8, so the decoder would not reject it.
    if (bytes.contains('\0'))
        return fail(QStringLiteral("it holds a NUL byte"));
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("it is not UTF-8"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The CRLF alternative comes first so that the pair counts as one break; otherwise the line
    // numbers in the failure text would be off. Empty lines are skipped below but still counted.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    int read = 0;
    // Any working day will do: only whether each line plans its tasks matters here.
    const QDate day(2026, 3, 2);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const TWizardPlan plan = PlanTasksFromWizard(QStringLiteral("x"), lines[i], day);
        if (plan.Stop != TWizardPlan::wsNone || plan.Tasks.isEmpty())
            return fail(QStringLiteral("line %1 does not read as a wizard line").arg(i + 1));
        ++read;
    }
    if (read == 0)
        return fail(QStringLiteral("it holds no line"));
    return true;
}

QString WizardPlanText(const TWizardPlan &plan, bool titleGiven)
{
    const TCatalogue &c = Cat();
    QStringList lines;
    if (!titleGiven)
        lines << c.sPlanNoTitle << QString();
    for (const TWizardPlannedTask &task : plan.Tasks) {
        lines << task.Title;
        lines << QStringLiteral("  ") + c.sPlanDueDate + DateWithWeekday(task.Due);
        lines << QStringLiteral("  ") + c.sPlanStartDate
                + (task.Start.isValid() ? DateWithWeekday(task.Start) : c.sPlanNoStartDate);
        for (const QString &line : DeadlineExplanationLines(task.Explanation))
            lines << QStringLiteral("    ") + line;
        lines << QString();
    }
    // The reason follows the tasks planned before the stop, which are already listed above.
    switch (plan.Stop) {
    case TWizardPlan::wsNone: break;
    case TWizardPlan::wsFewFields: lines << c.sPlanFewFields; break;
    case TWizardPlan::wsEmptyLabel:
        lines << c.sPlanStep + QString::number(plan.StopStep) + QStringLiteral(": ")
                + c.sPlanEmptyLabel;
        break;
    case TWizardPlan::wsBadOffset:
        lines << c.sPlanStep + QString::number(plan.StopStep) + QStringLiteral(": ")
                + c.sPlanBadOffset + u'"' + plan.StopText + u'"';
        break;
    }
    if (!plan.TrailingLabel.isEmpty())
        lines << c.sPlanTrailingLabel + u'"' + plan.TrailingLabel + u'"';
    // Each task block ends with a blank line, so the last one is dropped here.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// A line with too few fields is logged and adds nothing. A stop at a later pair still adds the
// tasks before it: a bad offset in step 3 leaves two new tasks in the list.
void AddTasksFromWizard(TTaskList &list, const QString &titlePrefix, const QString &wizardLine,
                        const QDate &chosenDate)
{
    const TWizardPlan plan = PlanLine(titlePrefix, wizardLine, chosenDate, true);
    if (plan.Stop == TWizardPlan::wsFewFields) {
        WriteLog(plan.LineName + Cat().sWizardRowSkipped, etError);
        return;
    }
    for (const TWizardPlannedTask &planned : plan.Tasks) {
        TTaskItem task = TTaskItem::Create(1, planned.Title, QString(), planned.Due, planned.Start);
        task.SetTitle(planned.Title);
        list.Add(task);
    }
}
