"""The stand-ins of a live session, each a process of its own: the Bybit stand-ins of the build (signed v5 REST API
and private stream on loopback TLS, joined so that each order placed comes back as order messages) and the
management stand-in (management.py). Used by the live end-to-end tests and the trader benchmark.

    with bybit_stand_ins("key", "secret") as bybit, management_stand_in(secrets_path, "token") as url:
        ...  # bybit["rest"], bybit["stream"], bybit["ca"]; the management service at `url`

Both read what their process prints for as long as it runs, so a process that prints a line per order never
blocks on a full pipe.
"""

from __future__ import annotations

import contextlib
import json
import os
import re
import subprocess
import sys
import threading
import time

MANAGEMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "management.py")
LIMIT = 90  # seconds: the longest wait for anything a stand-in is asked


def wait_for(predicate, what, limit=LIMIT):
    deadline = time.monotonic() + limit
    while not predicate():
        assert time.monotonic() < deadline, f"timed out waiting for {what}"
        time.sleep(0.05)


def launcher():
    """The Bybit stand-ins' executable of the build whose kestrelon module is imported, or the one
    KESTRELON_BYBIT_STAND_INS names."""
    if os.environ.get("KESTRELON_BYBIT_STAND_INS"):
        return os.environ["KESTRELON_BYBIT_STAND_INS"]
    import kestrelon

    build = os.path.dirname(os.path.dirname(os.path.abspath(kestrelon.__file__)))
    path = os.path.join(build, "tests", "cpp", "bybit_stand_ins")
    if not os.path.exists(path):
        raise FileNotFoundError(f"no Bybit stand-ins beside the kestrelon module: {path}")
    return path


@contextlib.contextmanager
def bybit_stand_ins(key, secret, accounts=(), fill_price=None, stream_faults=()):
    """The stand-ins of the account `key` and of the (key, secret) `accounts`; `stream_faults` are the private
    stream's fault options of bybit_stand_ins ("--refuse-login", ...). While the block runs, "lines" fills with what
    they print, "set_equity"(key, amount, coin="USDT") sets an account's equity of the coin (each account holds 100 USDT
    and 1 BTC until then), "drop_stream"(key) drops the account's stream
    connections and refuses new ones until "accept_stream"(), "refuse_next_login"(key) drops them and refuses the
    next connection's login once, "fault"(path, kind) makes the answer to the next
    request on the path go wrong ("drop", "late", "slow": three seconds late, "bad-gateway", "truncated", "not-json")
    after the request was served, "answer"(path, status, body) answers the next request on the path with that status and JSON body (a
    dict) after it was served, "count"(key, path) and "bodies"(key, path) give the requests an account made on a path (their number,
    their JSON bodies), and "fills"(key, n) pushes n fills stamped with their push time, "push"(key, message) pushes a
    message (a dict) on the account's order topic as it is, "refuse"(key, path, code, message) refuses that account's
    next request on the path with that return code and message, unserved, "twice"(path, how) makes the next answer
    on a list path name a record twice ("answer": in it; "pages": on two pages whose boundary moved),
    "forget"(history) makes the orders ended so
    far no longer listed among the recent orders (with `history`, in the order history either), "hold"(key) holds
    that account's next placement back unanswered until "land"() places it, "place"(key, body) places an order on the
    account as another program would and gives its id, "trade"(key, order, quantity, price) fills that much of an
    open order at that price (bybit_stand_ins.cpp); once it ends,
    "orders" holds the order messages they published and "accounts" the API key of each."""
    more = [arg for account_key, account_secret in accounts
            for arg in ("--account-key", account_key, "--account-secret", account_secret)]
    if fill_price is not None:
        more += ["--fill-price", fill_price]
    more += list(stream_faults)
    process = subprocess.Popen([launcher(), "--api-key", key, "--api-secret", secret, *more],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(line.rstrip("\n") for line in process.stdout), daemon=True)
    try:
        line = process.stdout.readline()
        assert line, "the Bybit stand-ins did not start"
        info = json.loads(line)
        info["lines"] = lines
        reader.start()

        def command(line, what):
            answered = lines.count("ok")
            process.stdin.write(line + "\n")
            process.stdin.flush()
            wait_for(lambda: lines.count("ok") > answered, what)

        def set_equity(account, amount, coin="USDT"):
            command(f"equity {account} {amount} {coin}", "the equity to be set")

        def count(account, path):
            """The requests `account` has made on `path` so far."""
            answered = len([line for line in lines if line.startswith("count ")])
            process.stdin.write(f"count {account} {path}\n")
            process.stdin.flush()
            wait_for(lambda: len([line for line in lines if line.startswith("count ")]) > answered, "a count")
            return int([line for line in lines if line.startswith("count ")][answered].split()[1])

        def bodies(account, path):
            """The JSON bodies of the requests `account` has made on `path` so far, oldest first."""
            answered = len([line for line in lines if line.startswith("bodies ")])
            process.stdin.write(f"bodies {account} {path}\n")
            process.stdin.flush()
            wait_for(lambda: len([line for line in lines if line.startswith("bodies ")]) > answered, "the bodies")
            answer = [line for line in lines if line.startswith("bodies ")][answered]
            return [json.loads(body) for body in json.loads(answer.split(" ", 1)[1])]

        info["set_equity"] = set_equity
        info["drop_stream"] = lambda account: command(f"drop {account}", "the stream to be dropped")
        info["accept_stream"] = lambda: command("accept", "the stream to be accepted again")
        info["refuse_next_login"] = lambda account: command(f"refuse-next-login {account}",
                                                            "the stream to be dropped and its next login refused")
        info["fault"] = lambda path, kind: command(f"fault {path} {kind}", "the fault to be set")
        info["answer"] = lambda path, status, body: command(f"answer {path} {status} {json.dumps(body)}",
                                                            "the answer to be set")
        info["fills"] = lambda account, n: command(f"fills {account} {n}", "the fills to be pushed")
        info["push"] = lambda account, message: command(f"push {account} {json.dumps(message)}", "a push to be sent")
        info["refuse"] = lambda account, path, code, message: command(f"refuse {account} {path} {code} {message}",
                                                                      "the refusal to be set")
        info["twice"] = lambda path, how: command(f"twice {path} {how}", "a record to be listed twice")
        info["forget"] = lambda history=False: command("forget history" if history else "forget recent",
                                                       "the ended orders to be forgotten")
        def place(account, body):
            """An order placed on `account` as another program would (`body`: a placement's JSON, a dict); its id."""
            answered = len([line for line in lines if line.startswith("placed ")])
            process.stdin.write(f"place {account} {json.dumps(body)}\n")
            process.stdin.flush()
            wait_for(lambda: len([line for line in lines if line.startswith("placed ")]) > answered, "a placement")
            placed = [line for line in lines if line.startswith("placed ")][answered].split()[1]
            assert placed != "-", f"the stand-in refused the placement {body}"
            return placed

        def trade(account, order, quantity, price):
            """The account's open `order` (its id or client order id) fills `quantity` at `price`."""
            unknown = lines.count("unknown order")
            answered = lines.count("ok") + unknown
            process.stdin.write(f"trade {account} {order} {quantity} {price}\n")
            process.stdin.flush()
            wait_for(lambda: lines.count("ok") + lines.count("unknown order") > answered, f"the fill of {order}")
            assert lines.count("unknown order") == unknown, f"{order} is not open"

        info["place"] = place
        info["trade"] = trade
        info["hold"] = lambda account: command(f"hold {account}", "the next placement to be held")
        info["land"] = lambda: command("land", "the held placements to land")
        info["count"] = count
        info["bodies"] = bodies
        yield info
    finally:
        process.stdin.close()
        process.wait(timeout=30)
        if reader.is_alive():
            reader.join(timeout=30)
    published = [line.split(" ", 2)[1:] for line in lines if line.startswith("order ")]
    info["orders"] = [json.loads(message) for _, message in published]
    info["accounts"] = [account for account, _ in published]


@contextlib.contextmanager
def management_stand_in(secrets_path, token, *extra):
    """The management stand-in serving the secrets of the JSON file `secrets_path` to `token` (or to each token of a
    list: one per user) (`extra`: more options of management.py); its address."""
    tokens = [token] if isinstance(token, str) else list(token)
    process = subprocess.Popen([sys.executable, MANAGEMENT, "--port", "0",
                                *[arg for each in tokens for arg in ("--token", each)], "--secrets",
                                str(secrets_path), *extra], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    try:
        match = re.search(r"listening: (\S+)", process.stdout.readline())
        assert match, "the management stand-in did not start"
        yield match.group(1)
    finally:
        process.terminate()
        process.wait(timeout=60)
