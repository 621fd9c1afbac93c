#include "bindings/python/bridge/loop_doorbell.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

namespace bindings::python::bridge {

namespace nb = nanobind;

// Held by the loop's reader callback: its release, when the selector drops the callback, is the doorbell's end.
struct LoopDoorbell::Registration {
    std::shared_ptr<LoopDoorbell> bell;
    ~Registration() {
        if (bell) bell->died();
    }
};

std::shared_ptr<LoopDoorbell> LoopDoorbell::of(nb::handle loop) {
    static PyObject* const name = PyUnicode_InternFromString("_kn_doorbell");
    if (name == nullptr) return nullptr;
    if (PyObject* kept = PyObject_GetAttr(loop.ptr(), name)) {
        void* pointer = PyCapsule_CheckExact(kept) ? PyCapsule_GetPointer(kept, "kestrelon.doorbell") : nullptr;
        auto* bell = static_cast<std::shared_ptr<LoopDoorbell>*>(pointer);
        Py_DECREF(kept);
        // A forked child rings no doorbell of its parent: the eventfd is shared with the parent's loop.
        if (bell != nullptr && (*bell)->alive() && (*bell)->made_.here()) return *bell;
    }
    PyErr_Clear();
    auto bell = install(loop);
    if (!bell) return nullptr;
    auto* held = new std::shared_ptr<LoopDoorbell>(bell);
    PyObject* capsule = PyCapsule_New(held, "kestrelon.doorbell", [](PyObject* self) {
        delete static_cast<std::shared_ptr<LoopDoorbell>*>(PyCapsule_GetPointer(self, "kestrelon.doorbell"));
    });
    if (capsule == nullptr) {
        delete held;
        PyErr_Clear();
        return nullptr;
    }
    const int kept = PyObject_SetAttr(loop.ptr(), name, capsule);
    Py_DECREF(capsule);
    if (kept != 0) {
        // A loop without room for it (no instance dictionary): a doorbell per mailbox would pile up registrations.
        PyErr_Clear();
        PyObject* removed = PyObject_CallMethod(loop.ptr(), "remove_reader", "i", bell->fd_);
        if (removed == nullptr) PyErr_Clear();
        Py_XDECREF(removed);
        return nullptr;
    }
    return bell;
}

std::shared_ptr<LoopDoorbell> LoopDoorbell::install(nb::handle loop) {
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return nullptr;
    auto bell = std::make_shared<LoopDoorbell>(fd);
    auto registration = std::make_shared<Registration>();
    registration->bell = bell;
    nb::object callback = nb::cpp_function([registration] { registration->bell->rang(); });
    registration.reset();  // the callback holds it now
    PyObject* result = PyObject_CallMethod(loop.ptr(), "add_reader", "iO", fd, callback.ptr());
    if (result == nullptr) {
        // Not implemented by this loop, or closed: its wake-ups go through call_soon_threadsafe. (The callback's
        // release on leaving ends the doorbell.)
        PyErr_Clear();
        return nullptr;
    }
    Py_DECREF(result);
    return bell;
}

LoopDoorbell::~LoopDoorbell() {
    if (!closed_) ::close(fd_);
}

bool LoopDoorbell::ring() noexcept {
    // Counted while it writes, so that the doorbell's end closes the descriptor only once no ring can use it.
    ringing_.fetch_add(1, std::memory_order_seq_cst);
    const bool rung = alive_.load(std::memory_order_seq_cst) && ::eventfd_write(fd_, 1) == 0;
    ringing_.fetch_sub(1, std::memory_order_seq_cst);
    return rung;
}

void LoopDoorbell::rang() {
    eventfd_t count = 0;
    (void)::eventfd_read(fd_, &count);  // resets it; nothing to read when a ring was taken already
    if (targets_.on_ring) targets_.on_ring();
}

void LoopDoorbell::died() noexcept {
    alive_.store(false, std::memory_order_seq_cst);
    // The descriptor goes with the registration, not with the loop object, which a reference cycle may keep for long
    // after the loop closed (a failure's traceback holding a future of it): a ring under way ends first.
    while (ringing_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    if (!closed_) {
        ::close(fd_);
        closed_ = true;
    }
    if (targets_.on_dead) targets_.on_dead();
}

}  // namespace bindings::python::bridge
