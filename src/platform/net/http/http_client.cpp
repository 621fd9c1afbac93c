/*
 * Turns a Request into a configured libcurl handle, hands it to the client's transport and waits
 * for the response head. libcurl's callbacks fill a shared Transfer: header lines are gathered
 * privately and published under the transfer's mutex once the final head is complete, while body
 * bytes are appended under the same mutex. The awaiting coroutine sleeps until a callback takes
 * its waiter and wakes it, then reads the outcome under that mutex. Once the head is there, the
 * Transfer passes to the Response, through which the body is read.
 */
#include "platform/net/http/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <cstdlib>
#include <mutex>

#include "platform/net/http/transfer.h"
#include "platform/net/tls/trusted_roots.h"
#include "platform/net/http/transport.h"
#include "platform/net/http/transport_threads.h"

namespace platform::net::http {

namespace asio = boost::asio;
using detail::Transfer;

namespace {

constexpr const char* tls12_ciphers =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* tls13_ciphers = "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";

// Global initialization has to precede other libcurl use; call_once makes clients constructed at
// the same time wait for it.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view trim_header_text(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // libcurl passes header lines with their line ending, so CR and LF are trimmed here too.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_loopback_host(std::string_view host) {
    if (iequals(host, "localhost")) return true;
    // A URL writes an IPv6 host as [::1], but inet_pton accepts only the bare address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// Scheme and host of the URL, or why it cannot be used.
std::expected<std::pair<std::string, std::string>, std::string> scheme_and_host(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return std::unexpected("out of memory");
    std::expected<std::pair<std::string, std::string>, std::string> result;
    // No default scheme is allowed for, so a URL without one is an error rather than a guess.
    CURLUcode code = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS);
    char* scheme = nullptr;
    char* host = nullptr;
    if (code == CURLUE_OK) code = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    if (code == CURLUE_OK) code = curl_url_get(parsed, CURLUPART_HOST, &host, 0);
    if (code == CURLUE_OK) {
        result = std::pair<std::string, std::string>(lower(scheme), host);
    } else {
        result = std::unexpected(std::string("invalid URL: ") + curl_url_strerror(code));
    }
    // Reached on success and failure alike: the result holds copies by now, and curl_free accepts
    // null for a part that was not obtained.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return result;
}

// A body announced by its Content-Length gets its whole buffer at once, so a large download is not copied
// on every growth and never holds twice its size. The announcement is the peer's word: past this bound the
// buffer grows as the bytes arrive.
constexpr std::size_t max_reserved_body = 1024u * 1024 * 1024;

void reserve_announced_body(std::string& body, std::uint16_t status, const std::vector<Header>& headers) {
    const auto length = announced_body_length(status, headers);
    if (!length) return;
    try {
        // An announced 5 GiB reserves 1 GiB. Reserving only saves copies, so a failed allocation
        // does not end the transfer.
        body.reserve(std::min(*length, max_reserved_body));
    } catch (const std::bad_alloc&) {
        // Left to grow as the bytes arrive.
    }
}

// Called by libcurl for each header line, including status lines and the blank line that ends a
// head. Returning anything but the full length would make libcurl fail the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (transfer->head_seen) return length;  // trailers are not part of the head
    if (line.starts_with("HTTP/")) {
        // A new status line starts a new head, so fields from an earlier one must not leak into
        // it.
        transfer->incoming_headers.clear();
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200) {  // interim response: its head is not the answer
            transfer->incoming_headers.clear();
            return length;
        }
        transfer->head_seen = true;
        // The stall limit counts from the head until the first body bytes arrive.
        transfer->last_body_progress = std::chrono::steady_clock::now();
        std::function<void()> waiter;
        {
            std::lock_guard lock(transfer->mutex);
            transfer->status = static_cast<std::uint16_t>(code);
            transfer->headers = std::move(transfer->incoming_headers);
            reserve_announced_body(transfer->body, transfer->status, transfer->headers);
            transfer->head_done = true;
            // The waiter is taken out under the lock but called after it is released, because the
            // woken coroutine locks the same mutex. It is cleared explicitly since a moved-from
            // std::function has no specified state.
            waiter = std::move(transfer->waiter);
            transfer->waiter = nullptr;
        }
        detail::wake(std::move(waiter));
        return length;
    }
    // A line starting with a blank continues the previous value: "X: a" followed by "  b" gives "a
    // b".
    if ((line.front() == ' ' || line.front() == '\t') && !transfer->incoming_headers.empty()) {
        auto& value = transfer->incoming_headers.back().value;  // obsolete line folding
        value += ' ';
        value += trim_header_text(line);
        return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    // Names are stored in lower case, whatever case the server used.
    transfer->incoming_headers.push_back(
        Header{lower(line.substr(0, colon)), std::string(trim_header_text(line.substr(colon + 1)))});
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // An empty call is not progress and must not put off the stall limit.
    if (length != 0) transfer->last_body_progress = std::chrono::steady_clock::now();
    std::function<void()> waiter;
    {
        std::lock_guard lock(transfer->mutex);
        transfer->body.append(data, length);
        // Zero means nobody waits for a body size. Otherwise the waiter is woken only once enough
        // bytes are there, not for every chunk.
        if (transfer->wake_at_bytes != 0 && transfer->body.size() >= transfer->wake_at_bytes) {
            waiter = std::move(transfer->waiter);
            transfer->waiter = nullptr;
        }
    }
    detail::wake(std::move(waiter));
    return length;
}

// Called by libcurl each time it is about to send the request on a connection. A second call means libcurl
// is resending it on its own: after a reused keep-alive connection ended before any answer byte ("Connection
// died, retrying a fresh connect"), or to replay it after an interim refusal (417, authentication). The first
// request may have been carried out, so only a request that may be repeated goes out again.
// A sender that has already given up on the request (its gate withdrawn) keeps it from going out at all.
int before_each_send(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    // Opening the gate comes before the send is counted, so a withdrawn request leaves `sends`
    // unchanged.
    if (transfer->gate && !transfer->gate->open()) return CURL_PREREQFUNC_ABORT;
    ++transfer->sends;
    if (transfer->sends == 1 || transfer->resendable) return CURL_PREREQFUNC_OK;
    // The abort code is the same as for a withdrawn gate; this flag tells the two apart.
    transfer->resend_refused = true;
    return CURL_PREREQFUNC_ABORT;
}

HttpError refused(HttpErrorKind kind, const Request& request, std::string cause) {
    return HttpError(kind, request.url, std::move(cause));
}

// Builds the libcurl handle for the request, or refuses the request before anything is sent.
std::expected<std::shared_ptr<Transfer>, HttpError> prepare(Request& request, const ClientOptions& options,
                                                            const std::string& ca_file) {
    for (const auto& header : request.headers) {
        if (auto reason = header_refusal(header.name, header.value)) {
            // The value is never echoed (it may be a credential); a valid name helps find the culprit.
            if (!header_refusal(header.name, "")) *reason += " of header " + header.name;
            return std::unexpected(refused(HttpErrorKind::Builder, request, *reason));
        }
    }
    auto target = scheme_and_host(request.url);
    if (!target) return std::unexpected(refused(HttpErrorKind::Connect, request, target.error()));
    const auto& [scheme, host] = *target;
    const bool plain = scheme == "http";
    if (scheme != "https" && !(plain && options.allow_plain_http_to_loopback && is_loopback_host(host))) {
        return std::unexpected(refused(HttpErrorKind::Connect, request, "invalid URL, scheme is not https"));
    }

    auto transfer = std::make_shared<Transfer>();
    // The URL moves out of the request here, so later errors must name transfer->url. Headers and
    // method stay behind and are read below.
    transfer->url = std::move(request.url);
    transfer->request_body = std::move(request.body);
    transfer->body_stall_limit = options.body_stall_limit;
    transfer->resendable = may_resend(request);
    transfer->gate = std::move(request.gate);
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr)
        return std::unexpected(HttpError(HttpErrorKind::Connect, transfer->url,
                                         std::string(memory_limit_cause) + ": out of memory",
                                         HttpError::Limit::ProcessMet));
    CURL* easy = transfer->easy;

    // Headers exactly as given; libcurl's own defaults that the caller did not give are suppressed.
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    };
    for (const auto& header : request.headers) {
        // libcurl's list syntax: "Name;" sends the header with an empty value, whereas "Name:"
        // with nothing after it removes the header. The loop below uses the second form.
        append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    for (std::string_view name : {"Accept", "Expect", "Content-Type", "User-Agent"}) {
        const bool given = std::ranges::any_of(request.headers, [&](const Header& h) { return iequals(h.name, name); });
        if (!given) append(std::string(name) + ":");
    }
    transfer->header_list = list;

    // libcurl keeps only raw pointers to the transfer, so the transfer must outlive its use of the
    // handle.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
    // A 3xx answer is returned to the caller like any other status.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_ENABLE_ALPN, 0L);
    // An empty string, unlike leaving the option unset, also makes libcurl ignore the proxy
    // environment variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_connection_expiry.count()));
    if (options.connect_timeout) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout->count()));
    }
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // This sets the minimum version; TLS 1.3 can still be negotiated, hence the two cipher lists.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, tls12_ciphers);
    curl_easy_setopt(easy, CURLOPT_TLS13_CIPHERS, tls13_ciphers);
    curl_easy_setopt(easy, CURLOPT_SSL_EC_CURVES, "X25519:P-256:P-384");
    // With an empty path libcurl keeps its built-in choice of roots.
    if (!ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->header_list);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, before_each_send);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get());

    // GET and DELETE without a body carry no Content-Length; every other request sends its body as given.
    const bool sends_body =
        !transfer->request_body.empty() || (request.method != Method::Get && request.method != Method::Delete);
    if (sends_body) {
        // libcurl does not copy POSTFIELDS, so request_body must stay unchanged in the transfer
        // while the handle is in use. The explicit size lets the body contain NUL bytes and be
        // empty.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->request_body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->request_body.size()));
        // POSTFIELDS makes the request a POST; for other methods only the verb is replaced.
        // libcurl copies that string, so a temporary will do.
        if (request.method != Method::Post) {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, std::string(method_text(request.method)).c_str());
        }
    } else if (request.method == Method::Delete) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    return transfer;
}

bool head_ready(const Transfer& transfer) { return transfer.head_done; }

}  // namespace

// The note is built from the ca_file the caller gave, before SSL_CERT_FILE may fill it in below.
// It reads options_, which is therefore declared first in the class.
HttpClient::HttpClient(ClientOptions options)
    : options_(std::move(options)),
      untrusted_note_(std::make_shared<const std::string>(tls::untrusted_certificate_note(options_.ca_file))) {
    init_curl_once();
    if (!options_.ca_file) {
        // An empty variable counts as unset.
        if (const char* from_env = std::getenv("SSL_CERT_FILE"); from_env != nullptr && from_env[0] != '\0') {
            options_.ca_file = from_env;
        }
    }
    transport_ = detail::Transport::start();
}

HttpClient::~HttpClient() { transport_->stop(); }

asio::awaitable<void> HttpClient::close() { co_await detail::end_transport_thread(transport_); }

asio::awaitable<std::expected<Response, HttpError>> HttpClient::send(Request request) {
    auto prepared = prepare(request, options_, options_.ca_file.value_or(""));
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    std::shared_ptr<Transfer> transfer = std::move(*prepared);
    transfer->untrusted_note = untrusted_note_;
    transfer->transport = transport_;
    // From here on the transport may work on the transfer, so the fields above have to be set
    // before this call.
    transport_->add(transfer);

    // Being woken does not tell why, so every pass examines the state anew under the lock.
    for (;;) {
        co_await detail::wait_for(transfer, head_ready);
        std::unique_lock lock(transfer->mutex);
        // Tested first, so cancellation wins even when the head has already arrived.
        if (transfer->canceled) {
            co_return std::unexpected(HttpError(HttpErrorKind::Canceled, transfer->url, "the transfer was cancelled"));
        }
        // Comes before the test for an error: a transfer that has already ended still yields its
        // Response if it got a head.
        if (transfer->head_done) {
            auto status = transfer->status;
            auto headers = std::move(transfer->headers);
            // The mutex lives inside the transfer, so it is released before the pointer is given
            // away; otherwise the lock could outlast its mutex.
            lock.unlock();
            co_return Response(status, std::move(headers), std::move(transfer));
        }
        if (transfer->finished && transfer->error) co_return std::unexpected(*transfer->error);
        if (transfer->canceled || transfer->finished) {
            co_return std::unexpected(HttpError(HttpErrorKind::Canceled, transfer->url, "the transfer was cancelled"));
        }
    }
}

}  // namespace platform::net::http
