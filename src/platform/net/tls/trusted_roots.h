#pragma once

// What a TLS client's refusal of a server's certificate says of the roots it trusted, shared by the HTTP and the
// WebSocket clients, so that every road to a server (history requests, exchange requests, streams) says it alike:
// the CA file the client was given, or SSL_CERT_FILE, which replaces the system's roots, so that the file must hold
// the CA of every server the process reaches. Nothing is said of the system's own roots.
//
//     cause += untrusted_certificate_note(options.ca_file);  // ": SSL_CERT_FILE (/tmp/ca.pem) replaces ..."

#include <optional>
#include <string>

namespace platform::net::tls {

// Whether OpenSSL's verification result `result` is a certificate the roots did not vouch for (its issuer unknown to
// them, or a self-signed one they do not hold); not a certificate that expired, or that names other hosts.
bool roots_refused(long result);

// ": " and what the roots were, for a client given `ca_file` (none: the system's, unless SSL_CERT_FILE names a file);
// empty for the system's own roots.
std::string untrusted_certificate_note(const std::optional<std::string>& ca_file);

}  // namespace platform::net::tls
