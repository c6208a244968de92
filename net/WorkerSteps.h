#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <future>
#include <memory>

// The base of a run made of steps on the user-interface thread whose network part runs on a
// worker thread, one worker at a time. The worker's result, or the exception it ended with, comes
// back through the event loop, so the window stays live and nothing runs in the middle of a step.
// Deleting the run waits for its worker; a result still on its way is dropped with the run.
class TWorkerSteps : public QObject
{
public:
    ~TWorkerSteps() override;

protected:
    // Runs `work` on a worker thread. When it has ended, `then` runs on this object's thread from
    // the event loop: with what `work` returned and no error, or with a default T and the
    // exception `work` threw. Nothing comes after Stop().
    template <typename T>
    void RunOnWorker(std::function<T()> work,
                     std::function<void(T &result, std::exception_ptr error)> then)
    {
        auto result = std::make_shared<T>();
        Launch([result, work = std::move(work)] { *result = work(); },
               [result, then = std::move(then)](std::exception_ptr error) {
                   then(*result, error);
               });
    }

    // Waits for the running worker (cancel its network part first, or this waits for it to end)
    // and drops every result still to come. UI thread.
    void Stop();

private:
    void Launch(std::function<void()> work, std::function<void(std::exception_ptr)> then);
    void WaitForWorker();

    std::future<void> m_worker;
    bool m_stopped = false;
};
