#pragma once
// The small worker pool of the block codec and the file checksum: runs the indices 0..n-1 of a
// job on every core. The caller works on its own job too, so a job always finishes even when
// the workers are busy with jobs of other sessions; jobs of several callers share the workers.
#include <cstddef>
#include <functional>
#include <memory>

namespace library::detail {

class BlockPool {
public:
    struct Job;
    // A started job; wait() helps to run it and returns when every index is done. The first
    // exception of any index is rethrown by wait(); the other indices still run.
    class Handle {
    public:
        Handle() = default;
        explicit Handle(std::shared_ptr<Job> job) : job_(std::move(job)) {}
        Handle(Handle&&) noexcept = default;
        Handle& operator=(Handle&&) noexcept;
        ~Handle(); // waits, so no job outlives what its function refers to
        void wait();
        bool valid() const { return job_ != nullptr; }

    private:
        std::shared_ptr<Job> job_;
    };

    // The process-wide pool: one worker fewer than the cores, at least one.
    static BlockPool& instance();
    // The number of threads a job can run on (workers plus the caller).
    std::size_t concurrency() const;

    // Starts fn(0..n-1) on the workers; the caller may do other work before wait().
    Handle start(std::size_t n, std::function<void(std::size_t)> fn);
    // start + wait.
    void run(std::size_t n, std::function<void(std::size_t)> fn);

    ~BlockPool();

private:
    BlockPool();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace library::detail
