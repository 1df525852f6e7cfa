// AsyncTaskPool - the process-wide pool of background workers: three task queues, each served by
// one worker thread, with the callbacks of finished tasks waiting for the main thread. Tearing the
// pool down drops the work still queued and joins every worker. Depends on nothing but the C++ library.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace gale {

class AsyncTaskPool {
public:
    /// The three queues; each has its own worker, so a slow task delays only its own queue.
    enum class TaskType { TASK_IO = 0, TASK_NETWORK = 1, TASK_OTHER = 2 };
    static constexpr int kQueueCount = 3;

    using TaskCallback = std::function<void(void*)>;

    /// The pool, created with its three workers on first use.
    static AsyncTaskPool* getInstance();
    /// Destroys the queues 2, 1, 0 (dropping queued tasks and undelivered callbacks, joining each
    /// worker after its current task), frees the pool and clears the pointer. Safe with no pool.
    static void destroyInstance();

    /// Queues `task` for the worker of `type`; once it has run, `callback(callbackParam)` waits for
    /// `performCallbacks`. An empty callback is not queued. Any thread.
    void enqueue(TaskType type, std::function<void()> task, TaskCallback callback = {}, void* callbackParam = nullptr);
    /// Calls, on the calling thread, the callbacks of every task finished so far, per queue in the
    /// order their tasks finished. Meant for the main thread.
    void performCallbacks();

    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    class TaskQueue {
    public:
        TaskQueue();
        /// Stops the worker: queued tasks and callbacks are discarded unrun, then the worker is joined.
        ~TaskQueue();
        TaskQueue(const TaskQueue&) = delete;
        TaskQueue& operator=(const TaskQueue&) = delete;

        void enqueue(std::function<void()> task, TaskCallback callback, void* callbackParam);
        void performCallbacks();

    private:
        struct CallbackRecord {
            TaskCallback callback;
            void* param; // handed to the callback as it is; not owned
        };
        struct TaskRecord {
            std::function<void()> task;
            CallbackRecord result;
        };

        void run();

        std::thread _worker;
        std::deque<TaskRecord> _tasks;         // guarded by _queueMutex
        std::deque<CallbackRecord> _callbacks; // guarded by _queueMutex
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false; // guarded by _queueMutex
    };

private:
    template <class>
    friend class Service;
    AsyncTaskPool() = default;
    ~AsyncTaskPool() = default; // the queues go in reverse order: 2, 1, 0

    TaskQueue _queues[kQueueCount];
};

} // namespace gale
