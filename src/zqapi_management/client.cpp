#include "zqapi_management/client.h"

#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <sstream>

#include <functional>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include "platform/log/log.h"
#include "platform/process/fork.h"
#include "platform/text/debug.h"
#include "platform/text/excerpt.h"
#include "zqapi_management/codec.h"
#include "zqapi_management/proto/services.pb.h"

namespace zqapi_management {

namespace asio = boost::asio;
namespace services = zq::management::services;

namespace detail {

struct Connection {
    std::shared_ptr<grpc::Channel> channel;
    // Generic: the answer's bytes are decoded by this library's strict decoder, which names what does not read,
    // rather than by libprotobuf's parser, which sets a field of the wrong wire type aside as unknown.
    std::unique_ptr<grpc::GenericStub> stub;
    std::string token;
    ClientOptions options;
};

}  // namespace detail

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {

// A completion queue hands each tag to the thread that drains it with synchronisation of gRPC's own, which
// ThreadSanitizer cannot see in Debian's gRPC (not built with it): the hand-off is told to it, so that what the
// tag carries is checked as any other hand-off of ours.
void tag_handed_over([[maybe_unused]] void* tag) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(tag);
#endif
}
void tag_taken_over([[maybe_unused]] void* tag) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(tag);
#endif
}

constexpr std::string_view kShutDown = "transport error: the management client is shut down";
constexpr std::string_view kForkedCall =
    "the management client was in use before this process was forked; gRPC does not work in a forked child";
constexpr std::string_view kLogTarget = "zqapi_management";
constexpr std::chrono::seconds kGrpcEndWait{10};
constexpr std::string_view kGetSecretsByUser = "/zq.management.services.SecretService/GetSecretsByUser";
constexpr int kInternal = 13;

// The bytes of a message as gRPC carries them.
grpc::ByteBuffer message_bytes(const google::protobuf::Message& message) {
    const std::string bytes = encode_to_string(message);
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

// The answer's bytes read strictly; a call status naming what does not read.
std::expected<services::GetSecretsByUserResponse, CallStatus> read_answer(const grpc::ByteBuffer& answer) {
    grpc::Slice whole;
    if (!answer.DumpToSingleSlice(&whole).ok()) return services::GetSecretsByUserResponse{};  // an empty answer
    const std::string_view bytes(reinterpret_cast<const char*>(whole.begin()), whole.size());
    auto decoded = decode<services::GetSecretsByUserResponse>(bytes);
    if (!decoded) return std::unexpected(CallStatus{kInternal, decoded.error().display()});
    return std::move(*decoded);
}

constexpr std::string_view kCodeNames[] = {
    "Ok",       "Cancelled",       "Unknown",          "InvalidArgument",   "DeadlineExceeded",
    "NotFound", "AlreadyExists",   "PermissionDenied", "ResourceExhausted", "FailedPrecondition",
    "Aborted",  "OutOfRange",      "Unimplemented",    "Internal",          "Unavailable",
    "DataLoss", "Unauthenticated",
};

// The trusted roots when the caller gives no CA: SSL_CERT_FILE, else OpenSSL's default certificate file.
std::string system_roots() {
    const char* configured = std::getenv("SSL_CERT_FILE");
    const std::string path = configured != nullptr && *configured != '\0' ? configured : X509_get_default_cert_file();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A gRPC text metadata value: printable ASCII and horizontal tabs only.
bool valid_metadata_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 32 && byte != 127) || byte == 9;
    });
}

CallStatus status_of(const grpc::Status& status, const grpc::ClientContext* context) {
    CallStatus out{static_cast<int>(status.error_code()), status.error_message(), status.error_details(), {}};
    if (context != nullptr) {
        for (const auto* metadata : {&context->GetServerInitialMetadata(), &context->GetServerTrailingMetadata()}) {
            for (const auto& [key, value] : *metadata) {
                out.metadata.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
            }
        }
    }
    return out;
}

// One call in flight. gRPC's callback only passes it on: the waiting coroutine's executor gets the last
// reference, never a gRPC thread. Releasing a channel's last reference from inside its own completion callback
// shuts down and frees the completion queue that the very thread is still draining.
struct CallState {
    std::shared_ptr<detail::Connection> connection;
    grpc::ClientContext context;
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
    grpc::Status status;
    // Posts the state back to the waiting coroutine; empty once used.
    std::move_only_function<void(std::shared_ptr<CallState>)> complete;
};

// Wraps a completion handler: called once from any thread, it posts the result to the handler's executor, which
// keeps its context's work until then (a gRPC wait is no Asio I/O).
template <class Result, class Handler>
std::move_only_function<void(Result)> poster(Handler handler) {
    const asio::any_io_executor executor =
        asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    return [handler = std::move(handler), executor](Result result) mutable {
        asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
            asio::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(std::move(result));
        });
    };
}

struct StartCall {
    std::shared_ptr<CallState> call;

    template <class Handler>
    void operator()(Handler&& handler) const {
        auto slot = asio::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
            // Cancelling the awaitable cancels the call; gRPC then completes it with Cancelled.
            slot.assign([weak = std::weak_ptr<CallState>(call)](asio::cancellation_type) {
                if (auto call = weak.lock()) call->context.TryCancel();
            });
        }
        call->complete = poster<std::shared_ptr<CallState>>(std::forward<Handler>(handler));
        call->connection->stub->UnaryCall(&call->context, std::string(kGetSecretsByUser), grpc::StubOptions(),
                                          &call->request, &call->response, [state = call](grpc::Status status) mutable {
                                              // On a gRPC thread: the state, with its channel, moves on to the
                                              // coroutine's executor.
                                              state->status = std::move(status);
                                              auto complete = std::move(state->complete);
                                              complete(std::move(state));
                                          });
    }
};

// What this library holds of gRPC between calls: one completion queue for channel connectivity, drained by one
// thread of ours (it only hands each change to the waiting coroutine's executor; polling that queue is also what
// drives a channel's connection attempt, which nothing else polls before the first call), and the calls and
// watches in flight; it also knows the channels made, to tell when gRPC may end. Started by the first connect and never
// destroyed with the statics: `shutdown()` ends it while gRPC is still whole, and nothing here touches gRPC afterwards.
class Library {
public:
    static Library& instance() {
        static Library* const first = current = new Library;
        (void)first;
        return *current;
    }

    // gRPC's threads and ours are gone in a forked child: one whose parent used gRPC gets a library that is shut
    // down (lookups fail at once, its exit waits for nothing); one whose parent never did may start gRPC itself.
    // The parent's library is left as it is.
    static void forget_parent() noexcept {
        Library* parent = current;
        if (parent == nullptr) return;
        const bool used = parent->queue_ != nullptr || !parent->channels_.empty() || !parent->calls_.empty();
        auto* fresh = new Library;
        fresh->closed_ = used;
        fresh->forked_ = used;
        current = fresh;
    }

    // Whether it was closed by a fork rather than by `shutdown()`.
    bool forked() {
        std::lock_guard lock(mutex_);
        return forked_;
    }

    struct Watch {
        std::shared_ptr<grpc::Channel> channel;  // kept until gRPC has reported, also after a cancelled wait
        std::mutex mutex;
        std::move_only_function<void(bool)> complete;  // empty once used
    };

    bool closed() {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Completes with true when the channel left `state`; false at the deadline, when cancelled or shut down.
    template <class Token>
    auto wait(std::shared_ptr<grpc::Channel> channel, grpc_connectivity_state state,
              std::chrono::system_clock::time_point deadline, Token&& token) {
        return asio::async_initiate<Token, void(bool)>(
            [this, channel = std::move(channel), state, deadline](auto handler) {
                auto watch = std::make_shared<Watch>();
                watch->channel = channel;
                auto slot = asio::get_associated_cancellation_slot(handler);
                watch->complete = poster<bool>(std::move(handler));
                if (slot.is_connected()) {
                    slot.assign([weak = std::weak_ptr<Watch>(watch)](asio::cancellation_type) {
                        if (auto w = weak.lock()) complete(*w, false);
                    });
                }
                std::lock_guard lock(mutex_);
                if (closed_) {
                    complete(*watch, false);
                    return;
                }
                if (!queue_) {
                    queue_ = std::make_unique<grpc::CompletionQueue>();
                    thread_ = std::thread([queue = queue_.get()] { drain(*queue); });
                }
                std::erase_if(watches_, [](const auto& w) { return w.expired(); });
                watches_.push_back(watch);
                auto* tag = new std::shared_ptr<Watch>(watch);
                tag_handed_over(tag);
                channel->NotifyOnStateChange(state, deadline, queue_.get(), tag);
            },
            token);
    }

    void add_channel(const std::shared_ptr<grpc::Channel>& channel) {
        std::lock_guard lock(mutex_);
        std::erase_if(channels_, [](const auto& c) { return c.expired(); });
        channels_.push_back(channel);
    }

    // Registers a call before it starts, so that a shutdown cancels it; false once shut down.
    bool add_call(const std::shared_ptr<CallState>& call) {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        std::erase_if(calls_, [](const auto& c) { return c.expired(); });
        calls_.push_back(call);
        return true;
    }

    void shutdown() {
        std::unique_ptr<grpc::CompletionQueue> queue;
        std::thread thread;
        std::vector<std::weak_ptr<Watch>> watches;
        std::vector<std::weak_ptr<CallState>> calls;
        std::vector<std::weak_ptr<grpc::Channel>> channels;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            queue = std::move(queue_);
            thread = std::move(thread_);
            watches = std::move(watches_);
            calls = std::move(calls_);
            channels = std::move(channels_);
        }
        for (const auto& weak : calls) {
            if (auto call = weak.lock()) call->context.TryCancel();
        }
        for (const auto& weak : watches) {
            if (auto watch = weak.lock()) complete(*watch, false);
        }
        if (queue) {
            // gRPC reports each pending watch before the queue runs dry: at the latest at its deadline.
            queue->Shutdown();
            if (thread.joinable()) thread.join();
            queue.reset();
        }
        if (!channels.empty()) wait_for_grpc_to_end(channels);  // only once a channel was made: gRPC is in use
    }

private:
    Library() = default;

    static void complete(Watch& watch, bool changed) {
        std::move_only_function<void(bool)> complete;
        {
            std::lock_guard lock(watch.mutex);
            complete = std::move(watch.complete);
        }
        if (complete) complete(changed);
    }

    // gRPC ends itself and its threads when its last object goes, which may come after ours: a connection attempt
    // that failed keeps its subchannel until the retry timer fires, and then a thread of gRPC's ended the library
    // while the process was exiting. Waits for that, bounded. A channel of ours still held (by the task of a
    // lookup in flight on a stopped runtime) keeps gRPC whole and idle until the process ends: not waited for.
    static void wait_for_grpc_to_end(const std::vector<std::weak_ptr<grpc::Channel>>& channels) {
        if (std::ranges::any_of(channels, [](const auto& c) { return !c.expired(); })) {
            KN_LOG_WARN(kLogTarget, "A management channel is still in use at shutdown; gRPC is left running");
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kGrpcEndWait;
        while (grpc_is_initialized() != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (grpc_is_initialized() != 0) {
            KN_LOG_WARN(kLogTarget, "gRPC is still in use {}s after the management client shut down",
                        kGrpcEndWait.count());
        }
    }

    static void drain(grpc::CompletionQueue& queue) {
        void* tag = nullptr;
        bool ok = false;
        while (queue.Next(&tag, &ok)) {
            tag_taken_over(tag);
            std::unique_ptr<std::shared_ptr<Watch>> watch(static_cast<std::shared_ptr<Watch>*>(tag));
            complete(**watch, ok);
        }
    }

    static inline Library* current = nullptr;  // never destroyed with the statics, see above

    std::mutex mutex_;
    bool closed_ = false;
    bool forked_ = false;  // closed because gRPC was in use before this process was forked
    std::unique_ptr<grpc::CompletionQueue> queue_;
    std::thread thread_;
    std::vector<std::weak_ptr<Watch>> watches_;
    std::vector<std::weak_ptr<CallState>> calls_;
    std::vector<std::weak_ptr<grpc::Channel>> channels_;
};

[[maybe_unused]] const bool grpc_fork_step = (platform::process::on_fork_child(&Library::forget_parent), true);

}  // namespace

void shutdown() { Library::instance().shutdown(); }

std::string_view status_code_name(int code) {
    if (code >= 0 && code < static_cast<int>(std::size(kCodeNames))) return kCodeNames[code];
    return "Unknown";
}

std::string CallStatus::summary() const {
    std::string out(status_code_name(code));
    if (!message.empty()) out += ": " + platform::text::excerpt(message);
    return out;
}

std::string CallStatus::display() const {
    std::string out = "status: ";
    out += status_code_name(code);
    out += ", message: ";
    platform::text::write_str_debug(out, message);
    out += ", details: [";
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(static_cast<unsigned char>(details[i]));
    }
    out += "], metadata: {";
    for (std::size_t i = 0; i < metadata.size(); ++i) {
        if (i) out += ", ";
        platform::text::write_str_debug(out, metadata[i].first);
        out += ": ";
        platform::text::write_str_debug(out, metadata[i].second);
    }
    out += '}';
    return out;
}

platform::async::Awaitable<std::expected<ManagementClient, ConnectionError>> ManagementClient::connect(
    std::string url, std::optional<std::string> ca_certificate, std::string token, ClientOptions options) {
    auto endpoint = parse_endpoint(url);
    if (!endpoint) co_return std::unexpected(std::move(endpoint.error()));
    if (!endpoint->tls && !is_loopback_host(endpoint->host)) {
        co_return std::unexpected(ConnectionError{
            "transport error: plain http is allowed only to a loopback address; credentials are not sent in clear "
            "text"});
    }

    if (Library::instance().closed()) {
        co_return std::unexpected(ConnectionError{
            Library::instance().forked() ? "transport error: " + std::string(kForkedCall) : std::string(kShutDown)});
    }

    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (endpoint->tls) {
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = ca_certificate ? *ca_certificate : system_roots();
        if (tls.pem_root_certs.empty())
            co_return std::unexpected(ConnectionError{"transport error: no trusted root certificates"});
        credentials = grpc::SslCredentials(tls);
    } else {
        credentials = grpc::InsecureChannelCredentials();
    }
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
    auto connection = std::make_shared<detail::Connection>();
    connection->channel = grpc::CreateCustomChannel(endpoint->target(), credentials, arguments);
    Library::instance().add_channel(connection->channel);
    connection->stub = std::make_unique<grpc::GenericStub>(connection->channel);
    connection->token = std::move(token);
    connection->options = options;

    const auto deadline = std::chrono::system_clock::now() + options.connect_timeout;
    for (;;) {
        const grpc_connectivity_state state = connection->channel->GetState(true);
        if (state == GRPC_CHANNEL_READY) break;
        if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN)
            co_return std::unexpected(ConnectionError{"transport error"});
        std::shared_ptr<grpc::Channel> channel = connection->channel;  // a named argument: see get_secrets_by_user
        const bool changed =
            co_await Library::instance().wait(std::move(channel), state, deadline, asio::use_awaitable);
        if (!changed) co_return std::unexpected(ConnectionError{"transport error"});
    }

    ManagementClient client;
    client.secret_service_.connection_ = std::move(connection);
    co_return client;
}

platform::async::Awaitable<std::expected<std::vector<SecretEntry>, CallStatus>>
SecretServiceClient::get_secrets_by_user() const {
    const std::string authorization = "Token " + connection_->token;
    if (!valid_metadata_value(authorization)) co_return std::unexpected(CallStatus{13, "Failed to parse metadata"});

    auto call = std::make_shared<CallState>();
    call->connection = connection_;
    call->request = message_bytes(services::GetSecretsByUserRequest{});
    call->context.set_deadline(std::chrono::system_clock::now() + connection_->options.call_timeout);
    call->context.AddMetadata("authorization", authorization);
    if (!Library::instance().add_call(call)) {
        co_return std::unexpected(
            CallStatus{14, Library::instance().forked() ? std::string(kForkedCall) : "management client is shut down"});
    }
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice (docs/decisions.md).
    StartCall start{call};
    const std::shared_ptr<CallState> done =
        co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::shared_ptr<CallState>)>(
            std::move(start), asio::use_awaitable);
    if (!done->status.ok()) co_return std::unexpected(status_of(done->status, &done->context));
    auto answer = read_answer(done->response);
    if (!answer) co_return std::unexpected(std::move(answer.error()));

    std::vector<SecretEntry> secrets;
    secrets.reserve(answer->secrets_size());
    for (const auto& secret : answer->secrets()) {
        SecretEntry entry;
        if (secret.has_secret()) {
            entry.secret_id = secret.secret().id();
            if (!secret.secret().email().empty()) entry.owner_email = secret.secret().email();
        }
        for (const auto& [key, value] : secret.values()) entry.values_json.emplace(key, value_to_json(value));
        secrets.push_back(std::move(entry));
    }
    co_return secrets;
}

}  // namespace zqapi_management
