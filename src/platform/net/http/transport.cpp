#include "platform/net/http/transport.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/net/http/transport_threads.h"
#include "platform/net/tls/trusted_roots.h"
#include "platform/text/duration.h"

namespace platform::net::http::detail {

namespace {

// Failures in which the request bytes cannot have left this machine: the connection (TCP and TLS) was
// never established, or libcurl refused the URL or its settings before connecting.
bool fails_before_sending(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_NOT_BUILT_IN:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT: return true;
        default: return false;
    }
}

// What a failure says when the process met one of its own limits, which sending again cannot help: out of memory, or
// out of descriptors (libcurl then reports the file or socket it could not open: "Problem with the SSL CA cert",
// "Couldn't connect to server"). Empty when neither was met.
std::string process_limit_met(CURLcode code) {
    if (code == CURLE_OUT_OF_MEMORY) return std::string(memory_limit_cause);
    // Descriptors taken and given back at once: a transfer takes a few (its socket, the CA file it reads), and one
    // that failed with fewer than those left to the process failed for want of them (the transfer's own were closed
    // again as it failed).
    constexpr int kTransferDescriptors = 4;
    std::array<int, kTransferDescriptors> taken{};
    int count = 0;
    int error = 0;
    for (; count < kTransferDescriptors; ++count) {
        taken[static_cast<std::size_t>(count)] = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
        if (taken[static_cast<std::size_t>(count)] < 0) {
            error = errno;
            break;
        }
    }
    for (int i = 0; i < count; ++i) ::close(taken[static_cast<std::size_t>(i)]);
    if (error != EMFILE && error != ENFILE) return {};
    if (error == ENFILE) return "Too many open files in system: the system has no descriptor left";
    std::string text = "Too many open files: the process has run out of descriptors";
    if (struct rlimit limit{}; ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        text += " (ulimit -n " + std::to_string(limit.rlim_cur) + ")";
    }
    return text;
}

std::string curl_cause(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    if (detail != nullptr && detail[0] != '\0') {
        text += ": ";
        text += detail;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    return text;
}

// libcurl fails an answer whose head holds a line beyond CURL_MAX_HTTP_HEADER as out of memory, saying nothing more:
// the limit it met, once the status line has come and before the head has ended.
std::optional<std::string> head_beyond_limit(CURL* easy, CURLcode code, bool head_done) {
    if (code != CURLE_OUT_OF_MEMORY || head_done) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0) return std::nullopt;
    return "the answer's head holds a line longer than " + std::to_string(CURL_MAX_HTTP_HEADER) +
           " bytes, the most a header line may hold";
}

}  // namespace

void finish_with(const std::shared_ptr<Transfer>& transfer, HttpError error) {
    std::function<void()> waiter;
    {
        std::lock_guard lock(transfer->mutex);
        if (transfer->finished) return;
        transfer->finished = true;
        transfer->error = std::move(error);
        waiter = std::move(transfer->waiter);
        transfer->waiter = nullptr;
    }
    wake(std::move(waiter));
}

std::shared_ptr<Transport> Transport::start() {
    std::shared_ptr<Transport> transport(new Transport());
    transport->multi_ = curl_multi_init();
    // A client may be dropped on a pool thread, which must never wait for the transport's last steps (closing
    // its connections, a DNS lookup in progress): the thread ends by itself and is joined later.
    // A multi whose thread did not start (the interpreter exiting, or no thread to be had: that failure is thrown
    // on) is closed here, its connections and wake-up descriptors with it: no thread ever will.
    try {
        if (transport->multi_ != nullptr && !start_transport_thread(transport)) {
            curl_multi_cleanup(std::exchange(transport->multi_, nullptr));
        }
    } catch (...) {
        curl_multi_cleanup(std::exchange(transport->multi_, nullptr));
        throw;
    }
    return transport;
}

void Transport::stop() {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

void Transport::abandon() {
    std::lock_guard lock(mutex_);
    abandoning_ = true;
    stopping_ = true;
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

void Transport::add(std::shared_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && multi_ != nullptr) {
            commands_.push_back({true, std::move(transfer)});
            curl_multi_wakeup(multi_);
            return;
        }
    }
    finish_with(transfer, HttpError(HttpErrorKind::Canceled, transfer->url, "the client is closed"));
}

void Transport::remove(std::shared_ptr<Transfer> transfer) {
    std::lock_guard lock(mutex_);
    if (stopping_ || multi_ == nullptr) return;
    commands_.push_back({false, std::move(transfer)});
    curl_multi_wakeup(multi_);
}

void Transport::finish(const std::shared_ptr<Transfer>& transfer, CURLcode code) {
    std::function<void()> waiter;
    {
        std::lock_guard lock(transfer->mutex);
        if (transfer->finished) return;
        transfer->finished = true;
        if (transfer->resend_refused) {
            transfer->error = HttpError(HttpErrorKind::Request, transfer->url, std::string(resend_refused_cause));
        } else if (code != CURLE_OK) {
            const std::optional<std::string> head_limit = head_beyond_limit(transfer->easy, code, transfer->head_done);
            std::string cause = head_limit.value_or(curl_cause(code, transfer->error_buffer));
            // (libcurl's "out of memory" for a head line beyond its limit is the answer's fault, not the process's.)
            const std::string limit = head_limit ? std::string() : process_limit_met(code);
            const auto met = limit.empty() ? HttpError::Limit::None : HttpError::Limit::ProcessMet;
            if (!limit.empty()) cause = limit + ": " + cause;
            if (code == CURLE_PEER_FAILED_VERIFICATION && transfer->untrusted_note) {
                long verified = 0;
                curl_easy_getinfo(transfer->easy, CURLINFO_SSL_VERIFYRESULT, &verified);
                if (tls::roots_refused(verified)) cause += *transfer->untrusted_note;
            }
            if (transfer->head_done) {
                transfer->error = HttpError(HttpErrorKind::Body, "", std::move(cause), met);
            } else {
                curl_off_t request_bytes = 0;
                curl_easy_getinfo(transfer->easy, CURLINFO_REQUEST_SIZE, &request_bytes);
                // A failed reconnect after libcurl resent on a stale pooled connection still counts as sent.
                HttpErrorKind kind =
                    fails_before_sending(code) && request_bytes == 0 ? HttpErrorKind::Connect : HttpErrorKind::Request;
                transfer->error = HttpError(kind, transfer->url, std::move(cause), met);
            }
        } else if (!transfer->head_done) {
            transfer->error =
                HttpError(HttpErrorKind::Request, transfer->url, "the connection ended without a response");
        }
        waiter = std::move(transfer->waiter);
        transfer->waiter = nullptr;
    }
    wake(std::move(waiter));
}

int Transport::end_stalled_bodies(int longest_wait_ms) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    auto wait = milliseconds(longest_wait_ms);
    for (auto it = active_.begin(); it != active_.end();) {
        const auto& transfer = it->second;
        if (!transfer->body_stall_limit || !transfer->head_seen) {
            ++it;
            continue;
        }
        const auto due = transfer->last_body_progress + *transfer->body_stall_limit;
        if (due > now) {
            wait = std::min(wait, ceil<milliseconds>(due - now));
            ++it;
            continue;
        }
        // Removing the unfinished transfer closes its connection.
        curl_multi_remove_handle(multi_, it->first);
        auto stalled = std::move(it->second);
        it = active_.erase(it);
        std::string cause(body_stall_cause);
        platform::text::write_duration_debug(cause, *stalled->body_stall_limit);
        finish_with(stalled, HttpError(HttpErrorKind::BodyTimeout, "", std::move(cause)));
    }
    return static_cast<int>(wait.count());
}

void Transport::run() {
    pthread_setname_np(pthread_self(), "kn-http");
    if (multi_ == nullptr) return;
    for (;;) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            commands.swap(commands_);
        }
        for (auto& command : commands) {
            CURL* easy = command.transfer->easy;
            if (command.add) {
                if (curl_multi_add_handle(multi_, easy) == CURLM_OK) {
                    active_.emplace(easy, std::move(command.transfer));
                } else {
                    finish_with(command.transfer, HttpError(HttpErrorKind::Connect, command.transfer->url,
                                                            "the transfer could not be started"));
                }
            } else if (auto found = active_.find(easy); found != active_.end()) {
                // Removing an unfinished transfer closes its connection rather than returning it to the pool.
                curl_multi_remove_handle(multi_, easy);
                auto transfer = std::move(found->second);
                active_.erase(found);
                finish_with(transfer, HttpError(HttpErrorKind::Canceled, transfer->url, "the transfer was cancelled"));
            }
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            CURLcode code = message->data.result;
            auto found = active_.find(easy);
            if (found == active_.end()) continue;
            auto transfer = std::move(found->second);
            active_.erase(found);
            curl_multi_remove_handle(multi_, easy);
            finish(transfer, code);
        }
        const int wait_ms = end_stalled_bodies(1000);
        curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
    }

    bool abandoning = false;
    std::vector<Command> left;
    {
        std::lock_guard lock(mutex_);
        abandoning = abandoning_;
        if (!abandoning) left.swap(commands_);
    }
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        if (!abandoning)
            finish_with(transfer, HttpError(HttpErrorKind::Canceled, transfer->url, "the client is closed"));
    }
    if (!abandoning) active_.clear();
    for (auto& command : left) {
        if (command.add) {
            finish_with(command.transfer,
                        HttpError(HttpErrorKind::Canceled, command.transfer->url, "the client is closed"));
        }
    }
    left.clear();
    close_pool();
}

void Transport::close_pool() {
    CURLM* multi = nullptr;
    {
        // Once stopping, no other thread touches the multi handle; taking it under the lock also waits out
        // a wake-up that was under way when the stop came.
        std::lock_guard lock(mutex_);
        multi = std::exchange(multi_, nullptr);
    }
    if (multi != nullptr) curl_multi_cleanup(multi);
}

}  // namespace platform::net::http::detail
