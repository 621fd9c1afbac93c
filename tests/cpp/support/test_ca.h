#pragma once

// A certificate authority made at test time, and server certificates it issues for loopback names.
// Clients trust it through its PEM file (ClientOptions::ca_file or SSL_CERT_FILE).

#include <string>
#include <vector>

namespace support {

struct ServerCertificate {
    std::string certificate_pem;  // leaf certificate
    std::string private_key_pem;
};

class TestCa {
public:
    // A fresh CA (EC P-256); its certificate is written to a temporary file, removed with the object.
    // Throws std::runtime_error when OpenSSL fails.
    TestCa();
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    const std::string& certificate_pem() const { return certificate_pem_; }
    const std::string& ca_file() const { return ca_file_; }

    // A server certificate for the DNS names and IP addresses given (by default localhost, 127.0.0.1, ::1).
    ServerCertificate issue_server_certificate(const std::vector<std::string>& dns_names = {"localhost"},
                                               const std::vector<std::string>& ip_addresses = {"127.0.0.1",
                                                                                               "::1"}) const;

private:
    std::string certificate_pem_;
    std::string private_key_pem_;
    std::string ca_file_;
};

}  // namespace support
