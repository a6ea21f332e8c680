#pragma once

// Owner of one reference to a component-object interface: released when the
// owner goes, so every path out of a function releases what it acquired.

#include <unknwn.h>

#include <utility>

namespace platform::windows
{

template <class T> class ComPtr
{
public:
    ComPtr() = default;
    explicit ComPtr(T *adopted) : m_p(adopted) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    ComPtr(ComPtr &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // The place a creating call writes a new reference into; what was held
    // before is released first.
    T **put()
    {
        reset();
        return &m_p;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }

    void reset()
    {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }

    // Another interface of the same object, holding its own reference.
    template <class U> HRESULT queryInterface(REFIID iid, ComPtr<U> *out) const
    {
        return m_p ? m_p->QueryInterface(iid, out->putVoid()) : E_POINTER;
    }

private:
    T *m_p = nullptr;
};

} // namespace platform::windows
