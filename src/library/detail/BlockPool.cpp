/*
 * Each job is a shared counter of indices that the workers and the waiting caller drain together.
 * start queues the job and wakes the workers. A worker takes the front job, runs indices until
 * none is left, then drops the job from the queue. wait runs indices itself, then sleeps on the
 * job's own condition variable until every index is counted as done.
 */
#include "library/detail/BlockPool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace library::detail {

struct BlockPool::Job {
    std::function<void(std::size_t)> fn;
    std::size_t n = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex m;
    std::condition_variable cv;
    std::exception_ptr error;

    // Runs indices until none is left; true when this call finished the last one.
    void work()
    {
        for (;;) {
            // fetch_add hands each index to exactly one thread; threads that draw past n simply
            // stop.
            std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n)
                return;
            try {
                fn(i);
            } catch (...) {
                std::lock_guard lock(m);
                if (!error)
                    error = std::current_exception();
            }
            // Only the thread that finishes the n-th index notifies; holding the mutex keeps the
            // notice from falling between the waiter's check and its sleep.
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
                std::lock_guard lock(m);
                cv.notify_all();
            }
        }
    }
    bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }
};

struct BlockPool::Impl {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::thread> threads;
    bool stopping = false;

    void loop()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping)
                    return;
                job = queue.front();
                // A job whose indices are all claimed is dropped without work, although other
                // threads may still be running its last indices.
                if (job->exhausted()) {
                    queue.pop_front();
                    continue;
                }
            }
            job->work();
            std::lock_guard lock(m);
            // Another worker may already have popped this job, so it is removed only if it is
            // still at the front.
            if (!queue.empty() && queue.front() == job)
                queue.pop_front();
        }
    }
};

BlockPool::BlockPool() : impl_(std::make_unique<Impl>())
{
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 or 1; both give one worker.
    unsigned workers = cores > 1 ? cores - 1 : 1;
    for (unsigned i = 0; i < workers; ++i)
        impl_->threads.emplace_back([this] { impl_->loop(); });
}

BlockPool::~BlockPool()
{
    {
        std::lock_guard lock(impl_->m);
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    for (auto& t : impl_->threads)
        t.join();
}

BlockPool& BlockPool::instance()
{
    static BlockPool pool;
    return pool;
}

std::size_t BlockPool::concurrency() const
{
    return impl_->threads.size() + 1;
}

BlockPool::Handle BlockPool::start(std::size_t n, std::function<void(std::size_t)> fn)
{
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    job->n = n;
    // A job of 0 or 1 indices is not queued; the caller's wait runs it alone.
    if (n > 1) {
        {
            std::lock_guard lock(impl_->m);
            impl_->queue.push_back(job);
        }
        impl_->cv.notify_all();
    }
    return Handle(std::move(job));
}

void BlockPool::run(std::size_t n, std::function<void(std::size_t)> fn)
{
    start(n, std::move(fn)).wait();
}

void BlockPool::Handle::wait()
{
    if (!job_)
        return;
    // Moving job_ out makes a second wait, or the destructor after a wait, return at once.
    std::shared_ptr<Job> job = std::move(job_);
    job->work();
    std::unique_lock lock(job->m);
    // done reaches n only after every fn call has returned, including the calls run by workers.
    job->cv.wait(lock, [&] { return job->done.load(std::memory_order_acquire) >= job->n; });
    if (job->error)
        std::rethrow_exception(job->error);
}

BlockPool::Handle& BlockPool::Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        try {
            wait();
        } catch (...) {
            // The job is only waited for so that its buffers outlive it; its owner abandoned
            // the result (and its error) by replacing the handle.
        }
        job_ = std::move(other.job_);
    }
    return *this;
}

BlockPool::Handle::~Handle()
{
    try {
        wait();
    } catch (...) {
        // A destructor must not raise; an owner that wants the error calls wait() itself.
    }
}

} // namespace library::detail
