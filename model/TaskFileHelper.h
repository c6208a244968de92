#pragma once

#include "model/Tombstones.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TTaskList;

// The task file "tasks.tsv": a header line naming the form its dates are written in
// ("#tidora dates=dd/MM/yyyy"), then one task per line, five tab-separated fields (and the task's
// StableID as an optional sixth), UTF-8 without a byte-order mark, a line feed after every line.
// The header has a single field, so a reader that drops lines of fewer than three fields reads
// the tasks alone. A file without the header has its dates in the running form.
//
// The header's items, separated by blanks: "dates=<form>" first, then "gen=<token>" and
// "parent=<token>" when the copy has them (the server's copy names its generation and the one it
// was made from), then one "deleted=<StableID>:<yyyy-mm-dd>" per recorded deletion. A reader
// skips the items it does not know.

// The header line the program writes, without its line feed: "#tidora dates=" + ShortDateFormat().
QString TaskFileHeader();

// The first line of a file is a header when it begins "#tidora ". Its items are separated by
// blanks; the date form is the value of its "dates=" item (empty when it has none).
bool IsTaskFileHeader(const QString &line);
QString TaskFileHeaderDateForm(const QString &header);

// File contents split into lines (as DecodeTaskLines) with the header, when the first line is
// one ("#tidora ..."), taken off and its date form applied.
struct TTaskFileText {
    // The lines after the header, each date (due and start) in the running form: when the header
    // names another form, a date that reads in it is rewritten (a time after it kept as it is).
    QStringList Lines;
    bool HasHeader = false;
    QString DateForm; // the form the header names ("dd/MM/yyyy"); empty without one
    // The deletions the header records (a malformed item is skipped), not pruned.
    TTombstones Tombstones;
    QString Gen;    // the header's "gen=" token; empty without one
    QString Parent; // the header's "parent=" token; empty without one
    // The header names a date form this program cannot read: the dates are left as they are, so
    // they read in the running form. A file from a server with such a header is not one this
    // program wrote.
    bool UnknownDateForm = false;
    // The date texts (each once, in file order) that read neither in the file's form nor, once
    // converted, in the running one: left as they are.
    QStringList UnreadDates;
    // A file without a header where some of those read with day and month swapped holds dates of
    // both forms (an older version shared the list across locales). The texts that read in both
    // as different days (each once, in file order) cannot be placed: they are read in the running
    // form like the rest, and named in the log. OtherDateForm is the swapped form.
    QStringList AmbiguousDates;
    QString OtherDateForm;
};
TTaskFileText ReadTaskFileText(const QByteArray &bytes);

// Logs what reading the file of `name` found wrong: an unusable header, each date that does not
// read and each date that may be another day (once each).
void LogTaskFileText(const TTaskFileText &text, const QString &name);

// The task lines of the file (ReadTaskFileText, logged), or nothing (after logging
// "Error loading " + the path's last 30 characters) when it cannot be read.
std::optional<QStringList> ReadTaskLines(const QString &path);

// Splits file contents into lines: a UTF-8 byte-order mark is skipped; a line ends at LF, CR or
// CR LF; a final line break adds no empty line. A line that is not valid UTF-8 (a file edited in
// an older 8-bit encoding) is read as Latin-1 rather than losing its letters. The header is left
// out and the dates are in the running form (ReadTaskFileText; what it found wrong is logged).
QStringList DecodeTaskLines(const QByteArray &bytes);

// A token the header can carry as "gen=" or "parent=": 1 to 128 ASCII letters, digits, '-' and
// '_'.
bool IsHeaderToken(QStringView text);

// The file contents of a list: the header line (with the list's tombstones, and `gen` and
// `parent` when they are tokens), then every task's line, each followed by a line feed, in UTF-8.
QByteArray EncodeTaskLines(const TTaskList &list, const QString &gen = QString(),
                           const QString &parent = QString());

// What a load found that the user is told of (not by a message box).
struct TTaskFileLoad {
    // Lines that are no task (blank lines and the header do not count): each is logged with its
    // number and text, and the file as it was found is kept in a backup, Backup (its path; empty
    // when the backup failed).
    int DroppedLines = 0;
    QString Backup;
    // The header names a date form this program cannot read (DateForm): nothing is loaded, and
    // the file is held (IsTaskFileHeld).
    bool UnreadableDateForm = false;
    QString DateForm;
};

// Replaces the list by the valid tasks of the file, each with a StableID (AssignMissingStableIDs;
// the task document takes the undo step), and its tombstones by the header's, less those older
// than kTombstoneKeepDays; true on success. Dates in another form than the running one (the
// header names it) are rewritten in the running form. On failure logs the error, shows it
// when `showFailure`, and leaves the list as it was; a header whose date form cannot be read is
// such a failure, not shown but reported in `report`.
bool LoadTasksFromFile(const QString &path, TTaskList &list, bool showFailure = true,
                       TTaskFileLoad *report = nullptr);

// A file whose header named a date form this program cannot read, at its last load: the program
// never writes its own header over dates it could not convert, so every write to that path is
// refused (logged once, the reason given) until a load of it succeeds, for instance at the next
// start once the header has been corrected. A write of a list that holds nothing (no task, no
// deletion) leaves the file alone and counts as done.
bool IsTaskFileHeld(const QString &path);

// Backs up the default task file when the backup rule asks for it (BackupBeforeWrite on
// GetTasksFilePath, whatever `path` is), then writes the list to `path` through a temporary file
// that replaces it only when complete: on failure the previous file stays as it was, and the
// error is shown and logged. An error of the backup step (before anything is written) is thrown.
void SaveTasksToFile(const QString &path, const TTaskList &list);

// The same for "tasks.tsv" in `folder`, for any thread: nothing is shown. An empty folder (a
// failed lookup) writes nothing. True when the file was written; otherwise the reason is logged
// as SaveTasks logs it and given in `error`.
bool WriteTasksInFolder(const QString &folder, const TTaskList &list, QString *error = nullptr);

// The very first start: neither the task file nor the settings file exists yet. Nothing has
// failed then, so a missing task file is only logged, not shown.
bool IsFirstStart();

// The same with the task file of the data folder; errors are logged, and shown unless this is
// the first start (`firstStart`, from IsFirstStart before anything was written).
bool LoadTasks(TTaskList &list, bool firstStart = false, TTaskFileLoad *report = nullptr);
// Writes on the calling thread; the program's writes go through the task writer (TaskWriter.h).
// A data folder that cannot be found writes nothing (never "/tasks.tsv"): logged and shown.
void SaveTasks(const TTaskList &list);
