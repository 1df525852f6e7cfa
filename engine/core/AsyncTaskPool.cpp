/*
 * Runs each queue's tasks on that queue's own worker thread and hands finished tasks' callbacks to
 * whichever thread calls performCallbacks. A task moves from enqueue into the task deque, is taken
 * and run by the worker outside the lock, and, if it has a callback, that callback lands in the
 * callback deque. One mutex and condition variable per queue guard both deques and the stop flag.
 * Once the stop flag is set, new tasks and late callbacks are dropped without notice.
 */
#include "core/AsyncTaskPool.h"

#include "core/Log.h"
#include "core/Services.h"

#include <utility>

namespace gale {

// Made at its first use rather than at start-up: it starts its worker threads.
AsyncTaskPool* AsyncTaskPool::getInstance() {
    return Service<AsyncTaskPool>::getOrMake("AsyncTaskPool", [] { return new AsyncTaskPool(); });
}

void AsyncTaskPool::destroyInstance() { Service<AsyncTaskPool>::destroy(); }

void AsyncTaskPool::enqueue(TaskType type, std::function<void()> task, TaskCallback callback, void* callbackParam) {
    const int index = static_cast<int>(type);
    // An out-of-range type, such as one made by a cast, or an empty task is logged and dropped, so
    // a worker never calls an empty function.
    if (index < 0 || index >= kQueueCount || !task) {
        log("AsyncTaskPool: task ignored, no task or no queue %d", index);
        return;
    }
    _queues[index].enqueue(std::move(task), std::move(callback), callbackParam);
}

void AsyncTaskPool::performCallbacks() {
    for (TaskQueue& queue : _queues) {
        queue.performCallbacks();
    }
}

// The worker starts once every other member exists.
AsyncTaskPool::TaskQueue::TaskQueue() { _worker = std::thread([this] { run(); }); }

AsyncTaskPool::TaskQueue::~TaskQueue() {
    std::deque<TaskRecord> droppedTasks;
    std::deque<CallbackRecord> droppedCallbacks;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        droppedTasks.swap(_tasks);
        droppedCallbacks.swap(_callbacks);
    }
    // Destroyed outside the lock, front first, so nothing they own can deadlock on this queue.
    while (!droppedTasks.empty()) {
        droppedTasks.pop_front();
    }
    while (!droppedCallbacks.empty()) {
        droppedCallbacks.pop_front();
    }
    // Notified after the lock is released; the worker finishes any task it is running, then sees
    // _stop and returns, so join waits at most for that one task.
    _condition.notify_all();
    _worker.join();
}

void AsyncTaskPool::TaskQueue::enqueue(std::function<void()> task, TaskCallback callback, void* callbackParam) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) {
            return;
        }
        _tasks.push_back(TaskRecord{std::move(task), CallbackRecord{std::move(callback), callbackParam}});
    }
    _condition.notify_one();
}

void AsyncTaskPool::TaskQueue::performCallbacks() {
    std::deque<CallbackRecord> ready;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // Swapping under the lock and calling outside it lets a callback enqueue more work without
        // deadlock. Callbacks that finish during this loop wait for the next call.
        ready.swap(_callbacks);
    }
    for (CallbackRecord& record : ready) {
        record.callback(record.param);
    }
}

void AsyncTaskPool::TaskQueue::run() {
    for (;;) {
        TaskRecord record;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_stop) {
                return;
            }
            record = std::move(_tasks.front());
            _tasks.pop_front();
        }
        record.task();
        // Clearing the task destroys its captures outside the lock, before the callback is queued.
        record.task = nullptr;
        if (record.result.callback) {
            std::lock_guard<std::mutex> lock(_queueMutex);
            // A task that finishes after teardown has begun drops its callback, because the
            // destructor has already emptied the deque.
            if (!_stop) {
                _callbacks.push_back(std::move(record.result));
            }
        }
    }
}

} // namespace gale
