"""A stand-in of the identity provider whose bearer tokens the copy-trading server accepts: an RSA key of its own
and RS256 tokens carrying every claim the server requires. The server is pointed at it with AUTH0_PUBLIC_KEY
(`public_pem`), AUTH0_DOMAIN (`domain`) and AUTH0_AUDIENCE (`audience`).

    identity = IdentityStandIn()
    token = identity.token("auth0|follower-7", "follower@example.com")
"""

from __future__ import annotations

import base64
import json
import time

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa


def _b64(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class IdentityStandIn:
    def __init__(self, domain: str = "tenant.example.com", audience: str = "https://api.kestrelon.test"):
        self.domain = domain
        self.audience = audience
        self._key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        self.public_pem = self._key.public_key().public_bytes(
            serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo).decode()

    def token(self, sub: str, email: str, lifetime: int = 3600) -> str:
        """A token of the user `sub` (`email`), valid for `lifetime` seconds from now."""
        now = int(time.time())
        header = _b64(json.dumps({"alg": "RS256", "typ": "JWT"}).encode())
        payload = _b64(json.dumps({"iss": f"https://{self.domain}/", "aud": [self.audience], "sub": sub,
                                   "email": email, "azp": "client", "exp": now + lifetime, "iat": now,
                                   "scope": "openid email", "permissions": []}).encode())
        signature = self._key.sign(f"{header}.{payload}".encode(), padding.PKCS1v15(), hashes.SHA256())
        return f"{header}.{payload}.{_b64(signature)}"
