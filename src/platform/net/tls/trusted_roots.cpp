/*
 * Sorts OpenSSL verification results into those caused by the trusted roots and the rest, and
 * words the note that tells which roots were in force; neither function keeps any state.
 */
#include "platform/net/tls/trusted_roots.h"

#include <openssl/x509_vfy.h>

#include <cstdlib>

namespace platform::net::tls {

bool roots_refused(long result) {
    switch (result) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED: return true;
        default: return false;
    }
}

std::string untrusted_certificate_note(const std::optional<std::string>& ca_file) {
    if (ca_file) return ": the trusted roots are those of " + *ca_file;
    const char* roots = std::getenv("SSL_CERT_FILE");
    // The null test must come first, since getenv returns null for an unset variable; one set to
    // nothing counts the same and gives no note.
    if (roots == nullptr || roots[0] == '\0') return {};
    return std::string(": SSL_CERT_FILE (") + roots +
           ") replaces the system's roots, so the file must hold the CA of every server the process reaches (for a "
           "run, the market-data service's and the exchange's)";
}

}  // namespace platform::net::tls
