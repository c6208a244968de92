/*
 * Holds the tasks in order in small chunks behind shared pointers, so that copies of the list and
 * snapshots share chunks until one of them changes. Reads go through Locate, which searches
 * m_starts for the chunk of an index; changes go through Writable, which first copies a chunk that
 * someone else holds, or put new chunks in place of old ones. m_starts and m_count must match the
 * chunks after each change: Add and Clear keep them up themselves, the other changes of size or
 * order call Reindex. Sort orders light entries, then rebuilds the chunks from them.
 */
#include "model/TaskList.h"

#include "model/TaskDateKey.h"

#include <algorithm>
#include <string>

namespace {
// Chunks stay between these sizes (a shorter list has one short chunk): small enough that a
// one-task change copies little, large enough that a snapshot has few pointers to copy.
constexpr int kMaxChunk = 64;
// Add starts a chunk below this size: 65 tasks added to an empty list make chunks of 64 and 1.
// Short ones are joined only by a deletion or a sort.
constexpr int kMinChunk = 16;

[[noreturn]] void ThrowIndexError(int index, int count)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + "); list has "
                            + std::to_string(count) + " items");
}
} // namespace

struct TTaskList::Chunk {
    std::vector<TTaskItem> items;
};

// The tombstones are not part of it, so Restore leaves those of the list as they are.
class TTaskList::Snapshot
{
public:
    std::vector<ChunkPtr> chunks;
    int count = 0;
};

TTaskList::TTaskList() = default;
TTaskList::~TTaskList() = default;
TTaskList::TTaskList(const TTaskList &) = default;
TTaskList &TTaskList::operator=(const TTaskList &) = default;
// The count is a plain int that a move leaves behind, so the source is emptied by hand and can go
// on as an empty list.
TTaskList::TTaskList(TTaskList &&other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_starts(std::move(other.m_starts)),
      m_count(other.m_count), m_tombstones(std::move(other.m_tombstones))
{
    other.m_tombstones = TTombstones();
    other.m_chunks.clear();
    other.m_starts.clear();
    other.m_count = 0;
}

TTaskList &TTaskList::operator=(TTaskList &&other) noexcept
{
    if (this != &other) {
        m_chunks = std::move(other.m_chunks);
        m_starts = std::move(other.m_starts);
        m_count = other.m_count;
        m_tombstones = std::move(other.m_tombstones);
        other.m_chunks.clear();
        other.m_starts.clear();
        other.m_count = 0;
        other.m_tombstones = TTombstones();
    }
    return *this;
}

void TTaskList::Locate(int index, int *chunk, int *offset) const
{
    if (index < 0 || index >= m_count)
        ThrowIndexError(index, m_count);
    // The last start not above the index: with starts 0, 64 and 128, index 70 gives chunk 1 and
    // offset 6, and index 64 gives chunk 1 and offset 0.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), index) - 1;
    *chunk = static_cast<int>(it - m_starts.begin());
    *offset = index - *it;
}

// An in-place change must go through here or make sure the chunk is unshared, or it would show in
// the snapshots too.
TTaskList::Chunk &TTaskList::Writable(int chunk)
{
    ChunkPtr &ptr = m_chunks[chunk];
    // Shared with a snapshot or another list: copy this chunk only.
    if (ptr.use_count() > 1)
        ptr = std::make_shared<Chunk>(*ptr);
    return *ptr;
}

void TTaskList::Reindex()
{
    m_starts.resize(m_chunks.size());
    int start = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        m_starts[i] = start;
        start += static_cast<int>(m_chunks[i]->items.size());
    }
    m_count = start;
}

// Joins a chunk that a deletion left too short with a neighbour. It goes by chunk sizes alone, so
// m_starts may be out of date here; the caller runs Reindex afterwards.
void TTaskList::Rebalance(int chunk)
{
    if (m_chunks.size() <= 1 || static_cast<int>(m_chunks[chunk]->items.size()) >= kMinChunk)
        return;
    // The left one of the pair: the chunk and the one after it, or for the last chunk the one
    // before it.
    const int first = chunk + 1 < static_cast<int>(m_chunks.size()) ? chunk : chunk - 1;
    // Copied into fresh chunks, since the neighbour may be shared with a snapshot.
    std::vector<TTaskItem> items = m_chunks[first]->items;
    const auto &next = m_chunks[first + 1]->items;
    items.insert(items.end(), next.begin(), next.end());
    if (static_cast<int>(items.size()) <= kMaxChunk) {
        m_chunks[first] = std::make_shared<Chunk>(Chunk{std::move(items)});
        m_chunks.erase(m_chunks.begin() + first + 1);
    } else {
        // At most 15 + 64 = 79 tasks get here, split into 39 and 40, both well above the minimum.
        const auto half = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
        m_chunks[first] = std::make_shared<Chunk>(
            Chunk{std::vector<TTaskItem>(items.begin(), half)});
        m_chunks[first + 1] = std::make_shared<Chunk>(
            Chunk{std::vector<TTaskItem>(half, items.end())});
    }
}

TTaskItem TTaskList::Item(int index) const
{
    return At(index);
}

// The reference holds only until the list changes; Item gives a copy to keep.
const TTaskItem &TTaskList::At(int index) const
{
    int chunk = 0, offset = 0;
    Locate(index, &chunk, &offset);
    return m_chunks[chunk]->items[offset];
}

void TTaskList::SetItem(int index, const TTaskItem &task)
{
    int chunk = 0, offset = 0;
    Locate(index, &chunk, &offset);
    Writable(chunk).items[offset] = task;
}

void TTaskList::Add(const TTaskItem &task)
{
    // Copied before the list is touched, so a task of this same list can be passed.
    Add(TTaskItem(task));
}

void TTaskList::Add(TTaskItem &&task)
{
    if (m_chunks.empty() || static_cast<int>(m_chunks.back()->items.size()) >= kMaxChunk) {
        // Filled up to its size as a list is read: no growing step by step.
        m_chunks.push_back(std::make_shared<Chunk>());
        m_chunks.back()->items.reserve(kMaxChunk);
        // The new chunk starts at the old count, so the index stays right without Reindex.
        m_starts.push_back(m_count);
    }
    Writable(static_cast<int>(m_chunks.size()) - 1).items.push_back(std::move(task));
    ++m_count;
}

void TTaskList::Delete(int index)
{
    int chunk = 0, offset = 0;
    Locate(index, &chunk, &offset);
    auto &items = Writable(chunk).items;
    items.erase(items.begin() + offset);
    // Rebalance leaves a sole chunk alone, so an emptied one is taken out here.
    if (items.empty())
        m_chunks.erase(m_chunks.begin() + chunk);
    else
        Rebalance(chunk);
    Reindex();
}

// Drops the tasks only; the tombstones stay.
void TTaskList::Clear()
{
    m_chunks.clear();
    m_starts.clear();
    m_count = 0;
}

namespace {

// Points into the chunks, so these must not change until the entries are sorted.
struct TSortEntry {
    qint64 key;
    QStringView title; // read here rather than through the task: fewer cache misses
    const TTaskItem *task;
    int index;
    int chunk; // where the task is now: its chunk and its place in it
    int offset;
};

int CompareTitleViews(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseSensitive);
}

enum class TSortKind { DueAsc, DueDesc, StartAsc, StartDesc, TitleAsc, TitleDesc, Other };

// dynamic_cast matches subclasses as well: a comparer derived from one of these is sorted by the
// built-in rule, without a call to its Compare.
TSortKind KindOf(const TTaskComparer &comparer)
{
    if (dynamic_cast<const TTaskCompareDueDateAsc *>(&comparer))
        return TSortKind::DueAsc;
    if (dynamic_cast<const TTaskCompareDueDateDesc *>(&comparer))
        return TSortKind::DueDesc;
    if (dynamic_cast<const TTaskCompareStartDateAsc *>(&comparer))
        return TSortKind::StartAsc;
    if (dynamic_cast<const TTaskCompareStartDateDesc *>(&comparer))
        return TSortKind::StartDesc;
    if (dynamic_cast<const TTaskCompareTitleAsc *>(&comparer))
        return TSortKind::TitleAsc;
    if (dynamic_cast<const TTaskCompareTitleDesc *>(&comparer))
        return TSortKind::TitleDesc;
    return TSortKind::Other;
}

// The order of the comparers with each date read once: the same result as calling Compare, but
// every unparsable date takes the one "now" read at the start of the sort.
void SortEntries(std::vector<TSortEntry> &entries, const TTaskComparer &comparer)
{
    const TSortKind kind = KindOf(comparer);
    const bool byDue = kind == TSortKind::DueAsc || kind == TSortKind::DueDesc;
    const bool byStart = kind == TSortKind::StartAsc || kind == TSortKind::StartDesc;
    if (byDue || byStart) {
        const TTaskDateKeyReader reader;
        for (TSortEntry &e : entries)
            e.key = reader.Key(byDue ? e.task->DueDate : e.task->StartDate);
        const bool desc = kind == TSortKind::DueDesc || kind == TSortKind::StartDesc;
        std::sort(entries.begin(), entries.end(), [desc](const TSortEntry &a, const TSortEntry &b) {
            // Descending turns only the dates round; equal dates run by ascending title both ways.
            if (a.key != b.key)
                return desc ? a.key > b.key : a.key < b.key;
            return CompareTitleViews(a.title, b.title) < 0;
        });
    } else if (kind == TSortKind::TitleAsc || kind == TSortKind::TitleDesc) {
        const bool desc = kind == TSortKind::TitleDesc;
        std::sort(entries.begin(), entries.end(), [desc](const TSortEntry &a, const TSortEntry &b) {
            const int c = CompareTitleViews(a.title, b.title);
            return desc ? c > 0 : c < 0;
        });
    } else {
        // A comparer of unknown make may not be a strict weak order; a merge sort stays in bounds.
        std::stable_sort(entries.begin(), entries.end(),
                         [&comparer](const TSortEntry &a, const TSortEntry &b) {
                             return comparer.Compare(*a.task, *b.task) < 0;
                         });
    }
}

} // namespace

void TTaskList::Sort(const TTaskComparer &comparer)
{
    if (m_count < 2)
        return;
    std::vector<TSortEntry> entries;
    entries.reserve(m_count);
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const auto &items = m_chunks[c]->items;
        for (size_t o = 0; o < items.size(); ++o)
            entries.push_back({0, QStringView(items[o].Title), &items[o],
                               static_cast<int>(entries.size()), static_cast<int>(c),
                               static_cast<int>(o)});
    }
    SortEntries(entries, comparer);

    // Rebuild the chunks, keeping every old chunk whose tasks stay together in their order, so a
    // sort after a one-task change leaves the rest shared with the undo snapshots.
    std::vector<ChunkPtr> out;
    std::vector<TTaskItem> pending;
    pending.reserve(kMaxChunk);
    auto addChunk = [&out](std::vector<TTaskItem> items) {
        if (static_cast<int>(items.size()) <= kMaxChunk) {
            out.push_back(std::make_shared<Chunk>(Chunk{std::move(items)}));
            return;
        }
        const auto half = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
        out.push_back(std::make_shared<Chunk>(Chunk{std::vector<TTaskItem>(items.begin(), half)}));
        out.push_back(std::make_shared<Chunk>(Chunk{std::vector<TTaskItem>(half, items.end())}));
    };
    const int n = m_count;
    int p = 0;
    while (p < n) {
        const int k = entries[p].index;
        const int chunk = entries[p].chunk;
        const int offset = entries[p].offset;
        // A task moved out below leaves its slot in the vector, so sizes and offsets still hold.
        const int size = static_cast<int>(m_chunks[chunk]->items.size());
        // Intact when the chunk's first task comes up and the rest follow in their old order: a
        // chunk of 64 starting at index 128 needs indexes 128 to 191 in a row. The bound on p
        // keeps the loop inside the entries.
        bool intact = offset == 0 && p + size <= n;
        for (int i = 1; intact && i < size; ++i)
            intact = entries[p + i].index == k + i;
        if (intact) {
            // The pending tasks sort before this chunk, so they go out ahead of it.
            if (pending.empty() || static_cast<int>(pending.size()) >= kMinChunk) {
                if (!pending.empty())
                    addChunk(std::move(pending));
                out.push_back(m_chunks[chunk]);
            } else {
                // Too few to stand alone: joined with the chunk that follows.
                const auto &items = m_chunks[chunk]->items;
                pending.insert(pending.end(), items.begin(), items.end());
                addChunk(std::move(pending));
            }
            pending.clear();
            pending.reserve(kMaxChunk);
            p += size;
            continue;
        }
        // A chunk no snapshot shares gives its tasks up: each task is taken once, and a chunk
        // that lost one can no longer be kept whole.
        ChunkPtr &from = m_chunks[chunk];
        if (from.use_count() == 1)
            pending.push_back(std::move(from->items[offset]));
        else
            pending.push_back(*entries[p].task);
        if (static_cast<int>(pending.size()) == kMaxChunk) {
            addChunk(std::move(pending));
            pending.clear();
            pending.reserve(kMaxChunk);
        }
        ++p;
    }
    if (!pending.empty()) {
        if (static_cast<int>(pending.size()) >= kMinChunk || out.empty()) {
            addChunk(std::move(pending));
        } else {
            // A copy, since the last chunk may be shared. With 10 tasks left and a last chunk of
            // 64, the 74 become 37 and 37.
            std::vector<TTaskItem> items = out.back()->items;
            items.insert(items.end(), pending.begin(), pending.end());
            out.pop_back();
            addChunk(std::move(items));
        }
    }
    m_chunks = std::move(out);
    Reindex();
}

// Copies pointers, not tasks; the raised use counts make Writable copy a chunk before its next
// change.
std::shared_ptr<const TTaskList::Snapshot> TTaskList::TakeSnapshot() const
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->chunks = m_chunks;
    snapshot->count = m_count;
    return snapshot;
}

// The snapshot keeps its own pointers and can be restored again. It holds no starts, so Reindex
// works them out.
void TTaskList::Restore(const Snapshot &snapshot)
{
    m_chunks = snapshot.chunks;
    Reindex();
}

int TTaskList::SnapshotCount(const Snapshot &snapshot)
{
    return snapshot.count;
}

// Scans from the front and gives the first match, or -1 when there is none.
int IndexOfTaskID(const TTaskList &list, qint64 id)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).InternalID == id)
            return i;
    return -1;
}
