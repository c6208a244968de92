#include "net/CalDavSync.h"

#include "dates/Clock.h"
#include "model/CalDavBase.h"
#include "model/SyncBase.h"
#include "model/SyncBaseKey.h"
#include "model/SyncCoordinator.h"
#include "model/SyncMarks.h"
#include "model/TaskDocument.h"
#include "model/TaskMerge.h"
#include "model/TaskWriter.h"
#include "model/VTodoMapping.h"
#include "net/CalDavClient.h"
#include "net/CalDavDiscovery.h"
#include "net/NetConfig.h"
#include "net/NetRunSlot.h"
#include "net/WorkerSteps.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace {

constexpr int kMaxRounds = 3;

std::mutex g_hookLock;
std::function<void()> g_beforeWrite;

void CallBeforeWriteHook()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_beforeWrite;
    }
    if (hook)
        hook();
}

TCalDavTarget TargetOf(const TCalDavSettings &s)
{
    return TCalDavTarget{s.Url, s.User, s.Password};
}

// What the listing and fetching step brought.
struct TFetched {
    bool Missing = false; // the collection does not exist
    // The sync token was refused and the full listing holds none of the base's resources: a new
    // calendar at the old address, to be filled from here (nothing in it says what was deleted).
    bool Recreated = false;
    QString SyncToken;
    QHash<QString, QString> Etags;             // every resource now: href -> ETag
    QHash<QString, TCalDavResource> Resources; // the ones fetched, by href
    QHash<QString, QString> NotFetched;        // href -> why the server did not send it
    // Resources of the base the server says are gone: a sync report names them removed, or a
    // complete listing leaves them out. Only these are deletions.
    QSet<QString> Removed;
};

QHash<QString, QString> TitlesById(const TTaskList &list)
{
    QHash<QString, QString> titles;
    titles.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        titles.insert(list.At(i).StableID, list.At(i).Title);
    return titles;
}

// An error answer to a PUT or DELETE that says something about that resource alone (an object
// the server does not take, a server error on it), not about the connection or the login.
bool RefusesOnlyThis(const ECalDavError &e)
{
    return e.status() != 0 && e.status() != 401 && e.status() != 403;
}

// One write of the upload step.
struct TWrite {
    QString StableID;
    QString Href;
    QString Uid;
    QString ETag; // empty: a new resource (PUT) or nothing to match
    QByteArray Text;
    bool IsDelete = false;
};

// A write the server refused on its own (an HTTP error for that resource): the others go on.
struct TRefused {
    TWrite Write;
    QString Reason; // "HTTP 400"
};

struct TWritten {
    QVector<TWrite> Done; // with the new ETag in ETag (empty when the answer gave none)
    QVector<TWrite> Deleted;
    QVector<TRefused> Refused;
    int Conflicts = 0;
    QString Error; // the write that failed and why; the ones before it stand
    TCalDavProblem Problem;
};

class TCalDavRun final : public TWorkerSteps, public INetRun
{
public:
    TCalDavRun(const TCalDavSettings &settings, TTaskDocument &document,
               const TCalDavRunOptions &options, TCalDavDone done)
        : m_settings(settings), m_document(document), m_options(options), m_done(std::move(done))
    {
        const int totalMs = options.OverallTimeoutMs < 0 ? GetUserTransferDeadlineMs()
                                                         : options.OverallTimeoutMs;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    }

    void Start()
    {
        BeginNetRun(this, TNetRunKind::CalDav);
        const bool known = TakeStoredBase();
        if (known && !m_options.Manual)
            OnUiThread([this] { ListAndFetch(); });
        else
            OnUiThread([this] { CheckAddress(); });
    }

    void Abort() override { Stop(); }

private:
    // The stored base when it is the one of this address and user; true when there is one.
    bool TakeStoredBase()
    {
        const std::optional<TCalDavBase> stored = ReadCalDavBase();
        const bool known = stored
            && CalDavBaseKey(stored->Url, stored->User)
                == CalDavBaseKey(m_settings.Url, m_settings.User);
        m_base = known ? *stored : TCalDavBase();
        m_base.Url = m_settings.Url;
        m_base.User = m_settings.User;
        return known;
    }

    TCalDavLimits Limits() const
    {
        TCalDavLimits limits;
        limits.ConnectTimeoutMs = GetNetTimeoutMs();
        limits.Cancel = NetRunCancelFlag();
        limits.Deadline = m_deadline;
        return limits;
    }

    void OnUiThread(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const ECalDavError &e) {
            Fail(e.message(), e.problem());
        } catch (const std::exception &e) {
            const QString reason = QString::fromUtf8(e.what());
            Fail(reason, TCalDavProblem{TCalDavProblemKind::Other, reason});
        }
        if (m_finished)
            Complete();
    }

    // `work` on a worker thread; `then` on the UI thread with its result, or its error ends the
    // sync.
    template <typename T>
    void OnWorker(std::function<T()> work, std::function<void(const T &)> then)
    {
        RunOnWorker<T>(std::move(work),
                       [this, then = std::move(then)](T &result, std::exception_ptr error) {
                           OnUiThread([&] {
                               if (error)
                                   std::rethrow_exception(error);
                               then(result);
                           });
                       });
    }

    // ---- listing and fetching (worker) ----

    void ListAndFetch()
    {
        const TCalDavTarget target = TargetOf(m_settings);
        const TCalDavLimits limits = Limits();
        const TCalDavBase base = m_base;
        auto requests = m_requests;
        OnWorker<TFetched>(
            [target, limits, base, requests] {
                TCalDavClient client(target, limits);
                TFetched fetched;
                std::optional<TCalDavListing> listing;
                bool tokenRefused = false;
                try {
                    bool expired = false;
                    listing = client.SyncCollection(base.SyncToken, &expired);
                    tokenRefused = expired;
                    if (expired) {
                        WriteLog(QStringLiteral("CalDAV: the sync token expired; listing all"),
                                 etInfo);
                        listing = client.SyncCollection(QString(), &expired);
                    }
                    if (!listing)
                        listing = client.ListByPropfind();
                } catch (const ECalDavMissing &) {
                    fetched.Missing = true;
                    *requests += client.RequestCount();
                    return fetched;
                }
                fetched.SyncToken = listing->SyncToken;
                // What the server holds now: the listing, or the base with the listed changes.
                QHash<QString, QString> known; // href -> ETag as the base has it
                for (const TCalDavResourceBase &r : base.Tasks)
                    known.insert(r.Href, r.ETag);
                for (auto it = base.Others.begin(); it != base.Others.end(); ++it)
                    known.insert(it.key(), it.value());
                if (!listing->Full)
                    fetched.Etags = known;
                for (const TCalDavEntry &e : listing->Entries) {
                    if (e.Removed) {
                        fetched.Etags.remove(e.Href);
                        if (known.contains(e.Href))
                            fetched.Removed.insert(e.Href);
                    } else {
                        fetched.Etags.insert(e.Href, e.ETag);
                    }
                }
                // A member listed without an ETag is unknown: as the base has it, fetched again
                // at the next sync.
                for (const QString &href : listing->WithoutETag) {
                    const auto was = known.constFind(href);
                    if (was != known.constEnd())
                        fetched.Etags.insert(href, *was);
                }
                if (listing->Full) {
                    // A refused token and not one resource of the base as it was (its href with
                    // its ETag): a calendar made anew, maybe refilled by another installation
                    // meanwhile. A token merely expired still lists what did not change alike.
                    bool anyKnown = false;
                    for (auto it = known.cbegin(); it != known.cend() && !anyKnown; ++it)
                        anyKnown = !it.value().isEmpty()
                            && fetched.Etags.value(it.key()) == it.value();
                    fetched.Recreated = tokenRefused && !anyKnown && !base.Tasks.isEmpty();
                    for (auto it = known.cbegin(); it != known.cend(); ++it) {
                        if (fetched.Recreated || fetched.Etags.contains(it.key()))
                            continue;
                        if (listing->Complete)
                            fetched.Removed.insert(it.key());
                        else
                            fetched.Etags.insert(it.key(), it.value()); // unknown: kept
                    }
                    if (!listing->Complete)
                        WriteLog(QStringLiteral("CalDAV: the listing is incomplete; nothing is "
                                                "taken as deleted"),
                                 etWarning);
                }
                // A resource the base holds without an ETag was not read the last time: it is
                // fetched again whatever the listing says.
                QStringList changed;
                for (auto it = fetched.Etags.begin(); it != fetched.Etags.end(); ++it) {
                    if (it.value().isEmpty() || known.value(it.key()) != it.value())
                        changed << it.key();
                }
                changed.sort();
                for (const TCalDavResource &r : client.MultiGet(changed, &fetched.NotFetched))
                    fetched.Resources.insert(r.Href, r);
                *requests += client.RequestCount();
                CallBeforeWriteHook();
                return fetched;
            },
            [this](const TFetched &fetched) {
                if (fetched.Missing)
                    CollectionMissing();
                else
                    MergeAndWrite(fetched);
            });
    }

    // ---- the address (worker) ----

    // Writes go only to a calendar that takes VTODO; a missing one is left to the listing (it
    // may be created).
    void CheckAddress()
    {
        const TCalDavTarget target = TargetOf(m_settings);
        const TCalDavLimits limits = Limits();
        const bool manual = m_options.Manual;
        auto requests = m_requests;
        OnWorker<TCalDavAddress>(
            [target, limits, manual, requests] {
                TCalDavDiscovery discovery(target, limits);
                const TCalDavAddress address = discovery.Check(manual);
                *requests += discovery.RequestCount();
                return address;
            },
            [this](const TCalDavAddress &address) {
                if (address.Kind != TCalDavAddress::Other) {
                    ListAndFetch();
                    return;
                }
                const QString refused = QStringLiteral("not a task calendar: ") + address.What
                    + QStringLiteral(" (") + CalDavUrlForDisplay(m_settings.Url)
                    + QStringLiteral(")");
                m_notTasks = !address.MovedTo.isEmpty()
                    ? TCalDavProblem{TCalDavProblemKind::Moved, address.MovedTo}
                    : TCalDavProblem{TCalDavProblemKind::NotTaskCalendar,
                                     CalDavUrlForDisplay(m_settings.Url), address.WhatKind};
                if (!m_options.Manual || NetRunCancelled())
                    throw ECalDavError(refused, m_notTasks);
                WriteLog(QStringLiteral("CalDAV: ") + refused
                             + QStringLiteral("; looking for the account's task calendars"),
                         etInfo);
                Discover(refused);
            });
    }

    void Discover(const QString &refused)
    {
        const TCalDavTarget target = TargetOf(m_settings);
        const TCalDavLimits limits = Limits();
        auto requests = m_requests;
        OnWorker<TCalDavFound>(
            [target, limits, requests] {
                TCalDavDiscovery discovery(target, limits);
                const TCalDavFound found = discovery.Discover();
                *requests += discovery.RequestCount();
                return found;
            },
            [this, refused](const TCalDavFound &found) {
                if (found.Calendars.size() == 1) {
                    UseCalendar(found.Calendars.first());
                    ListAndFetch();
                } else if (found.Calendars.size() > 1) {
                    ChooseCalendar(found.Calendars, refused);
                } else if (!found.Home.isEmpty()) {
                    OfferCalendar(found.Home, refused);
                } else {
                    throw ECalDavError(refused + QStringLiteral("; no calendar home found"),
                                       m_notTasks);
                }
            });
    }

    void ChooseCalendar(const QVector<TCalDavCalendar> &calendars, const QString &refused)
    {
        TSyncQuestion question;
        question.Kind = TSyncQuestionKind::ChooseCalendar;
        question.Text = Cat().sCalDAVChoose.arg(CalDavUrlForDisplay(m_settings.Url));
        for (const TCalDavCalendar &c : calendars)
            question.Choices << TSyncChoice{c.Name, c.Url};
        const auto chosen = std::make_shared<int>(-1);
        question.Choose = [chosen](int index) { *chosen = index; };
        const QPointer<TCalDavRun> self(this);
        SyncCoordinator().Ask(question, !m_options.AtQuit,
                              [self, calendars, chosen, refused](TSyncAnswer answer) {
                                  if (!self)
                                      return;
                                  self->OnUiThread([&] {
                                      if (answer != TSyncAnswer::Yes || *chosen < 0
                                          || *chosen >= calendars.size())
                                          throw ECalDavError(refused
                                                                 + QStringLiteral("; no calendar "
                                                                                  "chosen"),
                                                             self->m_notTasks);
                                      self->UseCalendar(calendars.at(*chosen));
                                      self->ListAndFetch();
                                  });
                              });
    }

    // No task calendar in the account: "Tidora" in the calendar home, if the user wants it.
    void OfferCalendar(const QString &home, const QString &refused)
    {
        QString url = home;
        if (!url.endsWith(u'/'))
            url += u'/';
        url += QStringLiteral("tidora/");
        const QPointer<TCalDavRun> self(this);
        SyncCoordinator()
            .Ask(TSyncQuestion{TSyncQuestionKind::CreateCalendar,
                               Cat().sCalDAVCreate + CalDavUrlForDisplay(url)},
                 !m_options.AtQuit, [self, url, refused](TSyncAnswer answer) {
                     if (!self)
                         return;
                     self->OnUiThread([&] {
                         if (answer != TSyncAnswer::Yes)
                             throw ECalDavError(refused
                                                    + QStringLiteral("; the account has "
                                                                     "no task calendar"),
                                                self->m_notTasks);
                         self->m_triedCreate = true;
                         self->UseCalendar(TCalDavCalendar{QStringLiteral("Tidora"), url});
                         self->CreateCollection();
                     });
                 });
    }

    // Syncs with `calendar` instead of the address of the settings, under its own base.
    void UseCalendar(const TCalDavCalendar &calendar)
    {
        WriteLog(QStringLiteral("CalDAV: using the task calendar \"%1\" at %2 (found from %3)")
                     .arg(calendar.Name, CalDavUrlForDisplay(calendar.Url),
                          CalDavUrlForDisplay(m_settings.Url)),
                 etInfo);
        m_settings.Url = calendar.Url;
        m_counts.ResolvedUrl = calendar.Url;
        QString path = QUrl(calendar.Url).path(QUrl::FullyEncoded);
        if (!path.endsWith(u'/'))
            path += u'/';
        m_collectionPath = path;
        TakeStoredBase();
    }

    void CollectionMissing()
    {
        const QString missing = QStringLiteral("the calendar collection does not exist: ")
            + CalDavUrlForDisplay(m_settings.Url);
        const TCalDavProblem notFound{TCalDavProblemKind::NotFound,
                                      CalDavUrlForDisplay(m_settings.Url)};
        if (!m_options.Manual || m_triedCreate || NetRunCancelled())
            throw ECalDavError(missing, notFound);
        m_triedCreate = true;
        const QPointer<TCalDavRun> self(this);
        SyncCoordinator().Ask(TSyncQuestion{TSyncQuestionKind::CreateCalendar,
                                            Cat().sCalDAVCreate
                                                + CalDavUrlForDisplay(m_settings.Url)},
                              true, [self, missing, notFound](TSyncAnswer answer) {
                                  if (!self)
                                      return;
                                  self->OnUiThread([&] {
                                      if (answer != TSyncAnswer::Yes)
                                          throw ECalDavError(missing, notFound);
                                      self->CreateCollection();
                                  });
                              });
    }

    void CreateCollection()
    {
        const TCalDavTarget target = TargetOf(m_settings);
        const TCalDavLimits limits = Limits();
        OnWorker<bool>(
            [target, limits] {
                TCalDavClient client(target, limits);
                client.MakeCalendar(QStringLiteral("Tidora"));
                return true;
            },
            [this](const bool &) {
                WriteLog(QStringLiteral("CalDAV: created the calendar ")
                             + CalDavUrlForDisplay(m_settings.Url),
                         etInfo);
                m_created = true;
                ListAndFetch();
            });
    }

    // ---- merge (UI thread) ----

    void MergeAndWrite(const TFetched &fetched)
    {
        if (fetched.Recreated || m_created) {
            // A new calendar: nothing in it says what was deleted, and everything here goes to it.
            if (!m_base.Tasks.isEmpty())
                WriteLog(QStringLiteral("CalDAV: the calendar is new at this address; every task "
                                        "is sent to it"),
                         etWarning);
            m_base.Tasks.clear();
            m_base.Others.clear();
            m_base.SyncToken.clear();
            m_created = false;
        }
        // The server's side, resource by resource; what cannot be read stays as the base has it.
        QHash<QString, QString> baseIdByHref;
        for (auto it = m_base.Tasks.begin(); it != m_base.Tasks.end(); ++it)
            baseIdByHref.insert(it->Href, it.key());
        QMap<QString, TCalDavResourceBase> server; // by StableID
        QMap<QString, QString> others;
        QSet<QString> held; // StableIDs written nowhere this round
        // Every marked task is looked at again below; a write refused earlier in this sync is
        // not tried again, so its mark stays.
        for (auto it = m_marks.begin(); it != m_marks.end();)
            it = it->Kind == TSyncMarkKind::Refused ? std::next(it) : m_marks.erase(it);
        // A task of the base whose server copy was not read this time is not a deletion: the
        // merge sees it as the base has it, nothing is written to it, and the base keeps it
        // without an ETag, so the next sync fetches it again. Its task carries a mark till then.
        const auto holdUnread = [&](const QString &baseId, const TSyncMark &mark) {
            TCalDavResourceBase was = m_base.Tasks.value(baseId);
            was.ETag.clear();
            server.insert(baseId, was);
            held.insert(baseId);
            m_marks.insert(baseId, mark);
        };
        for (auto it = fetched.Etags.begin(); it != fetched.Etags.end(); ++it) {
            const QString &href = it.key();
            const QString baseId = baseIdByHref.value(href);
            const auto resource = fetched.Resources.find(href);
            if (resource == fetched.Resources.end()) {
                const auto failed = fetched.NotFetched.constFind(href);
                if (failed != fetched.NotFetched.constEnd()) {
                    WriteLog(QStringLiteral("CalDAV: %1 not fetched: %2").arg(href, *failed),
                             etWarning);
                    if (!baseId.isEmpty())
                        holdUnread(baseId, TSyncMark{TSyncMarkKind::NotFetched, *failed});
                } else if (!baseId.isEmpty()) {
                    server.insert(baseId, m_base.Tasks.value(baseId));
                    // Unread before and gone by the time of the fetch: nothing to write against.
                    if (m_base.Tasks.value(baseId).ETag.isEmpty())
                        held.insert(baseId);
                } else if (m_base.Others.contains(href)) {
                    others.insert(href, it.value());
                }
                continue; // unchanged, unknown, or gone by the time of the fetch: as the base has it
            }
            const TVTodoRead read = ReadVTodo(resource->Data);
            if (read.Kind == TVTodoKind::Task) {
                server.insert(read.Task.StableID,
                              TCalDavResourceBase{href, read.Uid, resource->ETag, resource->Data});
                continue;
            }
            if (read.Kind == TVTodoKind::Broken || !baseId.isEmpty())
                WriteLog(QStringLiteral("CalDAV: skipped ") + href
                             + QStringLiteral(", not readable as a task: ") + read.Reason,
                         etWarning);
            if (!baseId.isEmpty())
                holdUnread(baseId, TSyncMark{TSyncMarkKind::Unreadable, read.Reason});
            else if (read.Kind == TVTodoKind::Hidden)
                others.insert(href, resource->ETag); // left alone while it stays the same
            // A resource that does not read at all is not kept: the next sync reads it again.
        }

        // Each resource read once: most of them are the same in the base and on the server.
        QHash<QString, TVTodoRead> reads;
        const auto Read = [&reads](const TCalDavResourceBase &r) -> const TVTodoRead & {
            const QString key = r.Href + u'\n' + r.ETag;
            auto it = reads.find(key);
            if (it == reads.end())
                it = reads.insert(key, ReadVTodo(r.Text));
            return *it;
        };
        TTaskList baseList, serverList;
        for (auto it = m_base.Tasks.begin(); it != m_base.Tasks.end(); ++it) {
            const TVTodoRead read = Read(*it);
            if (read.Kind == TVTodoKind::Task)
                baseList.Add(WithId(read.Task, it.key()));
        }
        for (auto it = server.begin(); it != server.end(); ++it) {
            const TVTodoRead read = Read(*it);
            if (read.Kind == TVTodoKind::Task)
                serverList.Add(WithId(read.Task, it.key()));
        }
        // The server's deletions, as deletions: each leaves a tombstone here.
        const QDate today = Today();
        for (const QString &href : fetched.Removed) {
            const QString id = baseIdByHref.value(href);
            if (!id.isEmpty() && !server.contains(id))
                serverList.Tombstones().Add(id, today);
        }

        m_merged = true;
        m_listed = TRoundState{server, held, others, fetched.SyncToken};
        TReconcileRequest request;
        request.Document = &m_document;
        request.Who = QStringLiteral("CalDAV");
        request.Base = baseList;
        request.Server = serverList;
        request.MayAsk = !m_options.AtQuit && !NetRunCancelled();
        request.Shown = [](const TTaskItem &task) { return TaskAsVTodoShows(task); };
        request.SameOnServer = [](const TTaskItem &here, const TTaskItem &merged) {
            return SameInVTodo(here, merged);
        };
        const QPointer<TCalDavRun> self(this);
        SyncCoordinator().Reconcile(request, [self](const TReconcileResult &result) {
            if (self)
                self->OnUiThread([&] { self->WriteAfterMerge(result); });
        });
    }

    // What the listing of this round found, kept while the merge's questions are open.
    struct TRoundState {
        QMap<QString, TCalDavResourceBase> Server; // by StableID
        QSet<QString> Held;
        QMap<QString, QString> Others;
        QString SyncToken;
    };

    // The writes, from the list as it stands once the merge is in.
    void WriteAfterMerge(const TReconcileResult &result)
    {
        if (result.Deferred) {
            Finish(false); // the token stays: the next listing names the same changes
            return;
        }
        m_counts.Received += result.Counts.FromServer;
        m_counts.Deleted += result.Counts.RemovedByServer;
        m_counts.Conflicts += result.Counts.TwoVersions;
        const TRoundState &round = m_listed;
        const QMap<QString, TCalDavResourceBase> &server = round.Server;
        m_state = m_base;
        m_state.SyncToken = round.SyncToken;
        m_state.Tasks = server;
        m_state.Others = round.Others;
        QVector<TWrite> writes;
        const QDateTime now = Now().toUTC();
        const TTaskList &list = m_document.Tasks();
        QSet<QString> present;
        for (int i = 0; i < list.Count(); ++i) {
            const TTaskItem &task = list.At(i);
            present.insert(task.StableID);
            const auto it = server.constFind(task.StableID);
            if (it == server.constEnd()) {
                writes << TWrite{task.StableID,
                                 m_collectionPath + task.StableID + QStringLiteral(".ics"),
                                 task.StableID,
                                 QString(),
                                 NewVTodo(task, now),
                                 false};
                continue;
            }
            if (round.Held.contains(task.StableID) || m_refused.contains(task.StableID))
                continue;
            const TVTodoRead read = ReadVTodo(it->Text);
            if (read.Kind == TVTodoKind::Task && SameInVTodo(read.Task, task))
                continue;
            const QByteArray text = UpdateVTodo(it->Text, task, now);
            if (!text.isEmpty()) {
                writes << TWrite{task.StableID, it->Href, it->Uid, it->ETag, text, false};
                continue;
            }
            // The change cannot go into the server's copy: it is not written over, and it is
            // read again at the next sync.
            WriteLog(QStringLiteral("CalDAV: the change of \"%1\" cannot be written into %2")
                         .arg(task.Title, it->Href),
                     etWarning);
            m_state.Tasks[task.StableID].ETag.clear();
            m_marks.insert(task.StableID, TSyncMark{TSyncMarkKind::NotMerged, QString()});
        }
        // Only a deletion made by a user leaves the server: a task whose resource does not read
        // is never deleted.
        const TTombstones &deleted = list.Tombstones();
        for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
            if (!present.contains(it.key()) && !round.Held.contains(it.key())
                && !m_refused.contains(it.key()) && deleted.Contains(it.key()))
                writes << TWrite{it.key(), it->Href, it->Uid, it->ETag, QByteArray(), true};
        }
        Write(writes);
    }

    static TTaskItem WithId(TTaskItem task, const QString &id)
    {
        task.StableID = id;
        return task;
    }

    // ---- writes (worker) ----

    void Write(const QVector<TWrite> &writes)
    {
        if (writes.isEmpty()) {
            EndRound(TWritten());
            return;
        }
        const TCalDavTarget target = TargetOf(m_settings);
        const TCalDavLimits limits = Limits();
        auto requests = m_requests;
        OnWorker<TWritten>(
            [target, limits, writes, requests] {
                TCalDavClient client(target, limits);
                TWritten written;
                QStringList unknownEtag;
                try {
                    for (TWrite w : writes) {
                        try {
                            if (w.IsDelete) {
                                const TCalDavWriteResult r = client.Delete(w.Href, w.ETag);
                                if (r == TCalDavWriteResult::PreconditionFailed)
                                    ++written.Conflicts;
                                else
                                    written.Deleted << w;
                                continue;
                            }
                            const TCalDavPut put = client.Put(w.Href, w.Text, w.ETag);
                            if (put.Result == TCalDavWriteResult::PreconditionFailed) {
                                ++written.Conflicts;
                                continue;
                            }
                            w.ETag = put.ETag;
                            if (w.ETag.isEmpty())
                                unknownEtag << w.Href;
                            written.Done << w;
                        } catch (const ECalDavError &e) {
                            // An answer about this resource alone: the others go on. No
                            // answer, a refused login or no right ends the sync.
                            if (!RefusesOnlyThis(e))
                                throw;
                            written.Refused
                                << TRefused{w, QStringLiteral("HTTP %1").arg(e.status())};
                        }
                    }
                    // Written, but the answer did not say as what: the server's copy tells.
                    if (!unknownEtag.isEmpty()) {
                        QHash<QString, TCalDavResource> fetched;
                        for (const TCalDavResource &r : client.MultiGet(unknownEtag))
                            fetched.insert(r.Href, r);
                        for (TWrite &w : written.Done) {
                            if (!w.ETag.isEmpty())
                                continue;
                            const auto it = fetched.find(w.Href);
                            if (it != fetched.end()) {
                                w.ETag = it->ETag;
                                w.Text = it->Data;
                            }
                        }
                    }
                } catch (const ECalDavError &e) {
                    written.Error = e.message();
                    written.Problem = e.problem();
                }
                *requests += client.RequestCount();
                return written;
            },
            [this](const TWritten &written) { EndRound(written); });
    }

    void EndRound(const TWritten &written)
    {
        for (const TWrite &w : written.Done) {
            if (w.ETag.isEmpty()) {
                m_state.Tasks.remove(w.StableID); // read it again next time
                continue;
            }
            m_state.Tasks.insert(w.StableID, TCalDavResourceBase{w.Href, w.Uid, w.ETag, w.Text});
        }
        for (const TWrite &w : written.Deleted)
            m_state.Tasks.remove(w.StableID);
        // A refused write leaves the server's copy as it was (and the base with it); it is tried
        // again at the next sync, not in this one.
        const QHash<QString, QString> titles = written.Refused.isEmpty()
            ? QHash<QString, QString>()
            : TitlesById(m_document.Tasks());
        for (const TRefused &r : written.Refused) {
            m_refused.insert(r.Write.StableID);
            const bool here = titles.contains(r.Write.StableID);
            const QString name = here ? titles.value(r.Write.StableID)
                                      : TitleOnServer(r.Write.StableID);
            WriteLog(QStringLiteral("CalDAV: %1 of \"%2\" (%3) refused: %4")
                         .arg(r.Write.IsDelete ? QStringLiteral("DELETE") : QStringLiteral("PUT"),
                              name, r.Write.Href, r.Reason),
                     etWarning);
            if (here)
                m_marks.insert(r.Write.StableID, TSyncMark{TSyncMarkKind::Refused, r.Reason});
            else // a deletion: no row to mark
                m_refusedDeletions << name;
        }
        m_counts.Sent += written.Done.size();
        m_counts.Deleted += written.Deleted.size();
        m_counts.Conflicts += written.Conflicts;
        if (!written.Error.isEmpty()) {
            // What was written stands; the sync token is not taken, so the next sync lists again
            // from the last complete round.
            m_state.SyncToken = m_base.SyncToken;
            StoreBase(m_state);
            throw ECalDavError(written.Error, written.Problem);
        }
        if (!(m_state == m_base)) // nothing changed: the stored base stays as it is
            StoreBase(m_state);
        m_base = m_state;
        if (written.Conflicts > 0) {
            if (++m_round > kMaxRounds)
                throw ECalDavError(QStringLiteral("tasks keep changing on the server"));
            WriteLog(QStringLiteral("CalDAV: %1 tasks changed on the server meanwhile; merging "
                                    "again")
                         .arg(written.Conflicts),
                     etInfo);
            ListAndFetch();
            return;
        }
        if (!written.Done.isEmpty() || !written.Deleted.isEmpty()) {
            if (!m_listedAfterWrites) {
                // The token came before these writes, and some servers leave out of later
                // reports what was made after a token and deleted since: list once more, so the
                // token stored comes after them.
                m_listedAfterWrites = true;
                ListAndFetch();
                return;
            }
        }
        Finish(true);
    }

    // The base once "tasks.tsv" holds the list it was agreed with: a base on disk never runs
    // ahead of the task file.
    void StoreBase(const TCalDavBase &base)
    {
        SyncCoordinator().StoreBase(&m_document, [&base] { WriteCalDavBase(base); });
    }

    // ---- the end ----

    // The title of a task as the server's copy in the base shows it.
    QString TitleOnServer(const QString &stableId) const
    {
        const TVTodoRead read = ReadVTodo(m_state.Tasks.value(stableId).Text);
        return read.Kind == TVTodoKind::Task ? read.Task.Title : stableId;
    }

    // The marks this sync leaves, shown on the tasks' rows, and the titles of the tasks it left
    // out of step, for the window and the log.
    void PublishMarks()
    {
        if (!m_merged)
            return; // nothing was looked at: the marks of the last sync stand
        QHash<QString, TSyncMark> shown;
        QStringList names;
        if (!m_marks.isEmpty()) {
            const QHash<QString, QString> titles = TitlesById(m_document.Tasks());
            for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
                const auto title = titles.constFind(it.key());
                if (title == titles.constEnd())
                    continue; // deleted here meanwhile
                shown.insert(it.key(), *it);
                names << *title;
            }
        }
        SetSyncMarks(shown);
        names.sort();
        names += m_refusedDeletions;
        m_counts.NotSynced = names;
        if (!names.isEmpty())
            WriteLog(QStringLiteral("CalDAV: %1 tasks not synchronised: %2")
                         .arg(names.size())
                         .arg(names.join(QStringLiteral(", "))),
                     etWarning);
    }

    void Fail(const QString &reason, const TCalDavProblem &problem)
    {
        WriteLog(QStringLiteral("CalDAV: sync failed: ") + reason, etError);
        if (!m_finished)
            m_counts.Problem = problem;
        Finish(false);
    }

    void Finish(bool ok)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_ok = ok;
        m_counts.Requests = *m_requests;
        PublishMarks();
        if (ok)
            WriteCalDavLastSync(m_settings.Url, m_settings.User, Now());
        WriteLog(QStringLiteral("CalDAV: sync %1: sent %2, received %3, deleted %4, conflicts %5 "
                                "(%6 requests)")
                     .arg(ok ? QStringLiteral("done") : QStringLiteral("ended early"))
                     .arg(m_counts.Sent)
                     .arg(m_counts.Received)
                     .arg(m_counts.Deleted)
                     .arg(m_counts.Conflicts)
                     .arg(m_counts.Requests),
                 ok ? etInfo : etWarning);
        EndNetRun(this);
    }

    void Complete()
    {
        if (m_completed)
            return;
        m_completed = true;
        deleteLater();
        QMetaObject::invokeMethod(
            qApp,
            [done = m_done, ok = m_ok, counts = m_counts] {
                if (done)
                    done(ok, counts);
            },
            Qt::QueuedConnection);
    }

public:
    void SetCollectionPath(const QString &path) { m_collectionPath = path; }

private:
    TCalDavSettings m_settings; // the address changes to the task calendar found from it
    TTaskDocument &m_document;
    const TCalDavRunOptions m_options;
    const TCalDavDone m_done;
    std::chrono::steady_clock::time_point m_deadline;
    TCalDavBase m_base;  // the ancestor of this round
    TCalDavBase m_state; // what the server holds after this round's writes
    QString m_collectionPath;
    TCalDavCounts m_counts;
    std::shared_ptr<std::atomic_int> m_requests = std::make_shared<std::atomic_int>(0);
    TCalDavProblem m_notTasks;         // what the address of the settings is, when no task calendar
    QHash<QString, TSyncMark> m_marks; // by StableID
    QSet<QString> m_refused;           // StableIDs whose write was refused in this sync
    QStringList m_refusedDeletions;    // titles of tasks deleted here whose DELETE was refused
    bool m_merged = false;             // a listing reached the merge
    int m_round = 1;
    bool m_triedCreate = false;
    bool m_created = false; // the collection was made by this sync: a new relationship
    bool m_listedAfterWrites = false;
    bool m_finished = false;
    bool m_completed = false;
    bool m_ok = false;
    TRoundState m_listed;
};

// A CalDAV sync as the coordinator runs it.
class TCalDavJob final : public ISyncJob
{
public:
    TCalDavJob(const TCalDavSettings &settings, TTaskDocument &document,
               const TCalDavRunOptions &options, TCalDavDone done)
        : m_settings(settings), m_document(document), m_options(options), m_done(std::move(done))
    {
    }

    QString Name() const override { return QStringLiteral("CalDAV sync"); }

    void Start() override
    {
        // The run's end comes from the event loop, maybe after this job was dropped (the
        // window went away): then nothing more is done.
        const std::weak_ptr<bool> alive = m_alive;
        auto *run = new TCalDavRun(m_settings, m_document, m_options,
                                   [this, alive, done = m_done](bool ok,
                                                                const TCalDavCounts &counts) {
                                       if (alive.expired())
                                           return;
                                       SyncCoordinator().Ended(this);
                                       if (done)
                                           done(ok, counts);
                                   });
        QString path = QUrl(m_settings.Url).path(QUrl::FullyEncoded);
        if (!path.endsWith(u'/'))
            path += u'/';
        run->SetCollectionPath(path);
        run->Start(); // deletes itself after its end
    }

    void Cancel() override { CancelCalDavSync(); }
    void Abort() override { AbortCalDavSyncNow(); }

private:
    const TCalDavSettings m_settings;
    TTaskDocument &m_document;
    const TCalDavRunOptions m_options;
    const TCalDavDone m_done;
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

bool CalDavSettingsComplete(const TCalDavSettings &settings)
{
    return !settings.Url.trimmed().isEmpty() && !settings.User.isEmpty();
}

bool StartCalDavSync(const TCalDavSettings &settings, TTaskDocument &document,
                     const TCalDavRunOptions &options, TCalDavDone done)
{
    QString reason;
    TCalDavCounts counts;
    if (!CalDavSettingsComplete(settings)) {
        reason = QStringLiteral("no calendar address or user name set");
        counts.Problem.Kind = TCalDavProblemKind::NotSet;
    } else {
        try {
            TCalDavClient::CheckTarget(TargetOf(settings));
        } catch (const ECalDavError &e) {
            reason = e.message();
            counts.Problem = e.problem();
        }
    }
    if (!reason.isEmpty()) {
        WriteLog(QStringLiteral("CalDAV: sync not started: ") + reason, etError);
        QMetaObject::invokeMethod(
            qApp,
            [done, counts] {
                if (done)
                    done(false, counts);
            },
            Qt::QueuedConnection);
        return true;
    }
    SyncCoordinator().Submit(
        std::make_unique<TCalDavJob>(settings, document, options, std::move(done)));
    return true;
}

bool CalDavSyncRunning()
{
    return NetRunRunning(TNetRunKind::CalDav);
}

void CancelCalDavSync()
{
    if (CancelNetRun(TNetRunKind::CalDav))
        WriteLog(QStringLiteral("CalDAV: sync cancelled"), etWarning);
}

void AbortCalDavSyncNow()
{
    AbortNetRunNow(TNetRunKind::CalDav);
}

void SetCalDavBeforeWriteHookForTesting(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_beforeWrite = std::move(hook);
}
