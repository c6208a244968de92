/*
 * Supplies the program's texts in Italian and English, as a catalogue of named strings plus two
 * long help texts, and reports the system's language. Each language has a builder that fills a
 * whole catalogue; the Load functions build theirs on the first call and publish its address in
 * one shared pointer, which Cat reads. A Load function has to run before Cat gives real texts, and
 * until then Cat answers with a default-constructed catalogue. The help texts stand apart from
 * that pointer: they are put together on each call, in the language their function names.
 */
#include "settings/LangHelper.h"

#include "BuildConfig.h"

#include <QLocale>

#include <atomic>

// Leading and trailing blanks in these texts are deliberate: most of them are prefixes that a
// path, a date or an error text is appended to.

namespace {

// The catalogue in use: one of the catalogues below, each built once and never changed or freed,
// so a reference Cat() gave out stays valid and reads the same texts on any thread.
std::atomic<const TCatalogue *> g_current{nullptr};

// Puts a break between the lines and none after the last. An empty string in the list becomes a
// blank line: "a", "" and "b" give "a", two breaks and "b".
QString JoinLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// The scheme is added here, so TIDORA_APPS_HOST has to start with the host name. It also has to be
// a string literal, because QStringLiteral takes nothing else; a value read at run time would not
// compile.
QString SiteAddress()
{
    return QStringLiteral("https://") + QStringLiteral(TIDORA_APPS_HOST);
}

// Starts from a default-constructed catalogue and sets the fields by name. A field added to
// TCatalogue but forgotten here still compiles and keeps its default value, so a new text needs a
// line in this function and one in EnglishCatalogue. The markers %1, %2 and so on are the places
// QString::arg fills; a translation may move them within the sentence but has to keep their
// numbers, since Cat hands out either language through the same field.
TCatalogue ItalianCatalogue()
{
    TCatalogue c;
    c.sEnterTitle = QStringLiteral("Inserisci titolo  ");
    c.sChangeTitle = QStringLiteral("Cambia titolo  ");
    c.sAddTask = QStringLiteral("Aggiungi scadenza  ");
    c.sAddTaskFromWizard = QStringLiteral("Aggiungi scadenza da wizard  ");
    c.sErrorNetLoad = QStringLiteral("Errore nel caricamento dati dalla rete  ");
    c.sErrorNetSave = QStringLiteral("Errore nel salvataggio dati in rete  ");
    c.sPostpone = QStringLiteral("Popsponi ");
    // This amount may be negative, to move a date earlier, while the recurrence amount below has
    // to be positive and uses 0 to remove the recurrence. The two prompts state different rules
    // and cannot share a text as the unit prompts do.
    c.sPostponeAmount = QStringLiteral("Un numero (negativo per anticipare)");
    // The closing bracket has always been missing from this prompt; kept as users know it.
    c.sPostponeUnit = QStringLiteral("Tipo (d/g: giorni; w/s: settimane; m: mesi; y/a: anni");
    c.sRecurringTask = QStringLiteral("Scadenza ricorrente ");
    c.sRecurrenceAmount = QStringLiteral("Un numero positivo (0 elimina la ricorrenza)");
    // Copies the text assigned above, so this line has to stay below sPostponeUnit; placed before
    // it, the field would receive the default value. It is a copy and not a link: a later change
    // to one field does not reach the other.
    c.sRecurrenceUnit = c.sPostponeUnit;
    c.sAskDownloadNewVersion = QStringLiteral(
        "Vuoi scaricare la nuova versione disponibile sul sito");
    c.sUnableToOpenFile = QStringLiteral("Impossibile aprire il file ");
    // Neighbouring literals are joined with nothing between them. Here the \n at the end of a
    // piece separates them; where a sentence runs on, as in the texts below, the blank at the end
    // of a piece does, and dropping it would glue two words together.
    c.sNoPdfViewer = QStringLiteral(
        "Non è stato trovato nessun programma per leggere i file PDF.\n"
        "Il manuale è in:\n%1\n"
        "Installa un lettore PDF oppure apri il file con un programma a tua scelta.");
    c.sErrorSavingFile = QStringLiteral("Errore nel salvataggio del file ");
    // %1 is where the save was tried and %2 the detail in brackets. The text names the two ways
    // out in the same words as the labels sQuitRetry and sQuitAnyway, so a reworded label needs
    // the same change here.
    c.sQuitSaveFailed = QStringLiteral(
        "Non è stato possibile salvare le attività in %1 (%2).\n\nRiprova dopo aver liberato "
        "spazio o sistemato la cartella, oppure esci comunque: l'elenco verrà scritto in una copia "
        "di emergenza nella cartella temporanea.");
    c.sQuitRetry = QStringLiteral("Riprova");
    c.sCalDAVChoose = QStringLiteral(
        "%1 non è un calendario di attività. Con quale calendario dell'account sincronizzare le "
        "attività?");
    // In these three notices %1 is the rejected input, shown in quotes, and %2 the date that
    // applies instead: the old due date, the old start date or, for a copy, today.
    c.sNoticeDueDateKept = QStringLiteral("\"%1\" non è una data: la scadenza resta %2.");
    c.sNoticeStartDateKept = QStringLiteral("\"%1\" non è una data: l'inizio resta %2.");
    c.sNoticeDuplicateToday = QStringLiteral("\"%1\" non è una data: la copia scade oggi, %2.");
    c.sNoticeWizardHidden = QStringLiteral(
        "%1 scadenze aggiunte; %2 sono nascoste dai filtri della lista");
    // The singular form writes the 1 into the text and keeps just %1, the number added, because
    // the Italian verb and participle change with the number hidden. With 5 added and 2 hidden the
    // text above gives "5 scadenze aggiunte; 2 sono nascoste"; with 1 hidden this one gives "5
    // scadenze aggiunte; 1 è nascosta". It takes one argument, as QString::arg would find no
    // marker for a second.
    c.sNoticeWizardHiddenOne = QStringLiteral(
        "%1 scadenze aggiunte; 1 è nascosta dai filtri della lista");
    c.sNoticeShowForNow = QStringLiteral("Mostrale per ora");
    // The count stands after a colon instead of inside the sentence, so the wording fits one line
    // or many without a singular form. %2 names the backup; the variant below, for when no backup
    // could be made, has no %2.
    c.sNoticeLinesDropped = QStringLiteral(
        "Righe di tasks.tsv che non è stato possibile leggere: %1 (sono nel log). Il file com'era "
        "è conservato nel backup %2.");
    c.sNoticeLinesDroppedNoBackup = QStringLiteral(
        "Righe di tasks.tsv che non è stato possibile leggere: %1 (sono nel log). Non è stato "
        "possibile farne un backup.");
    // %1 is the date form as the header gives it. The header shown as an example is there for the
    // user to follow, so it has to be one that the reader of tasks.tsv accepts. In Qt's date
    // formats MM is the month and mm the minutes, so the case of its letters matters.
    c.sNoticeDateFormUnreadable = QStringLiteral(
        "La prima riga di tasks.tsv indica il formato di data \"%1\", che Tidora non sa leggere: "
        "l'elenco non è stato caricato e il file resta com'è, senza salvataggi. Correggi quella "
        "riga (per esempio \"#tidora dates=dd/MM/yyyy\") e riavvia Tidora.");
    c.sQuitAnyway = QStringLiteral("Esci comunque");
    c.sEmergencyCopyWritten = QStringLiteral(
        "L'elenco delle attività è stato scritto in:\n%1\n\nCopialo su tasks.tsv prima di riaprire "
        "Tidora per non perdere le ultime modifiche.");
    c.sEmergencyCopyFailed = QStringLiteral(
        "Non è stato possibile scrivere nemmeno la copia di emergenza (%1).");
    c.sSaveFailedNotice = QStringLiteral(
        "Salvataggio non riuscito: le ultime modifiche non sono ancora su disco. "
        "Nuovo tentativo tra pochi secondi.");
    // This text and the next three cover four outcomes of a change made to tasks.tsv from outside:
    // merged into the list, taken as a restored backup, set aside under another name because it is
    // no task list, or held until the user has answered for the deletions it implies.
    c.sOutsideEditMerged = QStringLiteral(
        "tasks.tsv è stato modificato da un altro programma; le sue modifiche sono nell'elenco");
    c.sOutsideEditRestored = QStringLiteral(
        "tasks.tsv è stato sostituito dal backup %1: l'elenco ora è quello del backup, con le "
        "modifiche fatte qui dopo l'ultimo salvataggio (Annulla riporta l'elenco di prima)");
    c.sOutsideEditNotTaskFile = QStringLiteral(
        "tasks.tsv è stato modificato da un altro programma ma non è un elenco di scadenze: è "
        "conservato come %1 e l'elenco è stato scritto di nuovo");
    // %1 is the number of tasks gone from the file and %2 the size of this list, as in 40 of 50.
    // Yes deletes and No keeps; the two sync questions further down have the same sense, and
    // turning one round would swap what the answers mean.
    c.sOutsideEditDeleteLocal = QStringLiteral(
        "tasks.tsv, modificato da un altro programma, non contiene più %1 delle %2 scadenze di "
        "questo elenco. Eliminarle anche qui? No le mantiene.");
    c.sUndoSnapshotAdded = QStringLiteral("Aggiungo un undo snapshot");
    // Made to stand between two pieces of text: it opens with a blank and a colon and ends in a
    // blank. An edit that trims it would run the words into their neighbours.
    c.sNextWorkingDay = QStringLiteral(" : il primo giorno successivo non festivo è ");
    c.sPreviousWorkingDay = QStringLiteral(" :\til primo giorno precedente non festivo è ");
    c.sAppVersion = QStringLiteral("Versione app: ");
    c.sVersionOnSite = QStringLiteral("Versione trovata sul sito: ");
    c.sErrorBackup = QStringLiteral("ERROR nel backup del file ");
    c.sErrorLoadingSettings = QStringLiteral("Errore nel caricamento delle impostazioni: ");
    c.sSettingsLoaded = QStringLiteral("Impostazioni caricate dal file: ");
    c.sErrorSavingSettings = QStringLiteral("Errore nel salvataggio delle impostazioni: ");
    c.sSettingsSaved = QStringLiteral("Impostazioni salvate nel file: ");
    c.sWizardRowSkipped = QStringLiteral(" non mostrato perché non contine >= 3 substring");
    c.sErrorMissingStream = QStringLiteral("Errore memorystream mancante ");
    c.sErrorMissingFTPLogin = QStringLiteral("Mancano FTP host, user e/o pass");
    c.sNetLoaded = QStringLiteral("Dati caricati dalla rete");
    c.sLoadingStream = QStringLiteral("Caricamento file stream con dimensione = ");
    c.sNetSaved = QStringLiteral("Dati salvati nella rete");
    c.sErrorWizardLoad = QStringLiteral("Errore nel caricamento da wizard: ");
    c.sStartup = QStringLiteral("Avvio...");
    c.sStartupSettings = QStringLiteral("...caricamento impostazioni");
    c.sStartupTasks = QStringLiteral("...caricamento tasks");
    c.sStartupSorting = QStringLiteral("...ordinamento");
    c.sStartupEnd = QStringLiteral("...fine avvio");
    c.sErrorNotifications = QStringLiteral(
        "Errore nella creazione delle notifiche, occorre impostare l'autorizzazione");
    c.sSyncCalendar = QStringLiteral("Sincronizza calendario di sistema");
    c.sUpdates = QStringLiteral("Aggiornamenti");
    c.sErrorCalendarSync = QStringLiteral("Errore nella sincronizzazione del calendario: ");
    // The four numbers are, in order, tasks taken from the server, tasks the server removed, local
    // changes kept and tasks now in two versions. Each follows its label, so zero and one need no
    // wording of their own.
    c.sSyncMerged = QStringLiteral("Unione con il server: scadenze dal server %1, eliminate dal "
                                   "server %2, modifiche locali mantenute %3, scadenze in due "
                                   "versioni %4");
    // Ends in a colon and a blank and has no marker: the number is appended, unlike in the merge
    // summary above.
    c.sSyncTwoVersions = QStringLiteral(
        "Alcune scadenze sono state modificate in modo diverso su due dispositivi e ora compaiono "
        "in due versioni: tieni quella giusta ed elimina l'altra. Scadenze in due versioni: ");

    // For a server file that does not read as a task list: %1 is the detail and %2 where a copy
    // was put. The text promises that neither side was changed and sends the user to the net save
    // to replace the file; the question below asks for that replacement outright and has the same
    // two markers.
    c.sSyncBadServerFile = QStringLiteral(
        "Il file \"tasks.tsv\" sul server non è un elenco di scadenze di questo programma (%1): "
        "non è stato unito né sovrascritto e l'elenco locale è invariato. Una sua copia è in %2. "
        "La prossima sincronizzazione riproverà; per sostituirlo con questo elenco usa il "
        "salvataggio in rete.");
    c.sSyncReplaceBadServerFile = QStringLiteral(
        "Il file \"tasks.tsv\" sul server non è un elenco di scadenze di questo programma (%1). "
        "Una sua copia è in %2. Sostituirlo con questo elenco?");
    // This question is about tasks leaving the local list, the next one about tasks leaving the
    // server. In both, %1 is the number affected and %2 the total, and No promises an upload of
    // the kept tasks.
    c.sSyncDeleteLocal = QStringLiteral(
        "La sincronizzazione eliminerebbe %1 delle %2 scadenze di questo elenco. Eliminarle? "
        "No le mantiene e le carica di nuovo sul server.");
    c.sSyncRemoveFromServer = QStringLiteral(
        "La sincronizzazione toglierebbe %1 delle %2 scadenze dal server. Toglierle? "
        "No le mantiene e le carica di nuovo sul server.");

    c.sCalDAVSync = QStringLiteral("Sincronizza con il server del calendario");
    c.sCalDAVCreate = QStringLiteral("Il calendario non esiste sul server. Crearlo? ");
    c.sCalDAVFailed = QStringLiteral("Sincronizzazione con il server del calendario non "
                                     "riuscita: ");
    c.sCalDAVLastSync = QStringLiteral("Ultima sincronizzazione: ");
    c.sCalDAVTry = QStringLiteral("Prova la connessione");
    c.sCalDAVTryHint = QStringLiteral(
        "Cerca il calendario delle attività a questo indirizzo, senza modificare nulla");
    c.sCalDAVSyncNow = QStringLiteral("Sincronizza ora");
    c.sCalDAVSyncNowHint = QStringLiteral(
        "Sincronizza ora le scadenze con il calendario del server");
    c.sCalDAVPasswordCaption = QStringLiteral("Password del calendario");
    // %1 is the user and %2 what the password is for. The text says that the password stays in
    // memory until the program closes, so it fits just the case in which the credential store
    // could not be used.
    c.sCalDAVPasswordWhy = QStringLiteral(
        "Il portachiavi del sistema non è disponibile: la password di %1 per %2 non può essere "
        "salvata e resta in memoria solo finché Tidora è aperto.");
    c.sCalDAVPasswordPrompt = QStringLiteral("Inserisci la password:");
    c.sCalDAVLastFailure = QStringLiteral("Ultimo tentativo (%1) non riuscito: %2");
    c.sCalDAVAutoFailed = QStringLiteral(
        "Sincronizzazione automatica con il calendario non riuscita: %1");
    c.sCalDAVUseAddress = QStringLiteral("Usa questo indirizzo");
    // %1 takes a reason such as the four phrases that follow. They start in lower case and have no
    // full stop because they end a sentence already begun: "non sincronizzata: il server ha
    // rifiutato la modifica".
    c.sSyncMark = QStringLiteral("non sincronizzata: %1");
    c.sSyncMarkUnreadable = QStringLiteral("la copia sul server non si legge come attività");
    c.sSyncMarkNotFetched = QStringLiteral("il server non ha inviato la sua copia");
    c.sSyncMarkRefused = QStringLiteral("il server ha rifiutato la modifica");
    c.sSyncMarkNotMerged = QStringLiteral("la modifica non si può scrivere nella copia sul server");
    c.sCalDAVSomeNotSynced = QStringLiteral("Attività non sincronizzate (%1): %2");
    c.sCalDAVIsTaskCalendar = QStringLiteral(
        "La connessione funziona: %1 è un calendario di attività.");
    c.sCalDAVFoundOne = QStringLiteral(
        "%1 non è un calendario di attività; l'account ne ha uno: \"%2\" (%3). Usarlo?");
    // Quotes the label in sCalDAVSyncNow, so the two have to change together. %2 comes after a
    // break, which lets it hold a list on lines of its own.
    c.sCalDAVFoundSeveral = QStringLiteral(
        "%1 non è un calendario di attività. Calendari di attività dell'account (Sincronizza ora chiede quale usare):\n%2");
    c.sCalDAVNotSet = QStringLiteral("Inserisci l'indirizzo del calendario e il nome utente.");
    // Two separate complaints about an address: this one for input that is no web address at all,
    // the next for one that does not begin with https, where the password would cross the network
    // unencrypted.
    c.sCalDAVNoScheme = QStringLiteral(
        "\"%1\" non è un indirizzo web: deve cominciare con https://");
    c.sCalDAVNotHttps = QStringLiteral(
        "%1 deve cominciare con https://: altrimenti la password viaggerebbe in chiaro.");
    c.sCalDAVNotFound = QStringLiteral("Indirizzo non trovato: sul server non c'è nulla a %1.");
    // %2 is a phrase from the five sCalDAVWhat texts below, which bring their own article and no
    // full stop. With the address book phrase the sentence ends in "è una rubrica."
    c.sCalDAVNotTasks = QStringLiteral("%1 non è un calendario di attività: è %2.");
    c.sCalDAVWhatAccount = QStringLiteral("l'indirizzo di un account");
    c.sCalDAVWhatAddressBook = QStringLiteral("una rubrica");
    c.sCalDAVWhatEvents = QStringLiteral("un calendario di soli eventi");
    c.sCalDAVWhatFolder = QStringLiteral("una cartella che non è un calendario");
    c.sCalDAVWhatWebPage = QStringLiteral("una pagina web");
    c.sCalDAVBadLogin = QStringLiteral("Nome utente o password errati: il server li ha rifiutati.");
    c.sCalDAVNoRight = QStringLiteral(
        "Il server non dà a questo utente alcun diritto su %1: è l'indirizzo del calendario?");
    // The three texts on a server that does not answer share their opening and differ in the
    // cause: connection refused, name not found, no reply in time. Each names the server through
    // %1, so a mistyped host shows up in the message.
    c.sCalDAVRefused = QStringLiteral("Il server %1 non risponde: ha rifiutato la connessione.");
    c.sCalDAVNoSuchHost = QStringLiteral(
        "Il server %1 non risponde: nessun server ha questo nome.");
    c.sCalDAVTimedOut = QStringLiteral("Il server %1 non risponde: nessuna risposta in tempo.");
    c.sCalDAVUntrusted = QStringLiteral(
        "Il certificato di %1 non è attendibile: la connessione non è stata fatta.");
    c.sCalDAVMoved = QStringLiteral("Il calendario è stato spostato a %1. Usare questo indirizzo?");
    // From here to sExplainLocalHoliday the texts are pieces of a step-by-step explanation, to be
    // joined with dates and numbers. sExplainOffset, a number and sExplainDays give "Termine: 30
    // giorni"; for 1 the singular piece gives "Termine: 1 giorno".
    c.sExplainBase = QStringLiteral("Data di partenza: ");
    c.sExplainOffset = QStringLiteral("Termine: ");
    c.sExplainDays = QStringLiteral(" giorni");
    c.sExplainOneDay = QStringLiteral(" giorno");
    // Ends ready for the number of days left out of the count. Its counterpart below is a complete
    // statement, for a calculation in which the August days are counted.
    c.sExplainAugustSkipped = QStringLiteral(
        "Giorni di agosto non computati (sospensione feriale): ");
    c.sExplainAugustCounted = QStringLiteral("Sospensione feriale di agosto non applicata");
    // A zero offset is a case of its own: the date is not moved off a holiday, so neither of the
    // "non lavorativo" pieces below fits it.
    c.sExplainZeroOffset = QStringLiteral(
        "Termine zero: la data resta quella di partenza, anche se festiva");
    c.sExplainReached = QStringLiteral("Data raggiunta: ");
    // A date belongs on each side of these two pieces. The direction is in the wording, on to a
    // later day here and back to an earlier one below, so picking the wrong piece would contradict
    // the dates shown.
    c.sExplainMovedForward = QStringLiteral(": non lavorativo, si passa al ");
    c.sExplainMovedBack = QStringLiteral(": non lavorativo, si torna al ");
    c.sExplainResult = QStringLiteral("Risultato: ");
    c.sExplainLocalHoliday = QStringLiteral(" (festività locale)");

    c.sPlanDueDate = QStringLiteral("Scadenza: ");
    c.sPlanStartDate = QStringLiteral("Inizio: ");
    c.sPlanNoStartDate = QStringLiteral("nessuna");
    c.sPlanNoTitle = QStringLiteral(
        "Inserisci un titolo: senza titolo non viene aggiunta nessuna scadenza.");
    c.sPlanFewFields = QStringLiteral(
        "La riga ha meno di tre campi: nessuna scadenza da aggiungere.");
    // An empty label and a bad offset both end the reading of the line at that point, while a
    // label left without an offset is ignored. The two texts below that end in a colon and a blank
    // leave room for the offending piece.
    c.sPlanEmptyLabel = QStringLiteral("Etichetta vuota: la riga si ferma qui.");
    c.sPlanBadOffset = QStringLiteral("Il termine non è un numero intero, la riga si ferma qui: ");
    c.sPlanTrailingLabel = QStringLiteral("Etichetta senza termine, ignorata: ");
    c.sPlanStep = QStringLiteral("Passo ");

    c.sCalculator = QStringLiteral("Calcolo scadenze");
    c.sCalcBase = QStringLiteral("Data di partenza");
    c.sCalcDays = QStringLiteral("Giorni (negativo per andare indietro)");
    c.sCalcAugust = QStringLiteral("Sospensione feriale di agosto");
    c.sCalcTitle = QStringLiteral("Titolo");
    c.sCalcCopy = QStringLiteral("Copia spiegazione");
    c.sCalcAdd = QStringLiteral("Aggiungi come scadenza");
    c.sCalcClose = QStringLiteral("Chiudi");

    // The form asked for here has to agree with sLocalHolidaysHint further down, which shows the
    // same "gg/mm Nome" with a semicolon between entries.
    c.sLocalHolidayRejected = QStringLiteral(
        "Festività locale non riconosciuta (usa gg/mm Nome): ");

    // The list starts on Monday. QDate::dayOfWeek numbers Monday 1 and Sunday 7, so the name for a
    // date stands at that number less one: Thursday is 4 and its name is at index 3.
    c.WeekdayNames = {QStringLiteral("lunedì"),    QStringLiteral("martedì"),
                      QStringLiteral("mercoledì"), QStringLiteral("giovedì"),
                      QStringLiteral("venerdì"),   QStringLiteral("sabato"),
                      QStringLiteral("domenica")};
    // The bare language code, without a territory. GetSystemLanguage can return a longer form such
    // as "it_IT", so the two do not compare equal as they are.
    c.LanguageCode = QStringLiteral("it");

    // The position stands for the unit: days, weeks, months, years, in the order of the unit
    // prompt. Both catalogues have to keep it, since an index says nothing about the language.
    c.RecurrenceUnitNames = {QStringLiteral("giorni"), QStringLiteral("settimane"),
                             QStringLiteral("mesi"), QStringLiteral("anni")};

    c.sCredits = QStringLiteral("dal team di Tidora");
    c.sLocalHolidaysHint = QStringLiteral("gg/mm Nome; gg/mm Nome");
    c.sCalDAVUserPrompt = QStringLiteral("nome utente CalDAV");
    c.sCalDAVPassPrompt = QStringLiteral("password CalDAV");
    // Worded as a reason to go inside another message, with a lower case start and no full stop.
    // It describes the same situation as sNoticeDateFormUnreadable, which also tells the user how
    // to mend the file.
    c.sHeldFileReason = QStringLiteral(
        "la sua prima riga indica un formato di data che questo programma non sa leggere; il file "
        "resta com'è");
    c.sSearchPrompt = QStringLiteral("cerca");
    return c;
}

// Sets the same fields in the same order as ItalianCatalogue, so the two functions can be compared
// side by side, and uses the same marker numbers in each text. A marker present in one language
// and missing in the other would drop a value from the message without a compile error.
TCatalogue EnglishCatalogue()
{
    TCatalogue c;
    c.sEnterTitle = QStringLiteral("Enter title  ");
    c.sChangeTitle = QStringLiteral("Change title  ");
    c.sAddTask = QStringLiteral("Add task  ");
    c.sAddTaskFromWizard = QStringLiteral("Add task from wizard  ");
    c.sErrorNetLoad = QStringLiteral("Error loading data from net  ");
    c.sErrorNetSave = QStringLiteral("Error saving data to net  ");
    c.sPostpone = QStringLiteral("Postpone ");
    c.sPostponeAmount = QStringLiteral("A number (negative to anticipate)");
    // Both languages list the same letters: d, w, m and y come from the English unit names, g, s
    // and a from the Italian ones, with m serving both. The prompt thus offers either set,
    // whatever the language on screen.
    c.sPostponeUnit = QStringLiteral("Type (d/g: days; w/s: weeks; m: months; y/a: years)");
    c.sRecurringTask = QStringLiteral("Recurring task ");
    c.sRecurrenceAmount = QStringLiteral("A positive number (0 removes the recurrence)");
    c.sRecurrenceUnit = c.sPostponeUnit;
    c.sAskDownloadNewVersion = QStringLiteral("Do you want to download new version on site");
    c.sUnableToOpenFile = QStringLiteral("Unable to open file ");
    c.sNoPdfViewer = QStringLiteral(
        "No PDF viewer was found.\n"
        "The manual is at:\n%1\n"
        "Install a PDF viewer or open the file with a program of your choice.");
    c.sErrorSavingFile = QStringLiteral("Error saving file ");
    c.sQuitSaveFailed = QStringLiteral(
        "The tasks could not be saved to %1 (%2).\n\nRetry after freeing space or fixing the "
        "folder, or quit anyway: the list will be written to an emergency copy in the temporary "
        "folder.");
    c.sQuitRetry = QStringLiteral("Retry");
    c.sCalDAVChoose = QStringLiteral(
        "%1 is not a task calendar. Which calendar of the account should the tasks be synced "
        "with?");
    c.sNoticeDueDateKept = QStringLiteral("\"%1\" is not a date: the due date stays %2.");
    c.sNoticeStartDateKept = QStringLiteral("\"%1\" is not a date: the start date stays %2.");
    c.sNoticeDuplicateToday = QStringLiteral("\"%1\" is not a date: the copy is due today, %2.");
    c.sNoticeWizardHidden = QStringLiteral(
        "%1 deadlines added; %2 are hidden by the list's filters");
    // Written out for 1 because of "is"; the number added stays in %1, so 5 added and 1 hidden
    // gives "5 deadlines added; 1 is hidden by the list's filters".
    c.sNoticeWizardHiddenOne = QStringLiteral(
        "%1 deadlines added; 1 is hidden by the list's filters");
    c.sNoticeShowForNow = QStringLiteral("Show them for now");
    c.sNoticeLinesDropped = QStringLiteral(
        "Lines of tasks.tsv that could not be read: %1 (they are in the log). The file as it was "
        "is kept in the backup %2.");
    c.sNoticeLinesDroppedNoBackup = QStringLiteral(
        "Lines of tasks.tsv that could not be read: %1 (they are in the log). No backup of the "
        "file could be made.");
    // The sentence around the example can be reworded freely, but the header itself is file syntax
    // and reads the same in both languages.
    c.sNoticeDateFormUnreadable = QStringLiteral(
        "The first line of tasks.tsv names the date form \"%1\", which Tidora cannot read: the "
        "list was not loaded and the file is kept as it is, with nothing saved to it. Correct that "
        "line (for example \"#tidora dates=dd/MM/yyyy\") and start Tidora again.");
    c.sQuitAnyway = QStringLiteral("Quit anyway");
    c.sEmergencyCopyWritten = QStringLiteral(
        "The task list was written to:\n%1\n\nCopy it over tasks.tsv before starting Tidora again "
        "to keep your latest changes.");
    c.sEmergencyCopyFailed = QStringLiteral("Even the emergency copy could not be written (%1).");
    c.sSaveFailedNotice = QStringLiteral(
        "Saving failed: the latest changes are not on disk yet. Trying again in a few seconds.");
    c.sOutsideEditMerged = QStringLiteral(
        "tasks.tsv was changed by another program; its changes are in the list");
    // Names Undo as the way back, so the message relies on the list from before the backup being
    // there to undo to.
    c.sOutsideEditRestored = QStringLiteral(
        "tasks.tsv was replaced by the backup %1: the list is now that backup's, with the changes "
        "made here since the last save (Undo brings back the list before it)");
    c.sOutsideEditNotTaskFile = QStringLiteral(
        "tasks.tsv was changed by another program but is not a task list: it is kept as %1 and "
        "the list was written again");
    c.sOutsideEditDeleteLocal = QStringLiteral(
        "tasks.tsv, changed by another program, no longer holds %1 of the %2 tasks of this list. "
        "Delete them here too? No keeps them.");
    c.sUndoSnapshotAdded = QStringLiteral("Added an undo snapshot");
    c.sNextWorkingDay = QStringLiteral(" : first next day not-holiday is ");
    c.sPreviousWorkingDay = QStringLiteral(" : first previous day not-holiday is ");
    c.sAppVersion = QStringLiteral("App version: ");
    c.sVersionOnSite = QStringLiteral("Version found on site: ");
    c.sErrorBackup = QStringLiteral("ERROR backuping file ");
    c.sErrorLoadingSettings = QStringLiteral("Error loading settings: ");
    c.sSettingsLoaded = QStringLiteral("Settings loaded from file: ");
    c.sErrorSavingSettings = QStringLiteral("Error saving settings: ");
    c.sSettingsSaved = QStringLiteral("Settings saved on file: ");
    c.sWizardRowSkipped = QStringLiteral(" not showed cause not contains >= 3 substring");
    c.sErrorMissingStream = QStringLiteral("Error missing memorystream ");
    c.sErrorMissingFTPLogin = QStringLiteral("Error missing FTP host, user or pass");
    c.sNetLoaded = QStringLiteral("Data loaded from net");
    c.sLoadingStream = QStringLiteral("Loading file stream with size = ");
    c.sNetSaved = QStringLiteral("Data net-saved");
    c.sErrorWizardLoad = QStringLiteral("Error loading from wizard: ");
    c.sStartup = QStringLiteral("Startup...");
    c.sStartupSettings = QStringLiteral("...load settings");
    c.sStartupTasks = QStringLiteral("...loading tasks");
    c.sStartupSorting = QStringLiteral("...sorting");
    c.sStartupEnd = QStringLiteral("...startup end");
    c.sErrorNotifications = QStringLiteral(
        "Error creating notifications, need to grant authorization");
    c.sSyncCalendar = QStringLiteral("Sync system calendar");
    c.sUpdates = QStringLiteral("Updates");
    c.sErrorCalendarSync = QStringLiteral("Error syncing calendar: ");
    // The literal is split in the middle of "removed by the server"; the blank before the closing
    // quote keeps the words apart.
    c.sSyncMerged = QStringLiteral(
        "Merged with the server: tasks from the server %1, removed by "
        "the server %2, local changes kept %3, tasks in two versions %4");
    c.sSyncTwoVersions = QStringLiteral(
        "Some tasks were changed differently on two devices and now appear in two versions: keep "
        "the right one and delete the other. Tasks in two versions: ");

    // Names the command "Net save", the words the English help text uses for CTRL+S.
    c.sSyncBadServerFile = QStringLiteral(
        "The file \"tasks.tsv\" on the server is not a task list of this program (%1): nothing "
        "was merged or uploaded over it and your list is unchanged. A copy of it is kept in %2. "
        "The next sync tries again; to replace it with this list, use Net save.");
    c.sSyncReplaceBadServerFile = QStringLiteral(
        "The file \"tasks.tsv\" on the server is not a task list of this program (%1). A copy "
        "of it is kept in %2. Replace it with this list?");
    c.sSyncDeleteLocal = QStringLiteral(
        "This sync would delete %1 of the %2 tasks of this list. Delete them? No keeps them and "
        "uploads them again.");
    c.sSyncRemoveFromServer = QStringLiteral(
        "This sync would remove %1 of the %2 tasks from the server. Remove them? No keeps them "
        "and uploads them again.");

    c.sCalDAVSync = QStringLiteral("Sync with the calendar server");
    c.sCalDAVCreate = QStringLiteral("The calendar does not exist on the server. Create it? ");
    c.sCalDAVFailed = QStringLiteral("Sync with the calendar server failed: ");
    c.sCalDAVLastSync = QStringLiteral("Last sync: ");
    c.sCalDAVTry = QStringLiteral("Try the connection");
    c.sCalDAVTryHint = QStringLiteral(
        "Looks for the task calendar at this address without changing anything");
    c.sCalDAVSyncNow = QStringLiteral("Sync now");
    c.sCalDAVSyncNowHint = QStringLiteral("Syncs the tasks with the server's calendar now");
    c.sCalDAVPasswordCaption = QStringLiteral("Calendar password");
    c.sCalDAVPasswordWhy = QStringLiteral(
        "The system's credential store is not available: the password of %1 for %2 cannot be "
        "saved and is kept only until Tidora closes.");
    c.sCalDAVPasswordPrompt = QStringLiteral("Password:");
    c.sCalDAVLastFailure = QStringLiteral("Last attempt (%1) failed: %2");
    c.sCalDAVAutoFailed = QStringLiteral("The automatic sync with the calendar failed: %1");
    c.sCalDAVUseAddress = QStringLiteral("Use this address");
    c.sSyncMark = QStringLiteral("not synchronised: %1");
    c.sSyncMarkUnreadable = QStringLiteral("the server's copy does not read as a task");
    c.sSyncMarkNotFetched = QStringLiteral("the server did not send its copy");
    c.sSyncMarkRefused = QStringLiteral("the server refused the change");
    c.sSyncMarkNotMerged = QStringLiteral("the change cannot be written into the server's copy");
    c.sCalDAVSomeNotSynced = QStringLiteral("Tasks not synchronised (%1): %2");
    c.sCalDAVIsTaskCalendar = QStringLiteral("The connection works: %1 is a task calendar.");
    c.sCalDAVFoundOne = QStringLiteral(
        "%1 is not a task calendar; the account has one: \"%2\" (%3). Use it?");
    // Refers to "Sync now", the text of sCalDAVSyncNow above, so renaming that label means editing
    // this sentence too.
    c.sCalDAVFoundSeveral = QStringLiteral(
        "%1 is not a task calendar. The account's task calendars (Sync now asks which one to use):\n%2");
    c.sCalDAVNotSet = QStringLiteral("Enter the calendar's address and the user name.");
    c.sCalDAVNoScheme = QStringLiteral("\"%1\" is not a web address: it must begin with https://");
    c.sCalDAVNotHttps = QStringLiteral(
        "%1 must begin with https://: otherwise the password would travel in clear.");
    c.sCalDAVNotFound = QStringLiteral("Address not found: the server has nothing at %1.");
    // The phrase for %2 follows "it is" directly: "an address book" makes "it is an address
    // book.", with the full stop coming from this text.
    c.sCalDAVNotTasks = QStringLiteral("%1 is not a task calendar: it is %2.");
    c.sCalDAVWhatAccount = QStringLiteral("an account's address");
    c.sCalDAVWhatAddressBook = QStringLiteral("an address book");
    c.sCalDAVWhatEvents = QStringLiteral("a calendar of events only");
    c.sCalDAVWhatFolder = QStringLiteral("a folder that is not a calendar");
    c.sCalDAVWhatWebPage = QStringLiteral("a web page");
    c.sCalDAVBadLogin = QStringLiteral("Wrong user name or password: the server refused them.");
    c.sCalDAVNoRight = QStringLiteral(
        "The server gives this user no right to %1: is this the calendar's address?");
    c.sCalDAVRefused = QStringLiteral("The server %1 is not answering: it refused the connection.");
    c.sCalDAVNoSuchHost = QStringLiteral(
        "The server %1 is not answering: no server has this name.");
    c.sCalDAVTimedOut = QStringLiteral("The server %1 is not answering: no answer in time.");
    c.sCalDAVUntrusted = QStringLiteral(
        "The certificate of %1 is not trusted: no connection was made.");
    c.sCalDAVMoved = QStringLiteral("The calendar has moved to %1. Use this address?");
    c.sExplainBase = QStringLiteral("Base date: ");
    c.sExplainOffset = QStringLiteral("Offset: ");
    // The leading blank separates number and word, so the number is joined on without one: "30"
    // gives "30 days". The piece below is for a count of 1.
    c.sExplainDays = QStringLiteral(" days");
    c.sExplainOneDay = QStringLiteral(" day");
    c.sExplainAugustSkipped = QStringLiteral("August days not counted (summer suspension): ");
    c.sExplainAugustCounted = QStringLiteral("August summer suspension not applied");
    c.sExplainZeroOffset = QStringLiteral(
        "Offset zero: the date stays the base date, even on a holiday");
    c.sExplainReached = QStringLiteral("Date reached: ");
    c.sExplainMovedForward = QStringLiteral(": not a working day, moved forward to ");
    c.sExplainMovedBack = QStringLiteral(": not a working day, moved back to ");
    c.sExplainResult = QStringLiteral("Result: ");
    c.sExplainLocalHoliday = QStringLiteral(" (local holiday)");

    c.sPlanDueDate = QStringLiteral("Due date: ");
    c.sPlanStartDate = QStringLiteral("Start date: ");
    c.sPlanNoStartDate = QStringLiteral("none");
    c.sPlanNoTitle = QStringLiteral("Enter a title: without one no task is added.");
    c.sPlanFewFields = QStringLiteral("The line has fewer than three fields: no task to add.");
    c.sPlanEmptyLabel = QStringLiteral("Empty label: the line stops here.");
    c.sPlanBadOffset = QStringLiteral("The offset is not a whole number, the line stops here: ");
    c.sPlanTrailingLabel = QStringLiteral("Label without an offset, ignored: ");
    c.sPlanStep = QStringLiteral("Step ");

    c.sCalculator = QStringLiteral("Deadline calculator");
    c.sCalcBase = QStringLiteral("Base date");
    c.sCalcDays = QStringLiteral("Days (negative to count back)");
    c.sCalcAugust = QStringLiteral("August suspended");
    c.sCalcTitle = QStringLiteral("Title");
    c.sCalcCopy = QStringLiteral("Copy explanation");
    c.sCalcAdd = QStringLiteral("Add as task");
    c.sCalcClose = QStringLiteral("Close");

    // The day comes before the month in English too, so "04/07 Name" means 4 July;
    // sLocalHolidaysHint shows the same order.
    c.sLocalHolidayRejected = QStringLiteral("Local holiday not understood (use dd/mm Name): ");

    // Seven entries from Monday on, as in the Italian list, so that an index picks the same day in
    // either language.
    c.WeekdayNames = {QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                      QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                      QStringLiteral("Sunday")};
    c.LanguageCode = QStringLiteral("en");

    c.RecurrenceUnitNames = {QStringLiteral("days"), QStringLiteral("weeks"),
                             QStringLiteral("months"), QStringLiteral("years")};

    c.sCredits = QStringLiteral("by the Tidora team");
    c.sLocalHolidaysHint = QStringLiteral("dd/mm Name; dd/mm Name");
    c.sCalDAVUserPrompt = QStringLiteral("CalDAV user name");
    c.sCalDAVPassPrompt = QStringLiteral("CalDAV password");
    c.sHeldFileReason = QStringLiteral(
        "its header names a date form this program cannot read; it is kept as it is");
    c.sSearchPrompt = QStringLiteral("search");
    return c;
}

} // namespace

// Reads the pointer afresh on each call, so texts follow a change of language at the next call,
// while a reference taken earlier goes on showing the former one. Code that builds one message
// from several fields gets them all in one language by taking a single reference.
const TCatalogue &Cat()
{
    // Acquire pairs with the release in the Load functions: a thread that sees the address also
    // sees the texts written before it was stored.
    if (const TCatalogue *current = g_current.load(std::memory_order_acquire))
        return *current;
    // Reached until the first Load call. It is returned by reference, so it has to outlive the
    // call, which is why it is static; callers need no check for a missing catalogue.
    static const TCatalogue empty;
    return empty;
}

// Can be called again to switch back to Italian: the catalogue is built on the first call, and
// later ones just store its address.
void LoadItalianMessages()
{
    // C++ runs the initialiser of a local static once, even if two threads arrive together; the
    // second waits until the texts are complete.
    static const TCatalogue italian = ItalianCatalogue();
    // The address is stored after the catalogue is complete, and release keeps that order visible
    // to other threads. With a relaxed store another thread could follow the pointer to texts it
    // does not yet see whole.
    g_current.store(&italian, std::memory_order_release);
}

// Has a static of its own, so both catalogues can exist at once and earlier references to the
// Italian one keep working.
void LoadEnglishMessages()
{
    static const TCatalogue english = EnglishCatalogue();
    g_current.store(&english, std::memory_order_release);
}

// Does not look at the current catalogue, so the caller chooses the language by the function it
// calls. The keys and gestures named here are plain text: a changed shortcut has to be changed in
// this list and in the English one as well.
QString HelpTextItalian()
{
    // One entry is one line of the help, and QString() gives the blank line between two sections.
    // The web address is joined on from SiteAddress, so a change of host needs no edit here.
    return JoinLines({
        QStringLiteral("## HELP"),
        QStringLiteral("* Net load/save:"),
        QStringLiteral("Carica/Salva i dati da/su un server FTP in modo da "),
        QStringLiteral("sincronizzare sul cloud o usare l'app su più dispositivi"),
        QString(),
        QStringLiteral("##  Per Desktop:"),
        QStringLiteral(" - CTRL+S net save; CTRL+L net load"),
        QStringLiteral(" - CTRL+Z o il bottone a freccia sulla 1° tab: annulla"),
        QStringLiteral(" - CTRL+1/2/3: cambia la TAB corrente;"),
        QStringLiteral(" - ENTER cambia il colore/stato"),
        QStringLiteral(" - Click su titolo, su ... o F2 modifica l'evento"),
        QStringLiteral(" - F3 o CTRL&+ aggiungi una scadenza"),
        QStringLiteral(" - Click su data o F9 cambia la scadenza"),
        QStringLiteral(" - Click su data o F10  cambia la data di inizio"),
        QStringLiteral(" - CANC o CTRL&- cancella una riga"),
        QStringLiteral(" - F5 refresh della lista"),
        QStringLiteral(" - F6 mostra/nascondi eventi non iniziati"),
        QStringLiteral(" - F7 mostra/nascondi eventi completati"),
        QStringLiteral(" - F8 posponi la riga selezionata"),
        QStringLiteral(" - F4 imposta/modifica evento ricorrente"),
        QStringLiteral(" - CTRL+Q chiude l'app"),
        QStringLiteral(" - ESC indietro"),
        QString(),
        QStringLiteral("## Per Android Mobile:"),
        QStringLiteral(" - Tocca il quadrato colorato per cambiarlo"),
        QStringLiteral(" - Tocca il titolo o ... per modificare l'evento"),
        QStringLiteral(" - Tocca per cambiare le date usando il date picker"),
        QStringLiteral(" - Swide da destra per cancellare una riga"),
        QString(),
        QStringLiteral("## Licenza e riconoscimenti"),
        QStringLiteral(
            "F12 o \"calcolo scadenze\" nel menu: verifica una scadenza con la spiegazione di ogni passo."),
        QStringLiteral("Tidora è gratuito e viene fornito così com'è, senza alcuna garanzia."),
        QStringLiteral(
            "Controlla sempre le scadenze importanti: l'autore non risponde di termini persi."),
        QStringLiteral("Questa è una versione beta: segnalaci ogni problema che incontri."),
        QStringLiteral("Sito: ") + SiteAddress(),
        QStringLiteral("Icone disegnate dal team di Tidora."),
    });
}

// Does not match the Italian list line for line: the notes on warranty and on checking deadlines
// are two entries there and one here. An edit has to look for the matching text, not for the same
// position.
QString HelpTextEnglish()
{
    return JoinLines({
        QStringLiteral("## HELP"),
        QStringLiteral("## Net load/save:"),
        QStringLiteral("Load/Save data from/to an FTP server so that the app"),
        QStringLiteral("can be on sync on cloud or used on multiple devices."),
        QString(),
        QStringLiteral("## For Desktop:"),
        QStringLiteral(" - CTRL+S net save; CTRL+L net load."),
        QStringLiteral(" - CTRL+Z or the arrow on first tab: undo"),
        QStringLiteral(" - CTRL+1/2/3: cambia la TAB corrente"),
        QStringLiteral(" - RETURN change the color/status"),
        QStringLiteral(" - Click on title, on ... or F2 edit task"),
        QStringLiteral(" - F3 or CTRL&+ add a task"),
        QStringLiteral(" - Click on date or F9 edit the task"),
        QStringLiteral(" - Click on date or F10 edit start date"),
        QStringLiteral(" - CANC or CTRL&- delete a line"),
        QStringLiteral(" - F5 refresh list"),
        QStringLiteral(" - F6 show/hide not started events"),
        QStringLiteral(" - F7 show/hide completed events"),
        QStringLiteral(" - F8 postpone selected row"),
        QStringLiteral(" - F4 set/edit recurring event"),
        QStringLiteral(" - CTRL+Q to close"),
        QStringLiteral(" - ESC go back"),
        QString(),
        QStringLiteral("## For Android Mobile:"),
        QStringLiteral(" - Tap the colored square to change it"),
        QStringLiteral(" - Tap the title or ... to change the event"),
        QStringLiteral(" - Tap to change dates using the date picker"),
        QStringLiteral(" - Swide from the right to delete a row."),
        QString(),
        QStringLiteral(" ## License and credits"),
        QStringLiteral(
            "F12 or \"deadline calculator\" in the menu: check a deadline with every step explained."),
        QStringLiteral(
            "Tidora is free to use and comes as is, without any warranty; always double-check important deadlines."),
        QStringLiteral("This is a beta version: please tell us about any problem you meet."),
        QStringLiteral("Web site: ") + SiteAddress(),
        QStringLiteral("Icons drawn by the Tidora team."),
    });
}

// Gives the system's locale name, or an empty string when there is no language to go by, so
// callers need a choice of their own for that case.
QString GetSystemLanguage()
{
    // The C and POSIX locales name no language.
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return {};
    // The name joins language and territory, as in "it_IT"; a caller that wants the language alone
    // has to take the part before the underscore.
    return system.name();
}
