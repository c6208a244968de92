#pragma once

#include <QString>

#include <functional>
#include <optional>

// The options kept in the settings file "tidora.ini", read and written whole.
struct TSettings {
    bool ShowNotStarted = false;
    bool ShowNotCompleted = false;
    QString FTPServer;
    QString FTPDir;
    QString FTPUser;
    QString FTPPassword; // lives in the credential store, not in the file
    bool FTPAutoLoad = false;
    int Timeout = 0;
    bool CalendarSync = false;
    bool DontShowTutorial = false;
    QString LocalHolidays;       // "dd/mm Name" entries separated by ";"
    bool CalendarUpload = false; // a net save also uploads the calendar feed
    QString CalDAVUrl;           // a calendar collection for the CalDAV sync
    QString CalDAVUser;
    QString CalDAVPassword;      // in the credential store like FTPPassword
    bool CalDAVAutoSync = false; // sync at the end of start-up and at quit
    bool IsValid = false;        // the values came from an existing, readable file; never written

    // The password as LoadSettings handed it out (empty also when the store could not be read).
    // SaveSettings changes the credential store only when FTPPassword differs from it, or when
    // it is unset (a record made from scratch): saving back what was read never removes or
    // replaces the stored password. Not a setting: equality ignores it.
    std::optional<QString> FTPPasswordAsLoaded;
    std::optional<QString> CalDAVPasswordAsLoaded; // the same for CalDAVPassword

    // LoadSettings left the password in the credential store: ReadStoredPasswords asks for it.
    // Not a setting: equality ignores it.
    bool FTPPasswordInStore = false;
    bool CalDAVPasswordInStore = false;
};

bool operator==(const TSettings &a, const TSettings &b);
bool operator!=(const TSettings &a, const TSettings &b);

// Reads the settings file; a missing or unreadable file gives the all-zero record with IsValid
// False. The credential store is not asked: a password the file holds in clear (an earlier
// version's file) or that this run holds back from the store is filled in; one in the store is
// left empty, as loaded (saving the record back leaves the store as it is), and marked
// ...PasswordInStore for ReadStoredPasswords. Never throws.
TSettings LoadSettings();

// Asks the credential store for the passwords `settings` left in it and calls `done` once, from
// the event loop, with the record completed (each password and its ...AsLoaded). One the store
// cannot give stays empty, with a warning in the log. A password the file holds in clear is handed
// to the store at the same time, and its key is emptied once the store has taken it. Never
// throws.
void ReadStoredPasswords(TSettings settings, std::function<void(const TSettings &)> done);

// LoadSettings, then ReadStoredPasswords.
void LoadSettingsWithPasswords(std::function<void(const TSettings &)> done);

// Writes the sixteen fields into the settings file, keeping every other line of it, before it
// returns. A changed password goes to the credential store (an empty one is removed from it) and
// the file's key is emptied (also of a clear password an earlier version left there); an unchanged
// one leaves the store alone, except that a clear password still in the file moves into it (its
// key is emptied once the store has taken it). A user name and password in CalDAVUrl are moved
// first (MoveCalDavUrlCredentials). The store's
// answers come later: true when the save asked the store, and then `done` is called once from the
// event loop after all of its answers (within about the store's timeout); false when it did not,
// and then `done` is never called. Until the store has taken a change, and for the rest of the
// run when it cannot, LoadSettings gives the new password; it is never written in clear. Never
// throws.
bool SaveSettings(TSettings settings, std::function<void()> done = {});

// The credential-store name of the password: the settings file's section and key.
QString SettingsPasswordSecretName();
QString CalDavPasswordSecretName(); // the same for the CalDAV password

// A user name and password written into the CalDAV address (https://user:pass@host/...) become the
// CalDAV user (when none is set) and password (a change for the credential store), and leave the
// address; false when it holds none. LoadSettings and SaveSettings do this themselves.
bool MoveCalDavUrlCredentials(TSettings &settings);

// The credential store's last answer was that it cannot be reached (absent, refused, no answer in
// time): a password it should hold is known only when this run was given it.
bool CredentialStoreUnreachable();

// Forgets the password this run is holding back from an unreachable store, and the store's last
// answer.
void ResetSettingsSessionForTesting();
