/*
 * Creates a throwaway certificate authority with OpenSSL and issues server certificates signed by
 * it. The constructor makes a self-signed certificate, keeps it and its key as PEM text, and
 * writes the certificate to a temporary file that clients can trust and the destructor removes.
 * Issuing parses that PEM text anew on each call, so no OpenSSL object outlives the function that
 * made it. A step that goes through check throws when it fails.
 */
#include "support/test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace support {

namespace {

// One deleter for the three handle types, chosen by overload, so that an exception from check
// still frees what was built so far.
struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;
using Bio = std::unique_ptr<BIO, Deleter>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

Key new_key() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, which is not null-terminated; the text is
    // therefore copied by length before the caller frees the BIO.
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string key_pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the key is written unencrypted.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return bio_text(bio.get());
}

std::string cert_pem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    return bio_text(bio.get());
}

Key read_key(const std::string& pem) {
    // The BIO reads the string's memory without copying it, so the string has to outlive the BIO.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    check(key != nullptr, "key read");
    return key;
}

Cert read_cert(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    check(cert != nullptr, "certificate read");
    return cert;
}

// Builds an extension from OpenSSL's configuration syntax, where a leading "critical," sets the
// critical flag. The context supplies the certificates that values like "hash" and "keyid" are
// computed from, so the subject's public key must already be set.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    // X509_add_ext stores a copy, so the original is freed here.
    X509_EXTENSION_free(extension);
}

// Fills in what CA and server certificates share. The caller still has to set the issuer, add the
// extensions and sign, in that order, since the signature covers everything before it.
Cert new_certificate(EVP_PKEY* key, const std::string& common_name) {
    Cert cert(X509_new());
    check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, for example 0xFF becomes 0x7F, so the serial encodes as a positive
    // integer without an extra leading byte.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Valid from an hour ago, which tolerates a clock running slightly behind, until seven days
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    return cert;
}

}  // namespace

TestCa::TestCa() {
    Key key = new_key();
    Cert cert = new_certificate(key.get(), "kestrelon test CA");
    // Issuer and subject are the same name, as a self-signed root requires.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    add_extension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Issued certificates copy this identifier into their authority key identifier; "keyid:always"
    // fails if the CA certificate lacks it.
    add_extension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "CA signature");
    certificate_pem_ = cert_pem(cert.get());
    private_key_pem_ = key_pem(key.get());

    char path[] = "/tmp/kestrelon-test-ca-XXXXXX";
    // Replaces the X characters in place, so the array holds the real file name afterwards.
    int fd = mkstemp(path);
    check(fd >= 0, "temporary file");
    const bool written =
        write(fd, certificate_pem_.data(), certificate_pem_.size()) == static_cast<ssize_t>(certificate_pem_.size());
    close(fd);
    ca_file_ = path;
    // Checked only after the close, so a short write does not leave the descriptor open.
    check(written, "temporary file write");
}

TestCa::~TestCa() {
    if (!ca_file_.empty()) std::remove(ca_file_.c_str());
}

ServerCertificate TestCa::issue_server_certificate(const std::vector<std::string>& dns_names,
                                                   const std::vector<std::string>& ip_addresses) const {
    Key ca_key = read_key(private_key_pem_);
    Cert ca_cert = read_cert(certificate_pem_);
    Key key = new_key();
    const std::string common_name = dns_names.empty() ? "kestrelon test server" : dns_names.front();
    Cert cert = new_certificate(key.get(), common_name);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca_cert.get()));
    std::string names;
    for (const auto& dns : dns_names) names += (names.empty() ? "" : ",") + std::string("DNS:") + dns;
    for (const auto& ip : ip_addresses) names += (names.empty() ? "" : ",") + std::string("IP:") + ip;
    if (!names.empty()) add_extension(cert.get(), ca_cert.get(), NID_subject_alt_name, names);
    add_extension(cert.get(), ca_cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), ca_cert.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), ca_cert.get(), NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), ca_cert.get(), NID_authority_key_identifier, "keyid:always");
    // Signed with the CA's key, while the certificate carries the new key's public half; this is
    // what lets a client holding the CA file verify it.
    check(X509_sign(cert.get(), ca_key.get(), EVP_sha256()) > 0, "server signature");
    return ServerCertificate{cert_pem(cert.get()), key_pem(key.get())};
}

}  // namespace support
