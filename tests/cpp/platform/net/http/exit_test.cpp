// A process that ends with clients still open ends every transport thread before the libraries' clean-up.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/net/http/http_client.h"
#include "support/thread_names.h"

namespace platform::net::http {
namespace exit_test {
namespace {

// The transport threads this process still has.
std::size_t transport_threads_left() { return support::threads_named_once_exited("kn-http", 0); }

// The client the exiting process never drops, held to the end as a program's long-lived client is.
HttpClient* kept_client = nullptr;

boost::asio::awaitable<void> send_and_wait(HttpClient& client, Request request) {
    [[maybe_unused]] auto response = co_await client.send(std::move(request));
}

// Keeps one client with a request that is never answered, drops another, stops the runtime as a program's main
// does, and exits. Exit handlers run in reverse order of registration: the check registered before the first
// client runs after the transports' own exit hook.
[[noreturn]] void exit_with_clients_open() {
    std::atexit(+[] {
        if (transport_threads_left() != 0) _exit(3);
    });
    // A loopback listener that takes the connection and never answers.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        _exit(4);
    }
    const ClientOptions plain{.allow_plain_http_to_loopback = true};
    kept_client = new HttpClient(plain);
    { HttpClient dropped(plain); }
    Request request;
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/unanswered";
    async::spawn(async::runtime().executor(), send_and_wait(*kept_client, std::move(request)), "unanswered request");
    const int connection = accept(listener, nullptr, nullptr);
    char first_byte = 0;
    if (connection < 0 || recv(connection, &first_byte, 1, 0) != 1) _exit(5);
    async::shutdown();
    std::exit(0);
}

TEST(HttpClientAtExit, NoTransportThreadOutlivesTheExitHooks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_clients_open(), testing::ExitedWithCode(0),
                testing::Not(testing::HasSubstr("still closing")));
}

}  // namespace
}  // namespace exit_test
}  // namespace platform::net::http
