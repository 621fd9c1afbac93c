#pragma once

// Internal: the transport thread of one client. It owns a libcurl multi handle (the client's connection
// pool) and is the only thread that drives it. The thread ends by itself once stopped; it is joined without
// waiting afterwards, or at exit (transport_threads.h).

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/net/http/transfer.h"

namespace platform::net::http::detail {

class Transport {
public:
    // Starts the transport thread. The transport is kept until its thread has ended, so stopping never waits
    // for it. Once the process is exiting no thread is started and the transport refuses every transfer.
    static std::shared_ptr<Transport> start();
    ~Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Ends every transfer with Canceled (on the transport thread, shortly after) and lets the thread close
    // the pool and exit by itself. Never blocks, so it is safe on any thread, pool threads included.
    // Idempotent.
    void stop();
    // At exit: stops the thread without ending the transfers in flight (nothing may resume their coroutines
    // any more); they stay with the transport. Their connections are closed with the pool.
    void abandon();

    void add(std::shared_ptr<Transfer> transfer);
    void remove(std::shared_ptr<Transfer> transfer);

    // The transport thread's body.
    void run();

private:
    Transport() = default;

    struct Command {
        bool add;
        std::shared_ptr<Transfer> transfer;
    };

    void close_pool();
    void finish(const std::shared_ptr<Transfer>& transfer, CURLcode code);
    // Ends the transfers whose body stalled beyond their limit; returns how long the next poll may wait.
    int end_stalled_bodies(int longest_wait_ms);

    // Created before the thread starts; cleaned up by the thread once `stopping` is set (only then is
    // nobody else using it: other threads wake it only under `mutex_` while not stopping).
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopping_ = false;
    bool abandoning_ = false;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;  // transport thread only
};

// Finishes a transfer that never reached (or has left) the multi handle with the given error.
void finish_with(const std::shared_ptr<Transfer>& transfer, HttpError error);

}  // namespace platform::net::http::detail
