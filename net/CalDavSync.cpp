#include "net/CalDavSync.h"

#include "dates/Clock.h"
#include "model/CalDavBase.h"
#include "model/SyncBase.h"
#include "model/SyncBaseKey.h"
#include "model/SyncCoordinator.h"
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
    // Resources of the base the server says are gone: a sync report names them removed, or a
    // complete listing leaves them out. Only these are deletions.
    QSet<QString> Removed;
};

// One write of the upload step.
struct TWrite {
    QString StableID;
    QString Href;
    QString Uid;
    QString ETag; // empty: a new resource (PUT) or nothing to match
    QByteArray Text;
    bool IsDelete = false;
};

struct TWritten {
    QVector<TWrite> Done; // with the new ETag in ETag (empty when the answer gave none)
    QVector<TWrite> Deleted;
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
                        anyKnown = fetched.Etags.value(it.key()) == it.value();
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
                QStringList changed;
                for (auto it = fetched.Etags.begin(); it != fetched.Etags.end(); ++it) {
                    if (known.value(it.key()) != it.value())
                        changed << it.key();
                }
                changed.sort();
                for (const TCalDavResource &r : client.MultiGet(changed))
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
        // Tasks of the base whose server copy no longer reads: the merge sees them as the base
        // has them, the stored base as the server has them now (so they are not fetched and
        // written against again and again while they stay so).
        QMap<QString, TCalDavResourceBase> unreadable;
        for (auto it = fetched.Etags.begin(); it != fetched.Etags.end(); ++it) {
            const QString &href = it.key();
            const QString baseId = baseIdByHref.value(href);
            const auto resource = fetched.Resources.find(href);
            if (resource == fetched.Resources.end()) {
                if (!baseId.isEmpty())
                    server.insert(baseId, m_base.Tasks.value(baseId));
                else if (m_base.Others.contains(href))
                    others.insert(href, it.value());
                continue; // unchanged, unknown, or gone by the time of the fetch: as the base has it
            }
            const TVTodoRead read = ReadVTodo(resource->Data);
            if (read.Kind == TVTodoKind::Task) {
                server.insert(read.Task.StableID,
                              TCalDavResourceBase{href, read.Uid, resource->ETag, resource->Data});
                continue;
            }
            if (read.Kind == TVTodoKind::Broken)
                WriteLog(QStringLiteral("CalDAV: skipped ") + href
                             + QStringLiteral(", not readable: ") + read.Reason,
                         etWarning);
            if (!baseId.isEmpty()) {
                // A task of the base that no longer reads is not a deletion: it stays as it was.
                server.insert(baseId, m_base.Tasks.value(baseId));
                held.insert(baseId);
                unreadable.insert(baseId,
                                  TCalDavResourceBase{href, m_base.Tasks.value(baseId).Uid,
                                                      resource->ETag, resource->Data});
            } else {
                others.insert(href, resource->ETag);
            }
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

        m_listed = TRoundState{server, held, unreadable, others, fetched.SyncToken};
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
        QMap<QString, TCalDavResourceBase> Unreadable;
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
        for (auto it = round.Unreadable.begin(); it != round.Unreadable.end(); ++it)
            m_state.Tasks.insert(it.key(), it.value());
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
            if (round.Held.contains(task.StableID))
                continue;
            const TVTodoRead read = ReadVTodo(it->Text);
            if (read.Kind == TVTodoKind::Task && SameInVTodo(read.Task, task))
                continue;
            const QByteArray text = UpdateVTodo(it->Text, task, now);
            if (!text.isEmpty())
                writes << TWrite{task.StableID, it->Href, it->Uid, it->ETag, text, false};
        }
        // Only a deletion made by a user leaves the server: a task whose resource does not read
        // is never deleted.
        const TTombstones &deleted = list.Tombstones();
        for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
            if (!present.contains(it.key()) && !round.Held.contains(it.key())
                && deleted.Contains(it.key()))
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
    TCalDavProblem m_notTasks; // what the address of the settings is, when no task calendar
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
