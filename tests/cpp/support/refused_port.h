#pragma once

// A loopback port that refuses every connection for as long as this object lives: the port is bound but never
// listened on, so no other program of a parallel test run can take it meanwhile (a port freed by closing a server
// may be reused at once).

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace support {

class RefusedPort {
public:
    RefusedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("no loopback port to hold");
        }
        port_ = ntohs(address.sin_port);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    ~RefusedPort() { ::close(fd_); }

    std::uint16_t port() const { return port_; }
    std::string origin(const std::string& scheme = "https") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

}  // namespace support
