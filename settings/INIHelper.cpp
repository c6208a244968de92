#include "settings/INIHelper.h"

#include "model/FileHelper.h"
#include "settings/IniFile.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"
#include "system/LogHelper.h"

#include <QFileInfo>
#include <QHash>

#include <memory>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kShowNotStarted = QStringLiteral("ShowNotStarted");
const QString kShowNotCompleted = QStringLiteral("ShowNotCompleted");
const QString kFTPServer = QStringLiteral("FTPServer");
const QString kFTPDir = QStringLiteral("FTPDir");
const QString kFTPUser = QStringLiteral("FTPUser");
const QString kFTPPassword = QStringLiteral("FTPPassword");
const QString kTimeout = QStringLiteral("Timeout");
const QString kFTPAutoLoad = QStringLiteral("FTPAutoLoad");
const QString kCalendarSync = QStringLiteral("CalendarSync");
const QString kDontShowTutorial = QStringLiteral("DontShowTutorial");
const QString kLocalHolidays = QStringLiteral("LocalHolidays");
const QString kCalendarUpload = QStringLiteral("CalendarUpload");
const QString kCalDAVUrl = QStringLiteral("CalDAVUrl");
const QString kCalDAVUser = QStringLiteral("CalDAVUser");
const QString kCalDAVPassword = QStringLiteral("CalDAVPassword");
const QString kCalDAVAutoSync = QStringLiteral("CalDAVAutoSync");
constexpr int kDefaultTimeout = 1500;

// A password change the store could not take yet: it wins over the file and the store until the
// run ends or the store takes it. UI thread only.
struct TPasswordSession {
    bool hasPending = false;
    QString pending; // empty: a removal
};

TPasswordSession &Session(const QString &key)
{
    static QHash<QString, TPasswordSession> sessions;
    return sessions[key];
}

// One password of the file: its key (also its name in the credential store) and what the log
// calls it.
struct TPasswordKey {
    QString Key;
    QString Label;
};

const TPasswordKey kFtpPasswordKey{kFTPPassword, QStringLiteral("FTP password")};
const TPasswordKey kCalDavPasswordKey{kCalDAVPassword, QStringLiteral("CalDAV password")};

// The all-zero record of a missing or unreadable file. Its empty password was read from nowhere:
// saving it back leaves the store as it is.
TSettings NothingLoaded()
{
    TSettings s;
    s.FTPPasswordAsLoaded = QString();
    s.CalDAVPasswordAsLoaded = QString();
    return s;
}

QString SettingsPath()
{
    // With no data folder the file counts as missing and writes fail.
    if (GetDataFolder().isEmpty())
        return {};
    return GetSettingsFilePath();
}

template <typename Call>
TSecretResult CallStore(Call call)
{
    try {
        return call(*GetSecretStore());
    } catch (const std::exception &e) {
        return {TSecretStatus::Unavailable, {}, QString::fromUtf8(e.what())};
    } catch (...) {
        return {TSecretStatus::Unavailable, {}, QStringLiteral("unknown error")};
    }
}

QString LoadPassword(const TIniFile &ini, const TPasswordKey &k)
{
    const TPasswordSession &session = Session(k.Key);
    if (session.hasPending)
        return session.pending;
    // A file of an earlier version holds the password in clear: use it; the next save moves it.
    const QString clear = ini.ReadString(kSection, k.Key, QString());
    if (!clear.isEmpty())
        return clear;
    const QString name = kSection + u'/' + k.Key;
    const TSecretResult r = CallStore([&name](ISecretStore &store) {
        return store.ReadSecret(name, SecretStoreTimeout);
    });
    if (r.status == TSecretStatus::Unavailable)
        WriteLog(QStringLiteral("INIHelper: cannot read the ") + k.Label
                     + QStringLiteral(" from the credential store: ") + r.error,
                 etWarning);
    // Not known reads as empty; it stays in the store, since saving it back changes nothing there.
    return r.status == TSecretStatus::Ok ? r.value : QString();
}

void SavePassword(TIniFile &ini, const TPasswordKey &k, const QString &value,
                  const std::optional<QString> &asLoaded)
{
    TPasswordSession &session = Session(k.Key);
    const QString name = kSection + u'/' + k.Key;
    const QString clear = ini.ReadString(kSection, k.Key, QString());
    QString password;
    if (!asLoaded || *asLoaded != value) {
        password = value; // changed: this is what the store must hold
    } else if (session.hasPending) {
        password = session.pending; // an earlier change still on its way to the store
    } else if (!clear.isEmpty()) {
        password = clear; // a file of an earlier version: move the password into the store
    } else {
        // Written back as read: whatever the store holds stays, also when this run could not
        // read it. The key is still written, empty, so that a new file has it in its place.
        ini.WriteString(kSection, k.Key, QString());
        return;
    }

    if (password.isEmpty()) {
        ini.WriteString(kSection, k.Key, QString());
        const TSecretResult r = CallStore([&name](ISecretStore &store) {
            return store.DeleteSecret(name, SecretStoreTimeout);
        });
        if (r.status != TSecretStatus::Unavailable) {
            session = TPasswordSession();
            return;
        }
        session.hasPending = true;
        session.pending.clear();
        WriteLog(QStringLiteral("INIHelper: cannot remove the ") + k.Label
                     + QStringLiteral(" from the credential store: ") + r.error,
                 etWarning);
        return;
    }

    const TSecretResult r = CallStore([&password, &name](ISecretStore &store) {
        return store.WriteSecret(name, password, SecretStoreTimeout);
    });
    if (r.status == TSecretStatus::Ok) {
        ini.WriteString(kSection, k.Key, QString());
        session = TPasswordSession();
        return;
    }
    // Never in clear: a clear value already in the file stays until the store can take it.
    session.hasPending = true;
    session.pending = password;
    if (!ini.ValueExists(kSection, k.Key))
        ini.WriteString(kSection, k.Key, QString());
    WriteLog(QStringLiteral("INIHelper: the credential store cannot take the ") + k.Label
                 + QStringLiteral(", it is kept for this session only: ") + r.error,
             etWarning);
}

} // namespace

bool operator==(const TSettings &a, const TSettings &b)
{
    return a.ShowNotStarted == b.ShowNotStarted && a.ShowNotCompleted == b.ShowNotCompleted
        && a.FTPServer == b.FTPServer && a.FTPDir == b.FTPDir && a.FTPUser == b.FTPUser
        && a.FTPPassword == b.FTPPassword && a.FTPAutoLoad == b.FTPAutoLoad
        && a.Timeout == b.Timeout && a.CalendarSync == b.CalendarSync
        && a.DontShowTutorial == b.DontShowTutorial && a.LocalHolidays == b.LocalHolidays
        && a.CalendarUpload == b.CalendarUpload && a.CalDAVUrl == b.CalDAVUrl
        && a.CalDAVUser == b.CalDAVUser && a.CalDAVPassword == b.CalDAVPassword
        && a.CalDAVAutoSync == b.CalDAVAutoSync && a.IsValid == b.IsValid;
}

bool operator!=(const TSettings &a, const TSettings &b)
{
    return !(a == b);
}

QString SettingsPasswordSecretName()
{
    return kSection + u'/' + kFTPPassword;
}

QString CalDavPasswordSecretName()
{
    return kSection + u'/' + kCalDAVPassword;
}

void ResetSettingsSessionForTesting()
{
    Session(kFTPPassword) = TPasswordSession();
    Session(kCalDAVPassword) = TPasswordSession();
}

TSettings LoadSettings()
{
    const QString path = SettingsPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        WriteLog(Cat().sErrorLoadingSettings + path, etError);
        return NothingLoaded();
    }
    try {
        const TIniFile ini(path);
        TSettings s;
        s.ShowNotStarted = ini.ReadBool(kSection, kShowNotStarted, false);
        s.ShowNotCompleted = ini.ReadBool(kSection, kShowNotCompleted, false);
        s.FTPAutoLoad = ini.ReadBool(kSection, kFTPAutoLoad, false);
        s.FTPServer = ini.ReadString(kSection, kFTPServer, QString());
        s.FTPDir = ini.ReadString(kSection, kFTPDir, QString());
        s.FTPUser = ini.ReadString(kSection, kFTPUser, QString());
        s.FTPPassword = LoadPassword(ini, kFtpPasswordKey);
        s.FTPPasswordAsLoaded = s.FTPPassword;
        s.Timeout = ini.ReadInteger(kSection, kTimeout, kDefaultTimeout);
        s.CalendarSync = ini.ReadBool(kSection, kCalendarSync, false);
        s.DontShowTutorial = ini.ReadBool(kSection, kDontShowTutorial, false);
        s.LocalHolidays = ini.ReadString(kSection, kLocalHolidays, QString());
        s.CalendarUpload = ini.ReadBool(kSection, kCalendarUpload, false);
        s.CalDAVUrl = ini.ReadString(kSection, kCalDAVUrl, QString());
        s.CalDAVUser = ini.ReadString(kSection, kCalDAVUser, QString());
        // Without a calendar address there is nothing to ask the credential store for.
        s.CalDAVPassword = s.CalDAVUrl.isEmpty()
                               ? ini.ReadString(kSection, kCalDAVPassword, QString())
                               : LoadPassword(ini, kCalDavPasswordKey);
        s.CalDAVPasswordAsLoaded = s.CalDAVPassword;
        s.CalDAVAutoSync = ini.ReadBool(kSection, kCalDAVAutoSync, false);
        s.IsValid = true;
        WriteLog(Cat().sSettingsLoaded + path, etInfo);
        return s;
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorLoadingSettings + QString::fromUtf8(e.what()), etError);
    } catch (...) {
        WriteLog(Cat().sErrorLoadingSettings + QStringLiteral("unknown error"), etError);
    }
    return NothingLoaded();
}

void SaveSettings(TSettings settings)
{
    const QString path = SettingsPath();
    std::unique_ptr<TIniFile> ini;
    try {
        if (path.isEmpty())
            throw EIniFileError(QStringLiteral("the data folder cannot be resolved"));
        ini = std::make_unique<TIniFile>(path);
        ini->WriteBool(kSection, kShowNotStarted, settings.ShowNotStarted);
        ini->WriteBool(kSection, kShowNotCompleted, settings.ShowNotCompleted);
        ini->WriteString(kSection, kFTPServer, settings.FTPServer);
        ini->WriteString(kSection, kFTPDir, settings.FTPDir);
        ini->WriteString(kSection, kFTPUser, settings.FTPUser);
        SavePassword(*ini, kFtpPasswordKey, settings.FTPPassword, settings.FTPPasswordAsLoaded);
        ini->WriteInteger(kSection, kTimeout, settings.Timeout);
        ini->WriteBool(kSection, kFTPAutoLoad, settings.FTPAutoLoad);
        ini->WriteBool(kSection, kCalendarSync, settings.CalendarSync);
        ini->WriteBool(kSection, kDontShowTutorial, settings.DontShowTutorial);
        ini->WriteString(kSection, kLocalHolidays, settings.LocalHolidays);
        ini->WriteBool(kSection, kCalendarUpload, settings.CalendarUpload);
        // The CalDAV keys come once a calendar is set: the file of a user who never set one
        // stays as it was.
        if (!settings.CalDAVUrl.isEmpty() || ini->ValueExists(kSection, kCalDAVUrl)) {
            ini->WriteString(kSection, kCalDAVUrl, settings.CalDAVUrl);
            ini->WriteString(kSection, kCalDAVUser, settings.CalDAVUser);
            SavePassword(*ini, kCalDavPasswordKey, settings.CalDAVPassword,
                         settings.CalDAVPasswordAsLoaded);
            ini->WriteBool(kSection, kCalDAVAutoSync, settings.CalDAVAutoSync);
        }
        WriteLog(Cat().sSettingsSaved + path, etInfo);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorSavingSettings + QString::fromUtf8(e.what()), etError);
    } catch (...) {
        WriteLog(Cat().sErrorSavingSettings + QStringLiteral("unknown error"), etError);
    }
    if (!ini)
        return;
    // The writes above only changed the copy in memory: the file is written here, in one piece.
    try {
        ini->UpdateFile();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("INIHelper: error freeing IniFile: ") + QString::fromUtf8(e.what()),
                 etError);
    } catch (...) {
        WriteLog(QStringLiteral("INIHelper: error freeing IniFile: unknown error"), etError);
    }
}
