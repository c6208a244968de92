#pragma once

#include <QString>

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
    bool CalendarUpload = false; // a net save also uploads the calendar feed
    bool IsValid = false; // the values came from an existing, readable file; never written
};

bool operator==(const TSettings &a, const TSettings &b);
bool operator!=(const TSettings &a, const TSettings &b);

// Reads the settings file; a missing or unreadable file gives the all-zero record with IsValid
// False. The password comes from the credential store unless the file still holds it in clear.
// Never throws.
TSettings LoadSettings();

// Writes the fields into the settings file, keeping every other line of it. The password goes
// to the credential store and the file's key is emptied; when the store cannot take it, the
// password is kept for this run only and never written in clear. Never throws.
void SaveSettings(TSettings settings);

// The credential-store name of the password: the settings file's section and key.
QString SettingsPasswordSecretName();

// Forgets the password this run is holding back from an unreachable store.
void ResetSettingsSessionForTesting();
