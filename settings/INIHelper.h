#pragma once

#include <QString>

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
};

bool operator==(const TSettings &a, const TSettings &b);
bool operator!=(const TSettings &a, const TSettings &b);

// Reads the settings file; a missing or unreadable file gives the all-zero record with IsValid
// False. The password comes from the credential store unless the file still holds it in clear.
// Never throws.
TSettings LoadSettings();

// Writes the sixteen fields into the settings file, keeping every other line of it. A changed password
// goes to the credential store (an empty one is removed from it) and the file's key is emptied;
// an unchanged one leaves the store alone, except that a clear password still in the file moves
// into it. When the store cannot take a change, the password is kept for this run only and never
// written in clear. Never throws.
void SaveSettings(TSettings settings);

// The credential-store name of the password: the settings file's section and key.
QString SettingsPasswordSecretName();
QString CalDavPasswordSecretName(); // the same for the CalDAV password

// Forgets the password this run is holding back from an unreachable store.
void ResetSettingsSessionForTesting();
