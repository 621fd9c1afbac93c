#pragma once

// Internal: the transport thread of one client. It owns a libcurl multi handle (the client's connection
// pool) and is the only thread that touches it.

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/http/transfer.h"

namespace platform::net::http::detail {

class Transport {
public:
    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Ends every transfer with Canceled and joins the thread. Idempotent.
    void stop();

    void add(std::shared_ptr<Transfer> transfer);
    void remove(std::shared_ptr<Transfer> transfer);

private:
    struct Command {
        bool add;
        std::shared_ptr<Transfer> transfer;
    };

    void run();
    void finish(const std::shared_ptr<Transfer>& transfer, CURLcode code);
    // Ends the transfers whose body stalled beyond their limit; returns how long the next poll may wait.
    int end_stalled_bodies(int longest_wait_ms);

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopping_ = false;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;  // transport thread only
    std::thread thread_;
};

// Finishes a transfer that never reached (or has left) the multi handle with the given error.
void finish_with(const std::shared_ptr<Transfer>& transfer, HttpError error);

}  // namespace platform::net::http::detail
