#include "ri_vevizidav/bybit/headers_builder.h"

#include <array>
#include <charconv>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit {

using zq_core::client::rest::HeaderField;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;

// An HMAC-SHA256 context initialised with the key; each signature works on a copy of it.
struct HeadersBuilderBybit::PreparedKey {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;

    explicit PreparedKey(std::string_view secret) {
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (mac == nullptr) return;
        ctx = EVP_MAC_CTX_new(mac);
        if (ctx == nullptr) return;
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // OpenSSL refuses a null key pointer even for an empty key.
        static const unsigned char empty_key = 0;
        const auto* key = secret.empty() ? &empty_key : reinterpret_cast<const unsigned char*>(secret.data());
        if (EVP_MAC_init(ctx, key, secret.size(), params) != 1) {
            EVP_MAC_CTX_free(ctx);
            ctx = nullptr;
        }
    }
    ~PreparedKey() {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
    PreparedKey(const PreparedKey&) = delete;
    PreparedKey& operator=(const PreparedKey&) = delete;

    // Empty when OpenSSL fails, which it does only when out of memory or without a SHA-256 provider.
    std::string sign(std::string_view text) const {
        if (ctx == nullptr) return {};
        EVP_MAC_CTX* copy = EVP_MAC_CTX_dup(ctx);
        if (copy == nullptr) return {};
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        std::size_t length = 0;
        const bool ok = EVP_MAC_update(copy, reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1 &&
                        EVP_MAC_final(copy, digest.data(), &length, digest.size()) == 1;
        EVP_MAC_CTX_free(copy);
        if (!ok) return {};
        static constexpr char hex[] = "0123456789abcdef";
        std::string out(length * 2, '0');
        for (std::size_t i = 0; i < length; ++i) {
            out[2 * i] = hex[digest[i] >> 4];
            out[2 * i + 1] = hex[digest[i] & 0x0f];
        }
        return out;
    }
};

HeadersBuilderBybit::HeadersBuilderBybit(ApiType api_type, std::string api_key, std::string api_secret,
                                         std::uint64_t recv_window)
    : api_type_(api_type),
      api_key_(std::move(api_key)),
      recv_window_(recv_window),
      rkey_(std::make_shared<const PreparedKey>(api_secret)) {
    OPENSSL_cleanse(api_secret.data(), api_secret.size());
}

std::string HeadersBuilderBybit::sign(std::string_view text) const { return rkey_->sign(text); }

namespace {

std::string decimal(std::uint64_t value) {
    std::array<char, 20> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

// The "Referer" entry of the extra parameters (the broker code), when it holds text.
std::string referer_of(const RequestToSign& request) {
    if (request.extra == nullptr) return {};
    const auto found = request.extra->find("Referer");
    if (found == request.extra->end()) return {};
    const std::string* text = found->second.if_string();
    return text != nullptr ? *text : std::string{};
}

bool is_signed(ApiType api_type) {
    switch (api_type) {
        case ApiType::V3:
        case ApiType::V5:
        case ApiType::SpotV5:
        case ApiType::LinearV5:
        case ApiType::InverseV5:
        case ApiType::OptionV5: return true;
        default: return false;
    }
}

}  // namespace

void HeadersBuilderBybit::build_headers(HeaderList& headers, const RequestToSign& request) const {
    build_headers_at(headers, request, zq_core::utils::now_millis());
}

void HeadersBuilderBybit::build_headers_at(HeaderList& headers, const RequestToSign& request,
                                           std::uint64_t timestamp_millis) const {
    std::string referer = referer_of(request);
    if (is_signed(api_type_)) {
        const std::string timestamp = decimal(timestamp_millis);
        const std::string window = decimal(recv_window_);
        const bool query_signed = request.method == HttpMethod::Get || request.method == HttpMethod::Delete;
        const std::string_view payload = query_signed ? request.query : request.body;

        std::string signing_text;
        signing_text.reserve(timestamp.size() + api_key_.size() + window.size() + payload.size());
        signing_text.append(timestamp).append(api_key_).append(window).append(payload);

        headers.push_back(HeaderField{"X-BAPI-SIGN", sign(signing_text)});
        headers.push_back(HeaderField{"X-BAPI-API-KEY", api_key_});
        headers.push_back(HeaderField{"X-BAPI-TIMESTAMP", timestamp});
        headers.push_back(HeaderField{"X-BAPI-RECV-WINDOW", window});
        headers.push_back(HeaderField{"Content-Type", "application/json"});
    } else if (api_type_ != ApiType::Spot && request.method != HttpMethod::Get) {
        headers.push_back(HeaderField{"Content-Type", "application/x-www-form-urlencoded"});
    }
    headers.push_back(HeaderField{"Referer", std::move(referer)});
}

}  // namespace ri_vevizidav::bybit
