#pragma once

// The attribute array of an XML node. Most nodes are sub-parameters with exactly one attribute
// ("Value"), so the first element lives inside the node and only longer lists take a block from
// XmlMemory. Insertion order is kept; elements are never removed one by one.

#include <cstdint>
#include <new>
#include <utility>

#include "data/XmlMemory.h"

template <class T> class tmInlineArray {
public:
    tmInlineArray() noexcept = default;
    tmInlineArray(const tmInlineArray& other) { CopyElements(other); }
    tmInlineArray& operator=(const tmInlineArray& other) {
        if (this != &other) {
            clear();
            CopyElements(other);
        }
        return *this;
    }
    ~tmInlineArray() {
        clear();
        if (m_data != Inline())
            XmlMemory::Free(m_data, m_capacity * sizeof(T));
    }

    // Inlined: loading a file appends an attribute to nearly every node.
    template <class... Args> [[gnu::always_inline]] T& emplace_back(Args&&... args) {
        if (m_size == m_capacity)
            Grow(m_capacity * 2);
        T* element = new (m_data + m_size) T(std::forward<Args>(args)...);
        ++m_size;
        return *element;
    }
    void reserve(size_t count) {
        if (count > m_capacity)
            Grow(count);
    }
    void clear() noexcept {
        for (uint32_t i = 0; i < m_size; ++i)
            m_data[i].~T();
        m_size = 0;
    }

    [[nodiscard]] size_t size() const noexcept { return m_size; }
    [[nodiscard]] bool empty() const noexcept { return m_size == 0; }
    [[nodiscard]] T& operator[](size_t index) noexcept { return m_data[index]; }
    [[nodiscard]] const T& operator[](size_t index) const noexcept { return m_data[index]; }
    [[nodiscard]] T* begin() noexcept { return m_data; }
    [[nodiscard]] T* end() noexcept { return m_data + m_size; }
    [[nodiscard]] const T* begin() const noexcept { return m_data; }
    [[nodiscard]] const T* end() const noexcept { return m_data + m_size; }

private:
    T* Inline() noexcept { return reinterpret_cast<T*>(m_inline); }

    void CopyElements(const tmInlineArray& other) {
        reserve(other.m_size);
        for (const T& element : other)
            emplace_back(element);
    }

    void Grow(size_t capacity) {
        T* fresh = static_cast<T*>(XmlMemory::Allocate(capacity * sizeof(T)));
        for (uint32_t i = 0; i < m_size; ++i) {
            new (fresh + i) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        if (m_data != Inline())
            XmlMemory::Free(m_data, m_capacity * sizeof(T));
        m_data = fresh;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    T* m_data = Inline();
    uint32_t m_size = 0;
    uint32_t m_capacity = 1;
    alignas(T) unsigned char m_inline[sizeof(T)];
};
