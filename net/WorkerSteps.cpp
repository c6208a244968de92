#include "net/WorkerSteps.h"

TWorkerSteps::~TWorkerSteps()
{
    WaitForWorker();
}

void TWorkerSteps::Stop()
{
    WaitForWorker();
    m_stopped = true;
}

void TWorkerSteps::WaitForWorker()
{
    if (m_worker.valid())
        m_worker.wait();
}

void TWorkerSteps::Launch(std::function<void()> work, std::function<void(std::exception_ptr)> then)
{
    m_worker = std::async(std::launch::async,
                          [this, work = std::move(work), then = std::move(then)]() mutable {
                              std::exception_ptr error;
                              try {
                                  work();
                              } catch (...) {
                                  error = std::current_exception();
                              }
                              // Queued to this object, so it goes with it when the run is deleted first.
                              QMetaObject::invokeMethod(
                                  this,
                                  [this, error, then = std::move(then)] {
                                      // The worker has ended (it posted this last): the next step may start another.
                                      m_worker.wait();
                                      if (!m_stopped)
                                          then(error);
                                  },
                                  Qt::QueuedConnection);
                          });
}
