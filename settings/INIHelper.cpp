#include "settings/INIHelper.h"

#include "model/CalDavBase.h"
#include "model/FileHelper.h"
#include "settings/IniFile.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"
#include "system/LogHelper.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <memory>
#include <vector>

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

// How the credential store last answered: it could not be reached. UI thread only.
bool g_storeUnreachable = false;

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

// Calls the store with `done` answered exactly once: also when the call throws, then from the
// event loop like any answer.
template <typename Call>
void CallStore(Call call, TSecretDone done)
{
    auto pending = std::make_shared<TSecretDone>(std::move(done));
    const TSecretDone once = [pending](const TSecretResult &r) {
        TSecretDone d = std::move(*pending);
        *pending = nullptr;
        g_storeUnreachable = r.status == TSecretStatus::Unavailable;
        if (d)
            d(r);
    };
    try {
        call(*GetSecretStore(), once);
        return;
    } catch (const std::exception &e) {
        AnswerSecretCallLater(once, {TSecretStatus::Unavailable, {}, QString::fromUtf8(e.what())});
    } catch (...) {
        AnswerSecretCallLater(once,
                              {TSecretStatus::Unavailable, {}, QStringLiteral("unknown error")});
    }
}

// What the file and this run know of a password without the store; nothing when only the store
// can tell.
std::optional<QString> KnownPassword(const TIniFile &ini, const TPasswordKey &k)
{
    const TPasswordSession &session = Session(k.Key);
    if (session.hasPending)
        return session.pending;
    // A file of an earlier version holds the password in clear: use it; the next save moves it.
    const QString clear = ini.ReadString(kSection, k.Key, QString());
    if (!clear.isEmpty())
        return clear;
    return std::nullopt;
}

// A password field of the record, for the code that treats both alike.
struct TPasswordField {
    const TPasswordKey *Key;
    QString TSettings::*Value;
    std::optional<QString> TSettings::*AsLoaded;
    bool TSettings::*InStore;
};

const TPasswordField kPasswordFields[] = {
    {&kFtpPasswordKey, &TSettings::FTPPassword, &TSettings::FTPPasswordAsLoaded,
     &TSettings::FTPPasswordInStore},
    {&kCalDavPasswordKey, &TSettings::CalDAVPassword, &TSettings::CalDAVPasswordAsLoaded,
     &TSettings::CalDAVPasswordInStore},
};

// A change a save hands to the store once the file is written.
struct TStoreChange {
    TPasswordKey Key;
    QString Password;    // empty: a removal
    QString ClearInFile; // the clear value the file keeps until the store has taken the password
};

// The store calls one save started; `done` runs when the last has answered. One extra count
// holds it until the save has started them all.
struct TSaveJoin {
    int Left = 1;
    std::function<void()> Done;
};

void FinishOne(const std::shared_ptr<TSaveJoin> &join)
{
    if (--join->Left == 0 && join->Done)
        join->Done();
}

// Decides what the store must hold and writes the file's key (never a password in clear).
std::optional<TStoreChange> SavePassword(TIniFile &ini, const TPasswordKey &k, const QString &value,
                                         const std::optional<QString> &asLoaded)
{
    const TPasswordSession &session = Session(k.Key);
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
        return std::nullopt;
    }
    // A clear value already in the file stays until the store has taken it; one that is no
    // longer the password goes now.
    if (password.isEmpty() || clear != password) {
        ini.WriteString(kSection, k.Key, QString());
        return TStoreChange{k, password, QString()};
    }
    return TStoreChange{k, password, clear};
}

// The store has taken the password: the file's clear copy goes, unless it changed meanwhile.
void EmptyClearPassword(const QString &path, const TPasswordKey &k, const QString &clear)
{
    try {
        TIniFile ini(path);
        if (ini.ReadString(kSection, k.Key, QString()) != clear)
            return;
        ini.WriteString(kSection, k.Key, QString());
        ini.UpdateFile();
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorSavingSettings + QString::fromUtf8(e.what()), etError);
    } catch (...) {
        WriteLog(Cat().sErrorSavingSettings + QStringLiteral("unknown error"), etError);
    }
}

// Hands one change to the store. Until the store has taken it, this run holds it back (it wins
// over the file and the store); when the store cannot, for the rest of the run.
void StartStoreChange(const TStoreChange &change, const QString &path,
                      const std::shared_ptr<TSaveJoin> &join)
{
    TPasswordSession &session = Session(change.Key.Key);
    session.hasPending = true;
    session.pending = change.Password;
    ++join->Left;
    const QString name = kSection + u'/' + change.Key.Key;
    const bool removal = change.Password.isEmpty();
    TSecretDone answered = [change, path, join, removal](const TSecretResult &r) {
        TPasswordSession &s = Session(change.Key.Key);
        const bool taken = removal ? r.status != TSecretStatus::Unavailable
                                   : r.status == TSecretStatus::Ok;
        if (taken) {
            if (s.hasPending && s.pending == change.Password)
                s = TPasswordSession(); // not when a later change is on its way
            if (!change.ClearInFile.isEmpty() && !path.isEmpty())
                EmptyClearPassword(path, change.Key, change.ClearInFile);
        } else if (removal) {
            WriteLog(QStringLiteral("INIHelper: cannot remove the ") + change.Key.Label
                         + QStringLiteral(" from the credential store: ") + r.error,
                     etWarning);
        } else if (!change.ClearInFile.isEmpty()) {
            WriteLog(QStringLiteral("INIHelper: the credential store cannot take the ")
                         + change.Key.Label
                         + QStringLiteral(" an earlier version left in the settings file; it moves "
                                          "there when the store answers: ")
                         + r.error,
                     etWarning);
        } else {
            WriteLog(QStringLiteral("INIHelper: the credential store cannot take the ")
                         + change.Key.Label
                         + QStringLiteral(", it is kept for this session only (it is not written "
                                          "to the settings file): ")
                         + r.error,
                     etWarning);
        }
        FinishOne(join);
    };
    const auto call = [name, change, removal](ISecretStore &store, const TSecretDone &done) {
        if (removal)
            store.DeleteSecret(name, SecretStoreTimeout, done);
        else
            store.WriteSecret(name, change.Password, SecretStoreTimeout, done);
    };
    CallStore(call, std::move(answered));
}

// Moves the clear passwords an earlier version left in the file into the store, now rather than
// at the next save; the file's keys are emptied once the store has them. `done` runs after the
// store's answers, or at once when there is nothing to move.
void MoveClearPasswords(const QString &path, const std::function<void()> &done)
{
    if (path.isEmpty()) {
        done();
        return;
    }
    std::vector<TStoreChange> changes;
    try {
        const TIniFile ini(path);
        for (const TPasswordField &f : kPasswordFields) {
            const QString clear = ini.ReadString(kSection, f.Key->Key, QString());
            if (!clear.isEmpty() && !Session(f.Key->Key).hasPending)
                changes.push_back(TStoreChange{*f.Key, clear, clear});
        }
    } catch (...) {
        changes.clear(); // LoadSettings has said why
    }
    auto join = std::make_shared<TSaveJoin>();
    join->Done = done;
    for (const TStoreChange &change : changes)
        StartStoreChange(change, path, join);
    FinishOne(join);
}

} // namespace

bool MoveCalDavUrlCredentials(TSettings &settings)
{
    const QUrl url(settings.CalDAVUrl.trimmed());
    const QString user = url.userName();
    const QString password = url.password();
    if (user.isEmpty() && password.isEmpty())
        return false;
    settings.CalDAVUrl = CalDavUrlWithoutCredentials(settings.CalDAVUrl.trimmed());
    if (settings.CalDAVUser.isEmpty())
        settings.CalDAVUser = user;
    if (!password.isEmpty() && (user.isEmpty() || user == settings.CalDAVUser)) {
        settings.CalDAVPassword = password;
        settings.CalDAVPasswordAsLoaded.reset(); // a change: the store is to take it
        settings.CalDAVPasswordInStore = false;
    }
    WriteLog(QStringLiteral("INIHelper: the user name and password written into the CalDAV "
                            "address are moved to the CalDAV user and password"),
             etInfo);
    return true;
}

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
    g_storeUnreachable = false;
}

bool CredentialStoreUnreachable()
{
    return g_storeUnreachable;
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
        const std::optional<QString> ftpPassword = KnownPassword(ini, kFtpPasswordKey);
        s.FTPPassword = ftpPassword.value_or(QString());
        s.FTPPasswordAsLoaded = s.FTPPassword;
        s.FTPPasswordInStore = !ftpPassword;
        s.Timeout = ini.ReadInteger(kSection, kTimeout, kDefaultTimeout);
        s.CalendarSync = ini.ReadBool(kSection, kCalendarSync, false);
        s.DontShowTutorial = ini.ReadBool(kSection, kDontShowTutorial, false);
        s.LocalHolidays = ini.ReadString(kSection, kLocalHolidays, QString());
        s.CalendarUpload = ini.ReadBool(kSection, kCalendarUpload, false);
        s.CalDAVUrl = ini.ReadString(kSection, kCalDAVUrl, QString());
        s.CalDAVUser = ini.ReadString(kSection, kCalDAVUser, QString());
        // Without a calendar address there is nothing to ask the credential store for.
        const std::optional<QString> calDavPassword = s.CalDAVUrl.isEmpty()
            ? ini.ReadString(kSection, kCalDAVPassword, QString())
            : KnownPassword(ini, kCalDavPasswordKey);
        s.CalDAVPassword = calDavPassword.value_or(QString());
        s.CalDAVPasswordAsLoaded = s.CalDAVPassword;
        s.CalDAVPasswordInStore = !calDavPassword;
        s.CalDAVAutoSync = ini.ReadBool(kSection, kCalDAVAutoSync, false);
        s.IsValid = true;
        WriteLog(Cat().sSettingsLoaded + path, etInfo);
        if (MoveCalDavUrlCredentials(s)) {
            // The file and the sync's files lose them at once; the password goes to the store.
            SaveSettings(s);
            RemoveCalDavFileCredentials();
            s.CalDAVPasswordAsLoaded = s.CalDAVPassword;
        }
        return s;
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorLoadingSettings + QString::fromUtf8(e.what()), etError);
    } catch (...) {
        WriteLog(Cat().sErrorLoadingSettings + QStringLiteral("unknown error"), etError);
    }
    return NothingLoaded();
}

void ReadStoredPasswords(TSettings settings, std::function<void(const TSettings &)> done)
{
    struct TReadJoin {
        TSettings Settings;
        int Left = 1; // held until every read has started
        std::function<void(const TSettings &)> Done;
    };
    auto join = std::make_shared<TReadJoin>();
    join->Settings = std::move(settings);
    join->Done = std::move(done);
    const auto finishOne = [join] {
        if (--join->Left == 0 && join->Done)
            join->Done(join->Settings);
    };
    if (join->Settings.IsValid) {
        ++join->Left;
        MoveClearPasswords(SettingsPath(), finishOne);
    }
    for (const TPasswordField &f : kPasswordFields) {
        if (!(join->Settings.*f.InStore))
            continue;
        ++join->Left;
        const QString name = kSection + u'/' + f.Key->Key;
        const auto read = [&name](ISecretStore &store, const TSecretDone &d) {
            store.ReadSecret(name, SecretStoreTimeout, d);
        };
        CallStore(read, [join, f, finishOne](const TSecretResult &r) {
            QString password;
            if (const TPasswordSession &session = Session(f.Key->Key); session.hasPending) {
                password = session.pending; // a change made meanwhile
            } else {
                if (r.status == TSecretStatus::Unavailable)
                    WriteLog(QStringLiteral("INIHelper: cannot read the ") + f.Key->Label
                                 + QStringLiteral(" from the credential store: ") + r.error,
                             etWarning);
                // Not known reads as empty; it stays in the store, since saving it back changes
                // nothing there.
                if (r.status == TSecretStatus::Ok)
                    password = r.value;
            }
            join->Settings.*f.Value = password;
            join->Settings.*f.AsLoaded = password;
            join->Settings.*f.InStore = false;
            finishOne();
        });
    }
    // The hold goes through the event loop: `done` never runs inside this call.
    AnswerSecretCallLater([finishOne](const TSecretResult &) { finishOne(); }, {});
}

void LoadSettingsWithPasswords(std::function<void(const TSettings &)> done)
{
    ReadStoredPasswords(LoadSettings(), std::move(done));
}

bool SaveSettings(TSettings settings, std::function<void()> done)
{
    MoveCalDavUrlCredentials(settings); // never an address with a password in the file
    const QString path = SettingsPath();
    auto join = std::make_shared<TSaveJoin>();
    join->Done = std::move(done);
    std::vector<TStoreChange> changes;
    const auto savePassword = [&changes](TIniFile &ini, const TPasswordKey &k, const QString &value,
                                         const std::optional<QString> &asLoaded) {
        if (std::optional<TStoreChange> c = SavePassword(ini, k, value, asLoaded))
            changes.push_back(std::move(*c));
    };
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
        savePassword(*ini, kFtpPasswordKey, settings.FTPPassword, settings.FTPPasswordAsLoaded);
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
            savePassword(*ini, kCalDavPasswordKey, settings.CalDAVPassword,
                         settings.CalDAVPasswordAsLoaded);
            ini->WriteBool(kSection, kCalDAVAutoSync, settings.CalDAVAutoSync);
        }
        WriteLog(Cat().sSettingsSaved + path, etInfo);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorSavingSettings + QString::fromUtf8(e.what()), etError);
    } catch (...) {
        WriteLog(Cat().sErrorSavingSettings + QStringLiteral("unknown error"), etError);
    }
    if (ini) {
        // The writes above only changed the copy in memory: the file is written here, in one
        // piece.
        try {
            ini->UpdateFile();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("INIHelper: error freeing IniFile: ")
                         + QString::fromUtf8(e.what()),
                     etError);
        } catch (...) {
            WriteLog(QStringLiteral("INIHelper: error freeing IniFile: unknown error"), etError);
        }
        ini.reset();
    }
    // The store's part, once the file is written: its answers come later.
    if (changes.empty())
        return false;
    for (const TStoreChange &change : changes)
        StartStoreChange(change, path, join);
    FinishOne(join); // the hold: no answer comes inside this call
    return true;
}
