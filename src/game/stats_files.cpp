// The writer thread of the statistics files: a slow disk (each file is
// synced before its rename) never holds a frame up.
#include "game/stats_files.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "console/con.h"
#include "core/files.h"
#include "core/helpers.h"
#include "game/game.h"
#include "game/stats.h"

namespace zk {

namespace {

struct Job {
    String path;  // absolute: the working folder may change before it is written
    std::string bytes;
    std::function<std::string()> make;  // makes `bytes` first when set
    String error;                       // the line's start when `make` fails
    String failed;     // the line when the file could not be written
    String written;    // the start of the line when it was ("" for none)
    int32_t spent_ms = 0;
    bool published = false;  // a page for a web server: the umask's permissions
};

class Writer {
public:
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        work_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void start() {
        std::lock_guard<std::mutex> lock(m_);
        start_locked();
    }

    void add(Job job) {
        std::lock_guard<std::mutex> lock(m_);
        start_locked();
        jobs_.push_back(std::move(job));
        ++pending_;
        work_.notify_one();
    }

    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

    std::vector<String> take_lines() {
        std::vector<String> out;
        if (!has_lines_.load(std::memory_order_acquire)) return out;
        std::lock_guard<std::mutex> lock(m_);
        out.swap(lines_);
        has_lines_.store(false, std::memory_order_release);
        return out;
    }

private:
    void start_locked() {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything is written
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            const auto start = std::chrono::steady_clock::now();
            String line = make(job);
            if (line.empty()) {
                const bool ok = job.published ? write_file_atomic_published(job.path, job.bytes)
                                              : write_file_atomic(job.path, job.bytes);
                const auto spent =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                line = !ok                  ? job.failed
                       : job.written.empty() ? String()
                                             : job.written + str(static_cast<int64_t>(job.spent_ms + spent)) + u" ms!";
            }
            lock.lock();
            if (!line.empty()) {
                lines_.push_back(std::move(line));
                has_lines_.store(true, std::memory_order_release);
            }
            --pending_;
            done_.notify_all();
        }
    }

    // Makes the job's content when it has a maker: "" when done, else the
    // line that tells why not.
    static String make(Job& job) {
        if (!job.make) return String();
        try {
            job.bytes = job.make();
            return String();
        } catch (const std::exception& e) {
            return job.error + from_utf8_or_latin1(e.what());
        } catch (...) {
            return job.error + u"unknown error";
        }
    }

    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<Job> jobs_;
    std::vector<String> lines_;
    std::atomic<bool> has_lines_{false};
    int pending_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer w;
    return w;
}

String absolute(StringView path) {
    if (!path.empty() && (path[0] == u'/' || path[0] == u'\\')) return String(path);
    char here[4096];
    if (!::getcwd(here, sizeof here)) return String(path);
    return from_utf8_or_latin1(here) + u"/" + String(path);
}

}  // namespace

void stats_save_behind() {
    stats_write_behind = true;
    try {
        stats_save();  // ranks the accounts first, also when none were loaded
        stats_generateoutput();
    } catch (...) {
        stats_write_behind = false;
        throw;
    }
    stats_write_behind = false;
}

void stats_files_start() { writer().start(); }

void stats_files_write_later(StringView path, std::string bytes, const String& failed, const String& written,
                             int32_t spent_ms) {
    writer().add(Job{absolute(path), std::move(bytes), nullptr, String(), failed, written, spent_ms});
}

void stats_files_make_later(StringView path, std::function<std::string()> make, const String& failed,
                            const String& written, const String& error, int32_t spent_ms) {
    // Only the statistics page is made here, and it is meant to be published.
    writer().add(Job{absolute(path), std::string(), std::move(make), error, failed, written, spent_ms, true});
}

void stats_files_poll() {
    for (const auto& line : writer().take_lines()) con(line);
}

void stats_files_wait() {
    writer().wait();
    stats_files_poll();
}

}  // namespace zk
