"""What a process holds, as the tests of finished runs count it from inside the child interpreter that runs them:
its file descriptors (/proc/self/fd) and the sockets among them, its threads (/proc/self/task) and, among them, the
HTTP transport threads ("kn-http", one per open connection pool). `SOURCE` is the code a child script starts with."""

SOURCE = '''
import os as _os
import time as _time


def when(read, expected, limit=10.0):
    """What `read()` gives once it gives `expected`, or after `limit` seconds. A thread that has just been joined
    may still be listed for a moment: the kernel lists it until its exit is complete, which a join does not wait
    for, so a count read right after a join can include it."""
    deadline = _time.monotonic() + limit
    value = read()
    while value != expected and _time.monotonic() < deadline:
        _time.sleep(0.01)
        value = read()
    return value


def held():
    """(file descriptors, threads) of this process."""
    return len(_os.listdir("/proc/self/fd")), len(_os.listdir("/proc/self/task"))


def sockets():
    count = 0
    for fd in _os.listdir("/proc/self/fd"):
        try:
            count += _os.readlink(f"/proc/self/fd/{fd}").startswith("socket:")
        except FileNotFoundError:
            pass
    return count


def transport_threads():
    count = 0
    for task in _os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{task}/comm") as comm:
                count += comm.read().strip() == "kn-http"
        except FileNotFoundError:
            pass
    return count
'''
