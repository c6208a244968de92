#include <iterator>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtTest>

#include "BuildConfig.h"
#include "settings/LangHelper.h"
#include "tests/settings/CatalogueEntries.h"

namespace {

using catalogue_entries::Entry;
using catalogue_entries::kEntries;

const Entry *FindEntry(const QString &name)
{
    for (const Entry &e : kEntries)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

// Texts that read the same in both languages: names, web addresses and bare placeholders.
bool SameInBothLanguages(const QString &text)
{
    static const QStringList names = {QStringLiteral("CalDAV"), QStringLiteral("FTP"),
                                      QStringLiteral("OK"), QStringLiteral("Tidora")};
    static const QRegularExpression address(QStringLiteral("^https?://\\S+$"));
    static const QRegularExpression placeholders(QStringLiteral("^[\\s%\\d:.,;()/-]+$"));
    const QString bare = text.trimmed();
    return names.contains(bare) || address.match(bare).hasMatch()
        || placeholders.match(bare).hasMatch();
}

void LoadLanguage(const QString &lang)
{
    if (lang == QLatin1String("it"))
        LoadItalianMessages();
    else
        LoadEnglishMessages();
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void exactTexts_data();
    void exactTexts();
    void everyEntryInBothLanguages_data();
    void everyEntryInBothLanguages();
    void listsInBothLanguages();
    void sameInBothLanguages_data();
    void sameInBothLanguages();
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
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");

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
    QTest::newRow("it recurrence unit equals postpone unit")
        << "it" << "sRecurrenceUnit" << "Tipo (d/g: giorni; w/s: settimane; m: mesi; y/a: anni";
    QTest::newRow("en recurrence unit equals postpone unit")
        << "en" << "sRecurrenceUnit" << "Type (d/g: days; w/s: weeks; m: months; y/a: years)";
    QTest::newRow("en next working day, leading blank")
        << "en" << "sNextWorkingDay" << " : first next day not-holiday is ";
    QTest::newRow("it next working day, accented")
        << "it" << "sNextWorkingDay" << QString::fromUtf8(" : il primo giorno successivo non festivo \xC3\xA8 ");
    QTest::newRow("en previous working day")
        << "en" << "sPreviousWorkingDay" << " : first previous day not-holiday is ";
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
    QVERIFY2(e, qPrintable(entry));
    LoadLanguage(lang == QLatin1String("it") ? QStringLiteral("en") : QStringLiteral("it"));
    LoadLanguage(lang);
    QCOMPARE(Cat().*(e->field), expected);
}

void TestCatalogue::everyEntryInBothLanguages_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kEntries)); ++i)
        QTest::newRow(kEntries[i].name) << i;
}

void TestCatalogue::everyEntryInBothLanguages()
{
    QFETCH(int, index);
    const Entry &e = kEntries[index];
    LoadItalianMessages();
    const QString italian = Cat().*(e.field);
    LoadEnglishMessages();
    const QString english = Cat().*(e.field);
    LoadItalianMessages();
    const QString italianAgain = Cat().*(e.field);

    QVERIFY(!italian.trimmed().isEmpty());
    QVERIFY(!english.trimmed().isEmpty());
    // A text the same in both languages is one left untranslated, or one left over from the
    // language applied before; only names, addresses and bare placeholders may be.
    if (italian == english)
        QVERIFY2(SameInBothLanguages(italian),
                 qPrintable(QStringLiteral("untranslated: ") + italian));
    QCOMPARE(italianAgain, italian);
}

void TestCatalogue::listsInBothLanguages()
{
    LoadItalianMessages();
    const TCatalogue italian = Cat();
    LoadEnglishMessages();
    const TCatalogue english = Cat();
    for (const auto list : {&TCatalogue::WeekdayNames, &TCatalogue::RecurrenceUnitNames}) {
        QCOMPARE((italian.*list).size(), (english.*list).size());
        for (int i = 0; i < (italian.*list).size(); ++i) {
            QVERIFY(!(italian.*list).at(i).isEmpty());
            QVERIFY((italian.*list).at(i) != (english.*list).at(i));
        }
    }
    QCOMPARE(english.WeekdayNames.size(), 7);
}

void TestCatalogue::sameInBothLanguages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("a protocol's name") << "CalDAV" << true;
    QTest::newRow("a name with blanks") << " FTP " << true;
    QTest::newRow("an address") << "https://tidora.example/" << true;
    QTest::newRow("placeholders only") << "%1: %2" << true;
    QTest::newRow("a word") << "Sync now" << false;
    QTest::newRow("a name in a sentence") << "CalDAV password" << false;
    QTest::newRow("an address in a sentence") << "see https://tidora.example/" << false;
}

void TestCatalogue::sameInBothLanguages()
{
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QCOMPARE(SameInBothLanguages(text), allowed);
}

void TestCatalogue::recurrenceUnitNames()
{
    // The popup reads the unit by index, so the order is days, weeks, months, years in both.
    LoadEnglishMessages();
    QCOMPARE(Cat().RecurrenceUnitNames, QStringList({"days", "weeks", "months", "years"}));
    LoadItalianMessages();
    QCOMPARE(Cat().RecurrenceUnitNames, QStringList({"giorni", "settimane", "mesi", "anni"}));
}

void TestCatalogue::helpTextLines_data()
{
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
    const QStringList lines = (lang == QLatin1String("it") ? HelpTextItalian() : HelpTextEnglish())
                                  .split(QLatin1Char('\n'));
    QVERIFY(line <= lines.size());
    QCOMPARE(lines.at(line - 1), expected);
}

void TestCatalogue::helpTextClosingSection()
{
    const QStringList italian = HelpTextItalian().split(QLatin1Char('\n'));
    const QStringList english = HelpTextEnglish().split(QLatin1Char('\n'));
    QCOMPARE(italian.size(), 30 + 6);
    QCOMPARE(english.size(), 30 + 5);

    // The deadline calculator's key first, then terms, beta note, site link, icon credit, in that
    // order, none of them blank.
    const QString site = QStringLiteral("https://" TIDORA_APPS_HOST);
    for (const QStringList &lines : {italian, english}) {
        const QStringList closing = lines.mid(30);
        for (const QString &l : closing)
            QVERIFY(!l.trimmed().isEmpty());
        QVERIFY(closing.at(closing.size() - 2).endsWith(site));
        QVERIFY(closing.last().contains(QLatin1String("Tidora")));
        QVERIFY(closing.at(closing.size() - 3).contains(QLatin1String("beta")));
        QVERIFY(closing.first().startsWith(QLatin1String("F12 ")));
    }
}

// clang-format off
void TestCatalogue::systemLanguage_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Italian LANG") << "" << "it_IT.UTF-8" << "it_IT";
    QTest::newRow("US LANG") << "" << "en_US.UTF-8" << "en_US";
    QTest::newRow("French LANG") << "" << "fr_FR.UTF-8" << "fr_FR";
    QTest::newRow("LC_ALL beats LANG") << "it_IT.UTF-8" << "en_US.UTF-8" << "it_IT";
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"})
        env.remove(QLatin1String(var));
    if (!lcAll.isEmpty())
        env.insert(QStringLiteral("LC_ALL"), lcAll);
    if (!lang.isEmpty())
        env.insert(QStringLiteral("LANG"), lang);

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PRINT_SYSTEM_LANGUAGE), QStringList());
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), expected);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_Catalogue.moc"
