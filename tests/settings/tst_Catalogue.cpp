/*
 * Checks the Italian and English message catalogue: chosen texts character by character, the
 * overwriting of entries on a language switch, the help text line by line, and the language found
 * from the environment. The loaders fill one shared catalogue that Cat() returns, so each test
 * that reads it loads the language it needs first and does not rely on the order of the tests. The
 * table of entries links a name to a QString member, for lookup by name and for loops. The
 * language test runs a helper program, because each row needs an environment of its own.
 */
#include <iterator>

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "BuildConfig.h"
#include "settings/LangHelper.h"

namespace {

// A catalogue member that can be picked at run time: exactTexts finds it by name,
// switchingOverwritesEveryEntry walks over the rows.
struct Entry {
    const char *name;
    // Names a member, not an object, so one row reads the same text from the live catalogue and
    // from saved copies of it.
    QString TCatalogue::*field;
};

// clang-format off
#define TIDORA_ENTRY(id) Entry{#id, &TCatalogue::id}
// Each row is built from a single identifier, so its name and its member pointer agree.
// LanguageCode is a QString like the others, so the checks for non-empty and different texts apply
// to it as well. The two QStringList members do not fit the field type; the tests check them by
// hand.
const Entry kEntries[] = {
    TIDORA_ENTRY(sEnterTitle), TIDORA_ENTRY(sChangeTitle), TIDORA_ENTRY(sAddTask),
    TIDORA_ENTRY(sAddTaskFromWizard), TIDORA_ENTRY(sErrorNetLoad), TIDORA_ENTRY(sErrorNetSave),
    TIDORA_ENTRY(sPostpone), TIDORA_ENTRY(sPostponeAmount), TIDORA_ENTRY(sPostponeUnit),
    TIDORA_ENTRY(sRecurringTask), TIDORA_ENTRY(sRecurrenceAmount), TIDORA_ENTRY(sRecurrenceUnit),
    TIDORA_ENTRY(sAskDownloadNewVersion), TIDORA_ENTRY(sUnableToOpenFile), TIDORA_ENTRY(sNoPdfViewer),
    TIDORA_ENTRY(sErrorSavingFile), TIDORA_ENTRY(sSaveFailedNotice),
    TIDORA_ENTRY(sOutsideEditMerged), TIDORA_ENTRY(sOutsideEditRestored),
    TIDORA_ENTRY(sOutsideEditNotTaskFile), TIDORA_ENTRY(sOutsideEditDeleteLocal),
    TIDORA_ENTRY(sUndoSnapshotAdded), TIDORA_ENTRY(sNextWorkingDay),
    TIDORA_ENTRY(sPreviousWorkingDay), TIDORA_ENTRY(sAppVersion), TIDORA_ENTRY(sVersionOnSite),
    TIDORA_ENTRY(sErrorBackup), TIDORA_ENTRY(sErrorLoadingSettings), TIDORA_ENTRY(sSettingsLoaded),
    TIDORA_ENTRY(sErrorSavingSettings), TIDORA_ENTRY(sSettingsSaved),
    TIDORA_ENTRY(sWizardRowSkipped), TIDORA_ENTRY(sErrorMissingStream),
    TIDORA_ENTRY(sErrorMissingFTPLogin), TIDORA_ENTRY(sNetLoaded), TIDORA_ENTRY(sLoadingStream),
    TIDORA_ENTRY(sNetSaved), TIDORA_ENTRY(sErrorWizardLoad), TIDORA_ENTRY(sStartup),
    TIDORA_ENTRY(sStartupSettings), TIDORA_ENTRY(sStartupTasks), TIDORA_ENTRY(sStartupSorting),
    TIDORA_ENTRY(sStartupEnd), TIDORA_ENTRY(sErrorNotifications), TIDORA_ENTRY(sSyncCalendar),
    TIDORA_ENTRY(sUpdates), TIDORA_ENTRY(sErrorCalendarSync), TIDORA_ENTRY(sSyncMerged),
    TIDORA_ENTRY(sSyncTwoVersions), TIDORA_ENTRY(sSyncBadServerFile),
    TIDORA_ENTRY(sSyncReplaceBadServerFile), TIDORA_ENTRY(sSyncDeleteLocal),
    TIDORA_ENTRY(sSyncRemoveFromServer), TIDORA_ENTRY(sCalDAVSync),
    TIDORA_ENTRY(sCalDAVCreate),
    TIDORA_ENTRY(sCalDAVFailed), TIDORA_ENTRY(sCalDAVLastSync),
    TIDORA_ENTRY(sExplainBase), TIDORA_ENTRY(sExplainOffset), TIDORA_ENTRY(sExplainDays), TIDORA_ENTRY(sExplainOneDay),
    TIDORA_ENTRY(sExplainAugustSkipped), TIDORA_ENTRY(sExplainAugustCounted),
    TIDORA_ENTRY(sExplainZeroOffset), TIDORA_ENTRY(sExplainReached),
    TIDORA_ENTRY(sExplainMovedForward), TIDORA_ENTRY(sExplainMovedBack), TIDORA_ENTRY(sExplainResult),
    TIDORA_ENTRY(sExplainLocalHoliday), TIDORA_ENTRY(sPlanDueDate), TIDORA_ENTRY(sPlanStartDate),
    TIDORA_ENTRY(sPlanNoStartDate), TIDORA_ENTRY(sPlanNoTitle), TIDORA_ENTRY(sPlanFewFields),
    TIDORA_ENTRY(sPlanEmptyLabel), TIDORA_ENTRY(sPlanBadOffset), TIDORA_ENTRY(sPlanTrailingLabel),
    TIDORA_ENTRY(sPlanStep), TIDORA_ENTRY(sCalculator), TIDORA_ENTRY(sCalcBase), TIDORA_ENTRY(sCalcDays),
    TIDORA_ENTRY(sCalcAugust), TIDORA_ENTRY(sCalcTitle), TIDORA_ENTRY(sCalcCopy), TIDORA_ENTRY(sCalcAdd),
    TIDORA_ENTRY(sCalcClose), TIDORA_ENTRY(sLocalHolidayRejected), TIDORA_ENTRY(LanguageCode),
    TIDORA_ENTRY(sQuitSaveFailed), TIDORA_ENTRY(sQuitRetry), TIDORA_ENTRY(sQuitAnyway),
    TIDORA_ENTRY(sEmergencyCopyWritten), TIDORA_ENTRY(sEmergencyCopyFailed),
    TIDORA_ENTRY(sNoticeDueDateKept), TIDORA_ENTRY(sNoticeStartDateKept), TIDORA_ENTRY(sNoticeDuplicateToday),
    TIDORA_ENTRY(sNoticeWizardHidden), TIDORA_ENTRY(sNoticeWizardHiddenOne), TIDORA_ENTRY(sNoticeShowForNow),
    TIDORA_ENTRY(sNoticeLinesDropped), TIDORA_ENTRY(sNoticeLinesDroppedNoBackup),
    TIDORA_ENTRY(sNoticeDateFormUnreadable),
    TIDORA_ENTRY(sCalDAVChoose),
    TIDORA_ENTRY(sCalDAVTry),
    TIDORA_ENTRY(sCalDAVTryHint),
    TIDORA_ENTRY(sCalDAVSyncNow),
    TIDORA_ENTRY(sCalDAVSyncNowHint),
    TIDORA_ENTRY(sCalDAVPasswordCaption),
    TIDORA_ENTRY(sCalDAVPasswordWhy),
    TIDORA_ENTRY(sCalDAVPasswordPrompt),
    TIDORA_ENTRY(sCalDAVLastFailure),
    TIDORA_ENTRY(sCalDAVAutoFailed),
    TIDORA_ENTRY(sCalDAVUseAddress),
    TIDORA_ENTRY(sCalDAVIsTaskCalendar),
    TIDORA_ENTRY(sCalDAVFoundOne),
    TIDORA_ENTRY(sCalDAVFoundSeveral),
    TIDORA_ENTRY(sCalDAVNotSet),
    TIDORA_ENTRY(sCalDAVNoScheme),
    TIDORA_ENTRY(sCalDAVNotHttps),
    TIDORA_ENTRY(sCalDAVNotFound),
    TIDORA_ENTRY(sCalDAVNotTasks),
    TIDORA_ENTRY(sCalDAVWhatAccount),
    TIDORA_ENTRY(sCalDAVWhatAddressBook),
    TIDORA_ENTRY(sCalDAVWhatEvents),
    TIDORA_ENTRY(sCalDAVWhatFolder),
    TIDORA_ENTRY(sCalDAVWhatWebPage),
    TIDORA_ENTRY(sCalDAVBadLogin),
    TIDORA_ENTRY(sCalDAVNoRight),
    TIDORA_ENTRY(sCalDAVRefused),
    TIDORA_ENTRY(sCalDAVNoSuchHost),
    TIDORA_ENTRY(sCalDAVTimedOut),
    TIDORA_ENTRY(sCalDAVUntrusted),
    TIDORA_ENTRY(sCalDAVMoved),
};
// clang-format on
#undef TIDORA_ENTRY

// A text entry added to the catalogue but not to the list above would escape the checks below.
static_assert(sizeof(TCatalogue) == std::size(kEntries) * sizeof(QString) + 2 * sizeof(QStringList),
              "kEntries must list every text of TCatalogue");

// Linear search by exact, case-sensitive name. The result points into the static table, so it
// stays valid and the caller must not delete it; an unknown name gives null, which the caller has
// to test before using the field.
const Entry *FindEntry(const QString &name)
{
    for (const Entry &e : kEntries)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

// Any value other than "it" loads English, so a data row has to spell the Italian code exactly.
void LoadLanguage(const QString &lang)
{
    if (lang == QLatin1String("it"))
        LoadItalianMessages();
    else
        LoadEnglishMessages();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void exactTexts_data();
    void exactTexts();
    void switchingOverwritesEveryEntry();
    void recurrenceUnitNames();
    void helpTextLines_data();
    void helpTextLines();
    void helpTextClosingSection();
    void systemLanguage_data();
    void systemLanguage();
};

// clang-format off
void TestCatalogue::exactTexts_data()
{
    // Columns are fetched by these names in exactTexts, so a name changed here must change there
    // too. The comparison is exact, including blanks and punctuation: a change of wording in the
    // catalogue needs the same change in its row.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");

    // The trailing blanks are part of the expected text; an editor or formatter that trims strings
    // would make this row fail.
    QTest::newRow("en title prompt, two trailing blanks")
        << "en" << "sEnterTitle" << "Enter title  ";
    QTest::newRow("it title prompt, two trailing blanks")
        << "it" << "sEnterTitle" << "Inserisci titolo  ";
    QTest::newRow("en net load error") << "en" << "sErrorNetLoad" << "Error loading data from net  ";
    QTest::newRow("it net save error")
        << "it" << "sErrorNetSave" << "Errore nel salvataggio dati in rete  ";
    QTest::newRow("en postpone caption") << "en" << "sPostpone" << "Postpone ";
    QTest::newRow("it postpone caption as spelt") << "it" << "sPostpone" << "Popsponi ";
    QTest::newRow("en postpone unit")
        << "en" << "sPostponeUnit" << "Type (d/g: days; w/s: weeks; m: months; y/a: years)";
    QTest::newRow("it postpone unit, no closing bracket")
        << "it" << "sPostponeUnit" << "Tipo (d/g: giorni; w/s: settimane; m: mesi; y/a: anni";
    // The postpone and recurrence units are separate members that hold the same text, so each gets
    // a row of its own and a change to just one of them is noticed.
    QTest::newRow("it recurrence unit equals postpone unit")
        << "it" << "sRecurrenceUnit" << "Tipo (d/g: giorni; w/s: settimane; m: mesi; y/a: anni";
    QTest::newRow("en recurrence unit equals postpone unit")
        << "en" << "sRecurrenceUnit" << "Type (d/g: days; w/s: weeks; m: months; y/a: years)";
    QTest::newRow("en next working day, leading blank")
        << "en" << "sNextWorkingDay" << " : first next day not-holiday is ";
    // The accented letter is given as its UTF-8 bytes, which keeps the row independent of the
    // source file's encoding. A hex escape takes in every hex digit that follows, so the blank
    // after \xA8 also ends the escape; a letter from a to f right behind it would be read as part
    // of the number.
    QTest::newRow("it next working day, accented")
        << "it" << "sNextWorkingDay" << QString::fromUtf8(" : il primo giorno successivo non festivo \xC3\xA8 ");
    QTest::newRow("en previous working day")
        << "en" << "sPreviousWorkingDay" << " : first previous day not-holiday is ";
    // The character after the colon is a tab, which looks like a blank in most output; the row
    // name says so to make a failure easier to read.
    QTest::newRow("it previous working day holds a tab")
        << "it" << "sPreviousWorkingDay"
        << QString::fromUtf8(" :\til primo giorno precedente non festivo \xC3\xA8 ");
    QTest::newRow("en wizard row skipped")
        << "en" << "sWizardRowSkipped" << " not showed cause not contains >= 3 substring";
    QTest::newRow("it wizard row skipped")
        << "it" << "sWizardRowSkipped"
        << QString::fromUtf8(" non mostrato perch\xC3\xA9 non contine >= 3 substring");
    QTest::newRow("en backup error") << "en" << "sErrorBackup" << "ERROR backuping file ";
    QTest::newRow("en outside edit merged")
        << "en" << "sOutsideEditMerged"
        << "tasks.tsv was changed by another program; its changes are in the list";
    QTest::newRow("it outside edit merged")
        << "it" << "sOutsideEditMerged"
        << QString::fromUtf8("tasks.tsv \xC3\xA8 stato modificato da un altro programma; le sue modifiche sono nell'elenco");
    QTest::newRow("it missing FTP login") << "it" << "sErrorMissingFTPLogin" << "Mancano FTP host, user e/o pass";
    QTest::newRow("it notifications")
        << "it" << "sErrorNotifications"
        << "Errore nella creazione delle notifiche, occorre impostare l'autorizzazione";
    QTest::newRow("en updates caption") << "en" << "sUpdates" << "Updates";
    QTest::newRow("it calendar caption") << "it" << "sSyncCalendar" << "Sincronizza calendario di sistema";
    QTest::newRow("en calendar server button") << "en" << "sCalDAVSync" << "Sync with the calendar server";
    QTest::newRow("it calendar server button") << "it" << "sCalDAVSync" << "Sincronizza con il server del calendario";
    QTest::newRow("it CalDAV tab try button") << "it" << "sCalDAVTry" << "Prova la connessione";
    QTest::newRow("it CalDAV tab sync button") << "it" << "sCalDAVSyncNow" << "Sincronizza ora";
    QTest::newRow("en CalDAV tab sync button") << "en" << "sCalDAVSyncNow" << "Sync now";
}
// clang-format on

void TestCatalogue::exactTexts()
{
    QFETCH(QString, lang);
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    const Entry *e = FindEntry(entry);
    // A misspelt entry name in a data row stops here with that name as the message, before the
    // null pointer is used.
    QVERIFY2(e, qPrintable(entry));
    // The other language goes in first, so the expected text must come from the second load. For a
    // row with "it" the order is English, then Italian; an entry the Italian loader forgot would
    // still hold its English text and fail the comparison.
    LoadLanguage(lang == QLatin1String("it") ? QStringLiteral("en") : QStringLiteral("it"));
    LoadLanguage(lang);
    QCOMPARE(Cat().*(e->field), expected);
}

void TestCatalogue::switchingOverwritesEveryEntry()
{
    // Italian, English, Italian again: the first two loads give the texts to compare, the third
    // shows that going back leaves nothing of English behind.
    LoadItalianMessages();
    // A copy, not a reference: the loads that follow rewrite the shared catalogue, and the
    // comparison needs the texts as they were at this point.
    const TCatalogue italian = Cat();
    LoadEnglishMessages();
    const TCatalogue english = Cat();
    LoadItalianMessages();
    const TCatalogue italianAgain = Cat();

    for (const Entry &e : kEntries) {
        // QVERIFY2 takes a C string, and the entry's name tells which row of the loop failed. The
        // first failure returns from the test, so later entries are not reported in that run.
        const QByteArray what(e.name);
        QVERIFY2(!(italian.*(e.field)).isEmpty(), what.constData());
        QVERIFY2(!(english.*(e.field)).isEmpty(), what.constData());
        // No text is shared between the two languages, so an entry left over from the previous
        // language shows up as an equality here.
        QVERIFY2(italian.*(e.field) != english.*(e.field), what.constData());
        // Catches an entry that one loader sets and the other changes for good, or one that
        // depends on what was loaded before.
        QVERIFY2(italianAgain.*(e.field) == italian.*(e.field), what.constData());
    }
    // The two lists have no row in the table, so the loop above does not reach them.
    QVERIFY(italian.RecurrenceUnitNames != english.RecurrenceUnitNames);
    QVERIFY(italian.WeekdayNames != english.WeekdayNames);
    // One name per day of the week; a different length between the languages would also slip past
    // the inequality check above.
    QCOMPARE(english.WeekdayNames.size(), 7);
    QCOMPARE(italian.WeekdayNames.size(), 7);
    QCOMPARE(italianAgain.RecurrenceUnitNames, italian.RecurrenceUnitNames);
}

void TestCatalogue::recurrenceUnitNames()
{
    // The popup reads the unit by index, so the order is days, weeks, months, years in both.
    LoadEnglishMessages();
    // Index 0 is days and index 3 is years. Comparing whole lists checks the order and the length
    // as well as the words.
    QCOMPARE(Cat().RecurrenceUnitNames, QStringList({"days", "weeks", "months", "years"}));
    LoadItalianMessages();
    QCOMPARE(Cat().RecurrenceUnitNames, QStringList({"giorni", "settimane", "mesi", "anni"}));
}

void TestCatalogue::helpTextLines_data()
{
    // A sample of lines from both texts, chosen by number. Adding or removing a line in the help
    // moves the lines after it, so the rows with higher numbers have to be renumbered.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("line"); // 1-based, as the help is read
    QTest::addColumn<QString>("expected");

    QTest::newRow("it 1") << "it" << 1 << "## HELP";
    QTest::newRow("en 1") << "en" << 1 << "## HELP";
    QTest::newRow("it 2") << "it" << 2 << "* Net load/save:";
    QTest::newRow("en 2") << "en" << 2 << "## Net load/save:";
    QTest::newRow("it 3 trailing blank")
        << "it" << 3 << "Carica/Salva i dati da/su un server FTP in modo da ";
    QTest::newRow("it 4 accented")
        << "it" << 4
        << QString::fromUtf8("sincronizzare sul cloud o usare l'app su pi\xC3\xB9 dispositivi");
    // The empty rows fix the places of the blank lines between sections, which a text comparison
    // of the other lines would not show.
    QTest::newRow("it 5 empty") << "it" << 5 << "";
    QTest::newRow("en 5 empty") << "en" << 5 << "";
    QTest::newRow("it 6 two blanks") << "it" << 6 << "##  Per Desktop:";
    QTest::newRow("en 7 full stop") << "en" << 7 << " - CTRL+S net save; CTRL+L net load.";
    QTest::newRow("it 8 degree sign")
        << "it" << 8
        << QString::fromUtf8(" - CTRL+Z o il bottone a freccia sulla 1\xC2\xB0 tab: annulla");
    QTest::newRow("en 9 Italian words") << "en" << 9 << " - CTRL+1/2/3: cambia la TAB corrente";
    QTest::newRow("it 9 semicolon") << "it" << 9 << " - CTRL+1/2/3: cambia la TAB corrente;";
    QTest::newRow("it 14 two blanks")
        << "it" << 14 << " - Click su data o F10  cambia la data di inizio";
    QTest::newRow("en 14") << "en" << 14 << " - Click on date or F10 edit start date";
    QTest::newRow("en 20") << "en" << 20 << " - F4 set/edit recurring event";
    QTest::newRow("it 22") << "it" << 22 << " - ESC indietro";
    QTest::newRow("en 23 empty") << "en" << 23 << "";
    QTest::newRow("en 28") << "en" << 28 << " - Swide from the right to delete a row.";
    QTest::newRow("it 29 empty") << "it" << 29 << "";
    QTest::newRow("it 30") << "it" << 30 << "## Licenza e riconoscimenti";
    QTest::newRow("en 30 leading blank") << "en" << 30 << " ## License and credits";
}

void TestCatalogue::helpTextLines()
{
    QFETCH(QString, lang);
    QFETCH(int, line);
    QFETCH(QString, expected);
    // split keeps empty parts by default, so blank lines count and the numbers match those a
    // reader would count.
    const QStringList lines = (lang == QLatin1String("it") ? HelpTextItalian() : HelpTextEnglish())
                                  .split(QLatin1Char('\n'));
    // at() requires an index inside the list, so a help text that has become too short fails here
    // and not in the next line.
    QVERIFY(line <= lines.size());
    QCOMPARE(lines.at(line - 1), expected);
}

void TestCatalogue::helpTextClosingSection()
{
    const QStringList italian = HelpTextItalian().split(QLatin1Char('\n'));
    const QStringList english = HelpTextEnglish().split(QLatin1Char('\n'));
    // Thirty lines up to and including the licence heading, then the closing lines: six in
    // Italian, five in English. A newline added at the very end would give one more, empty, part
    // and fail the count.
    QCOMPARE(italian.size(), 30 + 6);
    QCOMPARE(english.size(), 30 + 5);

    // The deadline calculator's key first, then terms, beta note, site link, icon credit, in that
    // order, none of them blank.
    const QString site = QStringLiteral("https://" TIDORA_APPS_HOST);
    for (const QStringList &lines : {italian, english}) {
        const QStringList closing = lines.mid(30);
        for (const QString &l : closing)
            QVERIFY(!l.trimmed().isEmpty());
        // The places are counted from the end because the two sections differ in length: the link
        // is at index 4 of the six Italian lines and at index 3 of the five English ones.
        QVERIFY(closing.at(closing.size() - 2).endsWith(site));
        QVERIFY(closing.last().contains(QLatin1String("Tidora")));
        QVERIFY(closing.at(closing.size() - 3).contains(QLatin1String("beta")));
        QVERIFY(closing.first().startsWith(QLatin1String("F12 ")));
    }
}

// clang-format off
void TestCatalogue::systemLanguage_data()
{
    // An empty lcAll or lang means that the variable is left out of the environment, not that it
    // is set to an empty value.
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Italian LANG") << "" << "it_IT.UTF-8" << "it_IT";
    QTest::newRow("US LANG") << "" << "en_US.UTF-8" << "en_US";
    QTest::newRow("French LANG") << "" << "fr_FR.UTF-8" << "fr_FR";
    // LC_ALL overrides LANG under POSIX rules, so the two variables name different languages here
    // to show which one wins.
    QTest::newRow("LC_ALL beats LANG") << "it_IT.UTF-8" << "en_US.UTF-8" << "it_IT";
    // C and POSIX are valid locales that stand for no language; the expected result is an empty
    // text, the same as with no locale set.
    QTest::newRow("C locale names no language") << "" << "C" << "";
    QTest::newRow("POSIX locale names no language") << "" << "POSIX" << "";
    QTest::newRow("no locale at all") << "" << "" << "";
}
// clang-format on

void TestCatalogue::systemLanguage()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lang);
    QFETCH(QString, expected);

    // The helper inherits the rest of the environment, so it can still find what it needs to
    // start; the locale variables alone are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each of these can influence the locale, and a value left over from the machine that runs the
    // test would decide the result in place of the row.
    for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"})
        env.remove(QLatin1String(var));
    if (!lcAll.isEmpty())
        env.insert(QStringLiteral("LC_ALL"), lcAll);
    if (!lang.isEmpty())
        env.insert(QStringLiteral("LANG"), lang);

    // A child process gets the changed environment from its start, and the locale of the test
    // itself stays as it was.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PRINT_SYSTEM_LANGUAGE), QStringList());
    // False on a timeout and also when the helper could not be started, so the checks below read
    // the result of a finished run.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // The whole output is compared, untrimmed. The helper writes no newline, so the rows without a
    // language expect no output at all.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), expected);
}

// Nothing here draws a window, so a QCoreApplication is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_Catalogue.moc"
