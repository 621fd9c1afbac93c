#include "zq_core/utils/hmac.h"

#include <gtest/gtest.h>

#include <string>

namespace zq_core::utils {
namespace hmac_test {
namespace {

// The key a signer keeps signs as the secret did, and the secret's text is gone: every byte zero, its size kept.
TEST(SigningKey, SignsAsTheSecretAndLeavesNoTextOfIt) {
    std::string secret = "NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j";
    const std::size_t size = secret.size();
    const HmacSha256Key key = signing_key(secret);
    EXPECT_EQ(key.sign_hex("symbol=LTCBTC&side=BUY&type=LIMIT&timeInForce=GTC&quantity=1&price=0.1&recvWindow=5000"
                           "&timestamp=1499827319559"),
              "c8db56825ae71d6d79447849e617115f4a920fa2acdcab2b053c4b2838bd6b71");
    EXPECT_EQ(secret, std::string(size, '\0'));

    std::string gate_secret = "gate-secret";
    const HmacSha512Key gate_key = signing_key<HmacHash::Sha512>(gate_secret);
    EXPECT_EQ(gate_key.sign_hex("text"), HmacSha512Key("gate-secret").sign_hex("text"));
    EXPECT_EQ(gate_secret, std::string(11, '\0'));

    std::string passphrase = "phrase";
    wipe_secret(passphrase);
    EXPECT_EQ(passphrase, std::string(6, '\0'));
}

}  // namespace
}  // namespace hmac_test
}  // namespace zq_core::utils
